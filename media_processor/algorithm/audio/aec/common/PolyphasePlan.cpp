#include "media_processor/algorithm/audio/aec/common/PolyphasePlan.h"

#include <algorithm>
#include <cstring>

#include "media_processor/algorithm/audio/aec/common/FixedPoint.h"

std::vector<int16_t> ToQ15(const float* taps, int count) {
  std::vector<int16_t> q15(count);
  for (int t = 0; t < count; ++t) q15[t] = static_cast<int16_t>(static_cast<int32_t>(taps[t] * 32768.0));
  return q15;
}

namespace {
constexpr int kMaxHistory = 128;
constexpr int kChunk = 960;  // a multiple of every plan's step
}  // namespace

int RunPolyphasePlan(const PolyphasePlan& plan, int16_t* state, const int16_t* in, int count, int16_t* out) {
  // The step's samples as one run: history, then a chunk of inputs, so the kernels read
  // straight through and the history is saved once per chunk.
  int16_t s[kMaxHistory + kChunk];
  const int steps = count / plan.inputs;
  const int stepsPerChunk = kChunk / plan.inputs;
  int16_t* const first = out;
  std::memcpy(s, state, sizeof(int16_t) * plan.history);
  for (int done = 0; done < steps;) {
    const int now = std::min(stepsPerChunk, steps - done);
    std::memcpy(s + plan.history, in + done * plan.inputs, sizeof(int16_t) * now * plan.inputs);
    for (int step = 0; step < now; ++step) {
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
    done += now;
    std::memmove(s, s + now * plan.inputs, sizeof(int16_t) * plan.history);
  }
  std::memcpy(state, s, sizeof(int16_t) * plan.history);
  return static_cast<int>(out - first);
}
