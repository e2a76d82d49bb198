#pragma once
// The last stage of the echo canceller's frame: watches 7.9-18.8 kHz of the output in
// 64-sample blocks through a 64-band bank. A block loud and flat there (noise-like) gets
// bands 4-63 of the last block that was not; once one is seen, the bank's output is used
// for 2000 frames (40 s). Otherwise the frame passes unchanged. One state per canceller,
// its frame pipeline's thread only.
#include <cstdint>

constexpr int GUARD_TAPS = 384;
constexpr int GUARD_POINTS = 128;  // 64 bands, packed as RealFFT_128 leaves them
constexpr int GUARD_BLOCK = 64;
constexpr int GUARD_FRAME = 960;
constexpr int32_t GUARD_HOLD_FRAMES = 2000;

// Low-pass prototype of the bank: peak about 0.87 at tap 192, squares summing to 64; with the
// fold and repeat by 3 the bank reconstructs its input 320 samples late.
extern const float GuardWindow[GUARD_TAPS];

struct OutputBandGuardState {
  float history[GUARD_TAPS];  // analysis input, oldest first
  float overlap[GUARD_TAPS];  // synthesis overlap-add
  float current[GUARD_POINTS];
  float stored[GUARD_POINTS];  // 1.414 x bands 4-63 of the last block not replaced
  int32_t hold;                // frames left of the hold
};

void OutputBandGuard_Init(OutputBandGuardState* This);
// in, out: GUARD_FRAME samples (may be one buffer). Returns 1 while the hold runs after
// this frame, else 0. The bank's output saturates to 16 bits and is truncated toward zero.
int32_t OutputBandGuard(const int16_t* in, int16_t* out, OutputBandGuardState* This);
