#pragma once
// The engine shared by the integer-ratio converters. A converter that repeats each input
// sample L times, filters with a Q15 low-pass and keeps every M-th sample is run as a
// plan of steps: each step reads `history` older samples and `inputs` new ones (newest
// last) and writes `outputs` samples, each one Q15 sum of a kernel in which the taps that
// meet the same input sample are summed in advance. Plans are built once and read-only.
#include <cstdint>
#include <cstdlib>
#include <vector>

struct PolyphaseKernel {
  int offset = 0;  // first sample of the step the kernel reads
  std::vector<int16_t> taps;
};

struct PolyphasePlan {
  int history = 0;
  int inputs = 0;
  int outputs = 0;
  std::vector<PolyphaseKernel> kernels;  // one per output of a step
  // The kernels again for the vector sums: every kernel's taps zero-padded to `padded`
  // (a multiple of 16), one after the other, and their offsets.
  int padded = 0;
  std::vector<int16_t> paddedTaps;
  std::vector<int32_t> offsets;
};

// Fills the padded copy of the plan's kernels.
void PadPolyphasePlan(PolyphasePlan* plan);

// Output i of a step is the sum over t of taps[t] * s[index(t, i)], s being the step's
// history followed by its new inputs; index grows with t.
template <class Index>
PolyphasePlan MakePolyphasePlan(const std::vector<int16_t>& taps, int history, int inputs, int outputs,
                                Index index) {
  PolyphasePlan plan;
  plan.history = history;
  plan.inputs = inputs;
  plan.outputs = outputs;
  for (int i = 0; i < outputs; ++i) {
    PolyphaseKernel kernel;
    kernel.offset = index(0, i);
    std::vector<int32_t> sums(index(static_cast<int>(taps.size()) - 1, i) - kernel.offset + 1, 0);
    for (int t = 0; t < static_cast<int>(taps.size()); ++t) sums[index(t, i) - kernel.offset] += taps[t];
    // Low-pass taps that meet one input sample sum to well under 1.0 in Q15; a table
    // that broke this would be a design fault, not a run-time condition.
    for (int32_t sum : sums) {
      if (sum < INT16_MIN || sum > INT16_MAX) std::abort();
      kernel.taps.push_back(static_cast<int16_t>(sum));
    }
    plan.kernels.push_back(std::move(kernel));
  }
  PadPolyphasePlan(&plan);
  return plan;
}

// Q15 taps of a float prototype: tap * 32768 truncated toward zero.
std::vector<int16_t> ToQ15(const float* taps, int count);

// Runs the plan over the whole steps of `count` inputs; `state` holds plan.history
// samples, newest last, and is updated. Returns the number of samples written to `out`.
// Sums are clamped to -32761..32760. The vector level of AecSimd_Current() gives the
// same samples as the plain loop.
int RunPolyphasePlan(const PolyphasePlan& plan, int16_t* state, const int16_t* in, int count, int16_t* out);
