#pragma once
// Detector of voiced (pitched) speech at 8 kHz, floating point: every 128 samples it looks
// at the spectrum of the last 256 high-passed samples for a harmonic structure whose pitch
// stays put over three analyses, whose pitch periods carry even energy and whose low band
// stands well above its noise floor; two such analyses in a row hold "speech" for 60
// analyses (960 ms). Frames of 160 or 80 samples. One state per caller, used by one
// thread at a time; no allocation.
#include <cstdint>

constexpr int TONAL_BLOCK = 256;
constexpr int TONAL_HALF = 128;
constexpr int TONAL_SUB_BLOCK = 16;

struct TonalDetectorState {
  int32_t wideband;       // 1: 160-sample frames, 0: 80
  int32_t constantFrame;  // the last frame was constant
  int32_t subBlock;       // 16
  int32_t fill;           // samples since the last analysis, 0..127
  float stage[TONAL_SUB_BLOCK];
  float a[4], b[4], s[4];  // the high-pass pre-filter; s[1..3] its states
  float energy[512];       // squares of the filtered samples, 0 the newest
  float samples[TONAL_BLOCK];  // filtered samples, oldest first; the newest half fills
  float window[64];
  float period[3], ratio[3];  // newest first
  float levelSum[10];
  float lowHist[4], lowFloor, lowCand;
  int32_t lowCount;
  float avgLow;
  int32_t energyFlag, analysisCount;
  float level, levelHist[16];
  int32_t toneHold, lastStrong;
};

// The whole state as at program start (wideband 1).
void TonalDetector_Create(TonalDetectorState* state);
// One frame of n samples: 160 selects wideband frames, 80 narrow ones, and any other n is
// read as a frame of the previous size (never beyond its own n samples). Returns 1 while
// speech is held, also written to speechOut; levelOut receives the speech level (0 for a
// constant frame, which leaves the state alone and makes the next frame start afresh).
int32_t TonalDetector_Process(TonalDetectorState* state, const int16_t* frame, int32_t n, uint8_t* speechOut,
                              float* levelOut);
