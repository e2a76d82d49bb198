/*
 * Splits each frame into 15 blocks, transforms each, replaces the upper bands of noise-like ones
 * and synthesises the result. OutputBandGuard runs this bank on every frame, even when its output
 * is dropped, so that history and overlap are already filled when a hold begins. State carries
 * over between calls, so frames must arrive in order after OutputBandGuard_Init.
 */
#include "media_processor/algorithm/audio/aec/common/OutputBandGuard.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "media_processor/algorithm/audio/aec/common/AecAssert.h"
#include "media_processor/algorithm/audio/aec/common/FrequencyTransform.h"

namespace {

constexpr int kGuardFirstStoredBand = 4;  // bands 0-3 (below 1.5 kHz) always pass
constexpr int kGuardFirstTestBand = 21;   // 7.9 kHz
constexpr int kGuardTestBands = 30;       // to 18.8 kHz
constexpr float kGuardFlatness = 40.0f;
constexpr float kGuardMinPower = 30.0f;
constexpr float kGuardStoredGain = 1.414f;

// Sum over the test bands of how far each band's power lies from their mean (as a ratio);
// infinite when a band is silent inside a non-silent block.
bool GuardBlockIsNoise(const float* bands) {
  float p[kGuardTestBands];
  float sum = 0;
  for (int b = 0; b < kGuardTestBands; ++b) {
    const int k = kGuardFirstTestBand + b;
    p[b] = bands[2 * k] * bands[2 * k] + bands[2 * k + 1] * bands[2 * k + 1];
    sum += p[b];
  }
  const float mean = sum * (1.0f / kGuardTestBands);
  // Quiet blocks are never called noise; the negated test also rejects a NaN mean.
  if (!(mean > kGuardMinPower)) return false;
  float deviation = 0;
  for (float power : p) {
    if (power <= 0.0f) return false;
    // Equal bands add 0, and a band at twice or half the mean adds 1. The limit of 40 over 30
    // bands allows about 1.33 per band.
    deviation += power > mean ? power / mean - 1.0f : mean / power - 1.0f;
  }
  return deviation < kGuardFlatness;
}

int16_t GuardToSample(float v) {
  // Truncated toward zero; beyond 16 bits held at the limit instead of wrapping.
  if (v >= 32767.0f) return std::numeric_limits<int16_t>::max();
  if (v <= -32768.0f) return std::numeric_limits<int16_t>::min();
  return int16_t(v);
}

}  // namespace

void OutputBandGuard_Init(OutputBandGuardState* This) {
  AEC_ASSERT(This != NULL);
  std::memset(This, 0, sizeof(*This));
}

int32_t OutputBandGuard(const int16_t* in, int16_t* out, OutputBandGuardState* This) {
  AEC_ASSERT(This != NULL && in != NULL && out != NULL);
  int16_t bank[GUARD_FRAME];
  for (int block = 0; block < GUARD_FRAME / GUARD_BLOCK; ++block) {
    const int16_t* samples = in + GUARD_BLOCK * block;
    std::memmove(This->history, This->history + GUARD_BLOCK, sizeof(float) * (GUARD_TAPS - GUARD_BLOCK));
    for (int i = 0; i < GUARD_BLOCK; ++i) This->history[GUARD_TAPS - GUARD_BLOCK + i] = float(samples[i]);
    float* u = This->current;
    for (int k = 0; k < GUARD_POINTS; ++k) {
      // The newest sample, at index 383, meets tap 0. Three windowed segments fold into one
      // 128-point input.
      u[k] = This->history[k] * GuardWindow[GUARD_TAPS - 1 - k] +
             This->history[k + GUARD_POINTS] * GuardWindow[GUARD_TAPS - 1 - k - GUARD_POINTS] +
             This->history[k + 2 * GUARD_POINTS] * GuardWindow[GUARD_TAPS - 1 - k - 2 * GUARD_POINTS];
    }
    RealFFT_128(u, 1);

    constexpr int first = 2 * kGuardFirstStoredBand;
    if (GuardBlockIsNoise(u)) {
      // Stored bands are not updated here, so a run of noisy blocks repeats the same spectrum
      // without applying 1.414 again. Before the first block that passes, they are zero and the
      // upper bands fall silent.
      std::memcpy(u + first, This->stored + first, sizeof(float) * (GUARD_POINTS - first));
      This->hold = GUARD_HOLD_FRAMES;
    } else {
      for (int k = first; k < GUARD_POINTS; ++k) This->stored[k] = kGuardStoredGain * u[k];
    }

    RealFFT_128(u, -1);
    for (int i = 0; i < GUARD_TAPS; ++i) This->overlap[i] += u[i % GUARD_POINTS] * GuardWindow[i];
    // The oldest 64 sums have now received every block that reaches them; they are emitted before
    // the shift, and the freed tail is zeroed for the next block.
    for (int i = 0; i < GUARD_BLOCK; ++i) bank[GUARD_BLOCK * block + i] = GuardToSample(This->overlap[i]);
    std::memmove(This->overlap, This->overlap + GUARD_BLOCK, sizeof(float) * (GUARD_TAPS - GUARD_BLOCK));
    std::fill(This->overlap + GUARD_TAPS - GUARD_BLOCK, This->overlap + GUARD_TAPS, 0.0f);
  }
  if (This->hold > 0) {
    // The triggering frame counts as the first of the 2000, and the last one still returns 1
    // although hold reaches 0.
    --This->hold;
    std::memcpy(out, bank, sizeof(bank));
    return 1;
  }
  if (out != in) std::memcpy(out, in, sizeof(int16_t) * GUARD_FRAME);
  return 0;
}
