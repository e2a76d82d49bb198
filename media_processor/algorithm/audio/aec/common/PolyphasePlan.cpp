#include "media_processor/algorithm/audio/aec/common/PolyphasePlan.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "media_processor/algorithm/audio/aec/common/AecSimd.h"
#include "media_processor/algorithm/audio/aec/common/FixedPoint.h"
#include "media_processor/algorithm/audio/aec/common/ResamplerKernels.h"

std::vector<int16_t> ToQ15(const float* taps, int count) {
  std::vector<int16_t> q15(count);
  for (int t = 0; t < count; ++t) q15[t] = static_cast<int16_t>(static_cast<int32_t>(taps[t] * 32768.0));
  return q15;
}

namespace {
constexpr int kMaxHistory = 128;
constexpr int kChunk = 960;  // a multiple of every plan's step
// The padded kernels read past the newest input of a step, against zero taps, as far as
// this many samples; the run keeps them zeroed after each chunk.
constexpr int kSlack = 16;
}  // namespace

void PadPolyphasePlan(PolyphasePlan* plan) {
  size_t longest = 0;
  for (const PolyphaseKernel& kernel : plan->kernels) longest = std::max(longest, kernel.taps.size());
  plan->padded = static_cast<int>((longest + 15) / 16 * 16);
  plan->paddedTaps.assign(plan->kernels.size() * plan->padded, 0);
  plan->offsets.clear();
  for (size_t k = 0; k < plan->kernels.size(); ++k) {
    const PolyphaseKernel& kernel = plan->kernels[k];
    std::copy(kernel.taps.begin(), kernel.taps.end(), plan->paddedTaps.begin() + k * plan->padded);
    plan->offsets.push_back(kernel.offset);
    // A kernel much shorter than the longest would read past the zeroed samples: a plan
    // like that is a design fault, caught when the plan is built.
    if (kernel.offset + plan->padded > plan->history + plan->inputs + kSlack) std::abort();
  }
}

namespace {

int RunSteps(const PolyphasePlan& plan, const int16_t* s, int steps, int16_t* out) {
  const AecSimd level = AecSimd_Current();
  if (level != AecSimd::Scalar) {
    const PolyphaseDotJob job{s, plan.inputs, static_cast<int>(plan.kernels.size()), plan.offsets.data(),
                              plan.paddedTaps.data(), plan.padded, steps};
    return level == AecSimd::Avx2 ? PolyphaseDot_Avx2(job, out) : PolyphaseDot_Sse2(job, out);
  }
  int16_t* const first = out;
  for (int step = 0; step < steps; ++step) {
    const int16_t* window = s + step * plan.inputs;
    for (const PolyphaseKernel& kernel : plan.kernels) {
      const int16_t* x = window + kernel.offset;
      const int16_t* taps = kernel.taps.data();
      const int length = static_cast<int>(kernel.taps.size());
      int32_t sum = 0;
      for (int k = 0; k < length; ++k) sum += taps[k] * x[k];
      *out++ = ClampQ15Sum(sum);
    }
  }
  return static_cast<int>(out - first);
}

}  // namespace

int RunPolyphasePlan(const PolyphasePlan& plan, int16_t* state, const int16_t* in, int count, int16_t* out) {
  // The step's samples as one run: history, then a chunk of inputs, so the kernels read
  // straight through and the history is saved once per chunk.
  int16_t s[kMaxHistory + kChunk + kSlack];
  const int steps = count / plan.inputs;
  const int stepsPerChunk = kChunk / plan.inputs;
  int16_t* const first = out;
  std::memcpy(s, state, sizeof(int16_t) * plan.history);
  for (int done = 0; done < steps;) {
    const int now = std::min(stepsPerChunk, steps - done);
    std::memcpy(s + plan.history, in + done * plan.inputs, sizeof(int16_t) * now * plan.inputs);
    std::memset(s + plan.history + now * plan.inputs, 0, sizeof(int16_t) * kSlack);
    out += RunSteps(plan, s, now, out);
    done += now;
    std::memmove(s, s + now * plan.inputs, sizeof(int16_t) * plan.history);
  }
  std::memcpy(state, s, sizeof(int16_t) * plan.history);
  return static_cast<int>(out - first);
}
