/*
 * Analysis pre-emphasises a hop into the newest of six segments, then windows, folds and
 * transforms all six; synthesis adds the windowed inverse transform into six accumulators and
 * emits the one that is complete. Segment pointers rotate after each frame while window pointers
 * stay put, so the window follows a segment's age without moving data. The matching Init must run
 * first, and a state serves one direction: its segments hold input history in one and partial sums
 * in the other.
 */
#include "media_processor/algorithm/audio/aec/common/FilterBank.h"

#include <cstring>

#include "media_processor/algorithm/audio/aec/common/AecAssert.h"
#include "media_processor/algorithm/audio/aec/common/FrequencyTransform.h"
#include "media_processor/algorithm/audio/aec/common/TransformKernels.h"
#include "media_processor/algorithm/audio/aec/common/TransformTables.h"

namespace {

constexpr float kEmphasis = 0.9f;

struct ReversedWindow {
  float taps[FILTER_BANK_LENGTH];
  explicit ReversedWindow(const float* window) {
    for (int i = 0; i < FILTER_BANK_LENGTH; ++i) taps[i] = window[FILTER_BANK_LENGTH - 1 - i];
  }
};

// Built on first use (thread-safe) and never written again.
const float* ReversedCopyOf(const float* windowTable) {
  // Tables are told apart by address, so a copy of A's values would be taken for B.
  if (windowTable == FilterBankWindowA) {
    static const ReversedWindow reversedA(FilterBankWindowA);
    return reversedA.taps;
  }
  static const ReversedWindow reversedB(FilterBankWindowB);
  return reversedB.taps;
}

void ResetState(const float* window, FilterBankState* state) {
  SharedTransformTables();  // built here, before the first frame, not on the audio thread
  state->emphasisMemory = 0.0f;
  std::memset(state->data, 0, sizeof(state->data));
  for (int i = 0; i < 6; ++i) {
    state->segment[i] = state->data + FILTER_BANK_HOP * i;
    state->window[i] = window + FILTER_BANK_HOP * i;
  }
}

// Segment 0 goes to the end: analysis overwrites it with the next hop, but synthesis adds into it
// and so must clear it before rotating.
void RotateSegments(FilterBankState* state) {
  float* oldest = state->segment[0];
  for (int i = 0; i < 5; ++i) state->segment[i] = state->segment[i + 1];
  state->segment[5] = oldest;
}

}  // namespace

void FilterBank_AnalysisInit(const float* windowTable, FilterBankState* state) {
  AEC_ASSERT(state != nullptr);
  AEC_ASSERT(windowTable == FilterBankWindowA || windowTable == FilterBankWindowB);
  ResetState(ReversedCopyOf(windowTable), state);
}

void FilterBank_SynthesisInit(const float* windowTable, FilterBankState* state) {
  AEC_ASSERT(state != nullptr);
  AEC_ASSERT(windowTable != nullptr);
  ResetState(windowTable, state);
}

void FilterBank_Analysis(const int16_t* samples, float* spectrum, FilterBankState* state) {
  if (const TransformKernels* kernels = CurrentTransformKernels()) {
    kernels->preEmphasis(samples, state->emphasisMemory, state->segment[5]);
    // The memory is the last raw sample, not an emphasised one, and changes only after the kernel
    // has read the previous hop's value.
    state->emphasisMemory = samples[FILTER_BANK_HOP - 1];
    alignas(32) float folded[2 * FILTER_BANK_HOP];
    kernels->fold(state->segment, state->window, folded);
    RealFFT_1920(folded, spectrum, 1);
    RotateSegments(state);
    return;
  }
  float* newest = state->segment[5];
  float previous = state->emphasisMemory;
  for (int n = 0; n < FILTER_BANK_HOP; ++n) {
    const float x = samples[n];
    // From a memory of 0, samples 100, 100 become 100, 10.
    newest[n] = x - kEmphasis * previous;
    previous = x;
  }
  state->emphasisMemory = previous;

  // Fold the six segments into 1920 samples: even segments onto the first half, odd onto
  // the second.
  float folded[2 * FILTER_BANK_HOP];
  // Samples 1920 apart have the same phase in every bin of a 1920-point transform, so they can be
  // summed before it: out[5] takes samples 5, 1925 and 3845 of the span.
  for (int half = 0; half < 2; ++half) {
    float* out = folded + FILTER_BANK_HOP * half;
    const float* s0 = state->segment[half];
    const float* s1 = state->segment[half + 2];
    const float* s2 = state->segment[half + 4];
    const float* w0 = state->window[half];
    const float* w1 = state->window[half + 2];
    const float* w2 = state->window[half + 4];
    for (int n = 0; n < FILTER_BANK_HOP; ++n) out[n] = s0[n] * w0[n] + s1[n] * w1[n] + s2[n] * w2[n];
  }
  RealFFT_1920(folded, spectrum, 1);
  RotateSegments(state);
}

void FilterBank_Synthesis(float* spectrum, int16_t* samples, FilterBankState* state) {
  alignas(32) float block[2 * FILTER_BANK_HOP];
  RealFFT_1920(spectrum, block, -1);
  if (const TransformKernels* kernels = CurrentTransformKernels()) {
    kernels->overlapAdd(state->segment, state->window, block);
    state->emphasisMemory = kernels->deEmphasis(state->segment[0], state->emphasisMemory, samples);
    std::memset(state->segment[0], 0, sizeof(float) * FILTER_BANK_HOP);
    RotateSegments(state);
    return;
  }
  for (int i = 0; i < 6; ++i) {
    float* acc = state->segment[i];
    const float* w = state->window[i];
    // The block is treated as repeating every 1920 samples, so segments 0, 2 and 4 take its first
    // half and the others its second.
    const float* v = block + FILTER_BANK_HOP * (i % 2);
    for (int n = 0; n < FILTER_BANK_HOP; ++n) acc[n] += w[n] * v[n];
  }
  // Segment 0 has just received the last of its six contributions; segment 5 has only its first.
  const float* acc = state->segment[0];
  float y = state->emphasisMemory;
  for (int n = 0; n < FILTER_BANK_HOP; ++n) {
    y = acc[n] + kEmphasis * y;
    // Saturate: the low 16 bits of an out-of-range value would flip its sign.
    if (y >= 32767.0f) samples[n] = 32767;
    else if (y <= -32768.0f) samples[n] = -32768;
    else samples[n] = static_cast<int16_t>(static_cast<int32_t>(y));
  }
  // The unsaturated value is kept, so clipping a sample does not disturb the recursion.
  state->emphasisMemory = y;
  std::memset(state->segment[0], 0, sizeof(float) * FILTER_BANK_HOP);
  RotateSegments(state);
}
