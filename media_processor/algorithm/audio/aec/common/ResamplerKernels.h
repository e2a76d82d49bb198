#pragma once
// Vector forms of the fixed-point converters' sums of products. Each gives exactly the
// integers of the plain loop it stands for (the same 32-bit wrapping sums, the same
// clamping); Sse2 runs on every x86-64 processor, Avx2 only where AecSimd_Best() says so.
// No allocation, no state: callers own every buffer.
#include <cstdint>

// The outputs of `steps` polyphase steps, `kernels` per step, in step order. Output
// (step, k) is the sum over t < padded of taps[k * padded + t] * s[step * stepInputs +
// offsets[k] + t], clamped as ClampQ15Sum. `padded` is a multiple of 16 and the taps
// past a kernel's length are zero; `s` must be readable as far as the padded taps reach.
// Returns the number of outputs written.
struct PolyphaseDotJob {
  const int16_t* s;
  int stepInputs;
  int kernels;
  const int32_t* offsets;
  const int16_t* taps;
  int padded;
  int steps;
};
int PolyphaseDot_Sse2(const PolyphaseDotJob& job, int16_t* out);
int PolyphaseDot_Avx2(const PolyphaseDotJob& job, int16_t* out);

// The 44.1 <-> 48 kHz interpolators over `blocks` blocks: output (b, k) is the sum over
// u < 16 of (s[first[k] + blockInputs * b + u] * taps[k * 16 + u]) >> 15, each product
// shifted on its own, saturated to 16 bits. Returns blocks * phases.
struct InterpolatorJob {
  const int16_t* s;
  int blockInputs;
  int phases;
  const int32_t* first;
  const int16_t* taps;
  int blocks;
};
int Interpolate_Sse2(const InterpolatorJob& job, int16_t* out);
int Interpolate_Avx2(const InterpolatorJob& job, int16_t* out);
