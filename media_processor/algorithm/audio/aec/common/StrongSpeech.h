#pragma once
// Strong-speech detection of the echo canceller's output for its speech gate: an 18-band
// fixed-point analysis (400 Hz to 7.2 kHz) of each 10 ms block, per-band running minima,
// and the summed excess over those minima, which gives a strong-signal flag, a quiet flag
// and a 20-block onset hold. Also the decimator that brings a 10 ms block to 80 samples at
// 8 kHz for the tonal detector. One state per gate, used by its processing thread.
#include <cstdint>

constexpr int STRONG_SPEECH_BANDS = 18;
constexpr int STRONG_SPEECH_BLOCK = 480;  // 10 ms at 48 kHz
constexpr int STRONG_SPEECH_LOOKBACK = 13;
constexpr int DECIMATE8K_HISTORY = 1024;

struct DetectStrongSpeechState {
  int32_t history[STRONG_SPEECH_BANDS][4];  // band powers of the last four blocks
  int32_t minimum[STRONG_SPEECH_BANDS];
  int32_t candidate[STRONG_SPEECH_BANDS];
  int32_t count[STRONG_SPEECH_BANDS];
  int16_t block[STRONG_SPEECH_BLOCK];  // the analysed block at 48 kHz
  int32_t sampleRate;
  int32_t strong;      // excess sum above 4,000,000
  int32_t quiet;       // excess sum below 90,000
  int32_t blockIndex;  // 0..3
  int32_t writeIndex;  // 0..12, the look-back ring's next slot
  int32_t fadeLeft;    // frames the output lags behind (0 at start, 12 after a mute)
  int64_t lastSum;
  int32_t countdown;
  int16_t frames[STRONG_SPEECH_LOOKBACK][STRONG_SPEECH_BLOCK];  // the look-back ring
  int64_t sums[8];  // the last eight excess sums, newest first
  int32_t onsetHold;  // 0..20
};

// The Q12 analysis window of 480 entries.
const int32_t* StrongSpeechWindow();

void DetectStrongSpeech_Init(int32_t rate, DetectStrongSpeechState* d);
// One 10 ms block of 16-bit samples at the state's rate (480, 320, 160 or 80 samples);
// returns the strong flag. At another rate the analysis block stays as it was.
int32_t DetectStrongSpeech(const int16_t* block16, DetectStrongSpeechState* d);
// Per band: the minimum of the mean of the last four band powers.
void RunningMin(DetectStrongSpeechState* d);
// The excess of powers over 100 x the minima: onset hold, quiet and strong flags. Returns
// the strong flag.
int32_t FarEndSignalDetect(const int32_t* powers, DetectStrongSpeechState* d);
// 10 ms in at rate (48000, 32000 or 16000), 80 samples at 8 kHz out; history: the
// caller's DECIMATE8K_HISTORY ints, zeroed at start. Another rate leaves out untouched.
void Decimate8k(int32_t rate, const int16_t* in, int16_t* out80, int32_t* history);
