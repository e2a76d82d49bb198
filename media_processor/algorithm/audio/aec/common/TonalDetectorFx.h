#pragma once
// The fixed-point twin of the tonal speech detector (TonalDetector.h), on the echo
// canceller's output path: 80-sample frames at 8 kHz, one analysis per 128 samples, and
// five 16-bit results per frame. Besides the held decision it keeps an onset hold and a
// weak hold, which the speech gate reads as its restart and speech flags. One state per
// owner (the gate of each AudioCore), used by that owner's processing thread; no lock,
// no allocation.
#include <cstdint>

constexpr int TONAL_FX_FRAME = 80;
constexpr int TONAL_FX_MAX_FRAMES = 12;  // one 960-sample block

struct TonalDetectorFx {
  int32_t a[4], b[4];  // Q15 pre-filter
  int32_t s[4];        // s[1..3]: filter states
  int32_t window[64];  // Q15
  int32_t stage[16];
  int32_t energy[512];   // (y >> 1)^2, 0 the newest
  int32_t samples[256];  // filtered samples, oldest first; the newest half fills
  int32_t period[3], ratio[3];  // newest first; ratio Q13
  int32_t sum[10];
  int32_t lowHist[4], lowFloor, lowCand, lowCount, avgLow, energyFlag, analysisCount;
  int32_t level, levelHist[16], peak;
  int32_t holdA, holdB, holdC, latch, weakCount;
  int32_t constantFrame;
  int32_t subBlock;  // 16
  int32_t fill;
};

// strong (the held decision), level, peak, onset (the onset hold), weak (the weak hold,
// while it has not run 60 analyses without an onset).
struct TonalResult {
  int16_t strong;
  int16_t level;
  int16_t peak;
  int16_t onset;
  int16_t weak;
};

// The block record of TonalDetectorFx_ProcessFrames.
struct TonalResultBlock {
  int32_t frameCount;
  TonalResult results[TONAL_FX_MAX_FRAMES];
};

void TonalDetectorFx_Init(TonalDetectorFx* state);
// Clears the filter, the sample and energy buffers and the pitch histories; the floors,
// averages, level history and holds stay.
void TonalDetectorFx_Restart(TonalDetectorFx* state);
// One frame of n samples (whole 16-sample sub-blocks; a remainder is ignored). allowWeak:
// the gate's onset hold, which lets the weaker verdict set the weak hold. A constant frame
// sets strong, level and peak to 0 and leaves the other fields of result as they were.
// Returns 1.
int32_t TonalDetectorFx_Process(TonalDetectorFx* state, const int16_t* samples, TonalResult* result,
                                int32_t allowWeak, int32_t n);
// Whole 80-sample frames, frame k into block->results[k]: 7, with nothing done, when n is
// not a multiple of 80 or holds more frames than the block; else the frame count is
// stored and 1 returned.
int32_t TonalDetectorFx_ProcessFrames(TonalDetectorFx* state, const int16_t* samples, TonalResultBlock* block,
                                      int32_t allowWeak, int32_t n);
