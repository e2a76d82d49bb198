#pragma once
// Pitch analysis of the noise suppressor: a 2:1 downsampling through a whitening
// linear-prediction filter, a coarse-to-fine normalised-correlation search for the
// period, and the removal of period doubling, which also gives the pitch gain. The
// search and the doubling check work in an RnnPitchScratch the caller owns, so a frame
// allocates nothing. Plain functions; each scratch is used by one thread at a time.
#include <cstdint>

// Largest sizes the scratch serves (the suppressor's own: 960, 588 and 768).
constexpr int RNN_PITCH_MAX_LENGTH = 960;
constexpr int RNN_PITCH_MAX_PERIOD = 768;

struct RnnPitchScratch {
  float x4[RNN_PITCH_MAX_LENGTH / 4];
  float y4[(RNN_PITCH_MAX_LENGTH + RNN_PITCH_MAX_PERIOD) / 4];
  float xcorr[RNN_PITCH_MAX_PERIOD / 2];
  float yyLookup[RNN_PITCH_MAX_PERIOD / 2 + 1];
};

// The 48 kHz inputs of the downsampling; channel[1] is read only for two channels.
struct RnnPitchChannels {
  const float* channel[2];
};

// y = x filtered by 1 + sum num[j] z^-(j+1), j < 5; mem holds the last five inputs
// (newest first) and is updated. x and y may be the same buffer.
void fir5_rnn(const float* x, const float* num, float* y, int N, float* mem);
float inner_prod_rnn(const float* x, const float* y, int N);
// xy1 = sum x*y1, xy2 = sum x*y2.
void dual_inner_prod_rnn(const float* x, const float* y1, const float* y2, int N, float* xy1, float* xy2);
// sum[k] += sum over j < len of x[j] * y[j + k], k = 0..3 (reads y[0 .. len + 2]).
void xcorr_kernel_rnn(const float* x, const float* y, float sum[4], int len);
// xcorr[i] = sum over j < len of x[j] * y[i + j], i < max_pitch.
void pitch_xcorr_rnn(const float* x, const float* y, float* xcorr, int len, int max_pitch);
// The two lags of largest normalised positive correlation; y needs len + max_pitch values.
void find_best_pitch_rnn(const float* xcorr, const float* y, int len, int max_pitch, int* best_pitch);
float pitch_gain_rnn(float xy, float xx, float yy);

// out receives len / 2 samples at half the rate, whitened.
void pitch_downsample_rnn(const RnnPitchChannels* x, float* out, int len, int C);
// x: len / 2 samples, y: (len + max_pitch) / 2 samples at the half rate. pitch receives
// the best lag (full-rate samples) from the start of y. len <= RNN_PITCH_MAX_LENGTH,
// max_pitch <= RNN_PITCH_MAX_PERIOD.
void pitch_search_rnn(const float* x, const float* y, int len, int max_pitch, int* pitch, RnnPitchScratch* scratch);
// x: maxperiod / 2 + N / 2 samples at the half rate. period is read (full rate, the
// candidate) and rewritten; returns the pitch gain. maxperiod <= RNN_PITCH_MAX_PERIOD.
float remove_doubling_rnn(const float* x, int maxperiod, int minperiod, int N, int* period, int prev_period,
                          float prev_gain, RnnPitchScratch* scratch);
