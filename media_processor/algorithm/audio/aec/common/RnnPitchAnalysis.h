#pragma once
// The noise suppressor's pitch at 48 kHz: a buffer of the last 1728 samples (longest
// period plus a 960-sample frame), downsampled to 24 kHz, searched for the period over its
// last 960 samples, checked for period doubling; period and gain are kept as the previous
// values for the next step. The suppressor steps it every 480 samples, aectool pitch every
// 960. One record per suppressor, holding all its working memory; one thread at a time.
#include "media_processor/algorithm/audio/aec/common/RnnPitch.h"

constexpr int RNN_PITCH_FRAME = 960;
constexpr int RNN_PITCH_MIN_PERIOD = 60;  // 800 Hz
constexpr int RNN_PITCH_BUFFER = RNN_PITCH_MAX_PERIOD + RNN_PITCH_FRAME;

struct RnnPitchAnalysis {
  float buffer[RNN_PITCH_BUFFER];  // 48 kHz, oldest first
  float lowRate[RNN_PITCH_BUFFER / 2];
  RnnPitchScratch scratch;
  int period;  // of the last frame, 48 kHz samples
  float gain;
};

void RnnPitchAnalysis_Init(RnnPitchAnalysis* This);
// Appends count (1..RNN_PITCH_FRAME) samples to the buffer and updates period and gain.
void RnnPitchAnalysis_Step(const float* samples, int count, RnnPitchAnalysis* This);
// One frame of RNN_PITCH_FRAME samples.
void RnnPitchAnalysis_Frame(const float* frame, RnnPitchAnalysis* This);
