#pragma once
// The noise suppressor's pitch per 960-sample frame at 48 kHz: a buffer of the last 768
// samples plus the frame, downsampled to 24 kHz, searched for the period, checked for
// period doubling; period and gain are kept as the previous values for the next frame.
// One record per suppressor, holding all its working memory; one thread at a time.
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
// One frame of RNN_PITCH_FRAME samples; updates period and gain.
void RnnPitchAnalysis_Frame(const float* frame, RnnPitchAnalysis* This);
