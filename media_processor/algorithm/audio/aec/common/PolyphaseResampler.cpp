/*
 * Converts between 48 kHz and 8, 16 or 32 kHz by running one of six shared, read-only plans over a
 * converter's own history. Each public function picks its plan and goes through RunFactor3, which
 * returns the number of samples written. Only whole steps are converted and leftover inputs are
 * not kept, so count should be a multiple of the plan's inputs: 1, 2 and 4 going up, 6, 12 and 12
 * going down.
 */
#include "media_processor/algorithm/audio/aec/common/PolyphaseResampler.h"

#include <new>

#include "media_processor/algorithm/audio/aec/common/PolyphasePlan.h"
#include "media_processor/algorithm/audio/aec/common/ResamplerTables.h"

namespace {

struct Factor3Plans {
  PolyphasePlan up6, up3, up3over2, down3over2, down3, down6;
};

Factor3Plans BuildFactor3Plans() {
  const std::vector<int16_t> a = ToQ15(ResamplerPrototypeA, 64);
  const std::vector<int16_t> b = ToQ15(ResamplerPrototypeB, 64);
  // Arguments are taps, history, inputs, outputs and the sample that tap t meets for output i. In
  // up3, taps 0, 1 and 2 of output 0 all meet sample 1, so 64 taps shrink to 22. Plans going down
  // to 16 and 8 kHz repeat no input and need no division.
  return {
      MakePolyphasePlan(a, 11, 1, 6, [](int t, int i) { return (t + 3 + i) / 6; }),
      MakePolyphasePlan(b, 22, 2, 6, [](int t, int i) { return (t + i) / 3 + 1; }),
      MakePolyphasePlan(b, 22, 4, 6, [](int t, int i) { return (t + 2 * i) / 3 + 1; }),
      MakePolyphasePlan(b, 32, 6, 4, [](int t, int i) { return (t + 1 + 3 * i) / 2; }),
      MakePolyphasePlan(b, 64, 12, 4, [](int t, int j) { return 3 * j + t + 1; }),
      MakePolyphasePlan(a, 64, 12, 2, [](int t, int j) { return 6 * j + t + 1; }),
  };
}

// Built on first use; a function-local static is initialised once even when several
// threads create converters at the same time.
const Factor3Plans& Factor3PlanSet() {
  static const Factor3Plans plans = BuildFactor3Plans();
  return plans;
}

// For 8 to 48 kHz only the last 11 of 128 history samples are used and updated.
int RunFactor3(PolyphaseResampler* resampler, const PolyphasePlan& plan, const int16_t* in, int count, int16_t* out) {
  resampler->outputMode = 1;
  // The plan's history is the newest part of the object's.
  return RunPolyphasePlan(plan, resampler->history + 128 - plan.history, in, count, out);
}

}  // namespace

PolyphaseResampler* PolyphaseResampler_Create() {
  // Builds the plans now, so the first conversion does not pay for it.
  Factor3PlanSet();
  // Returns null when memory runs out, so the caller must check.
  return new (std::nothrow) PolyphaseResampler;
}

void PolyphaseResampler_Free(PolyphaseResampler* resampler) { delete resampler; }

int Resample_8kTo48k(PolyphaseResampler* resampler, const int16_t* in, int count, int16_t* out) {
  return RunFactor3(resampler, Factor3PlanSet().up6, in, count, out);
}

int Resample_16kTo48k(PolyphaseResampler* resampler, const int16_t* in, int count, int16_t* out) {
  return RunFactor3(resampler, Factor3PlanSet().up3, in, count, out);
}

int Resample_32kTo48k(PolyphaseResampler* resampler, const int16_t* in, int count, int16_t* out) {
  return RunFactor3(resampler, Factor3PlanSet().up3over2, in, count, out);
}

int Resample_48kTo32k(PolyphaseResampler* resampler, const int16_t* in, int count, int16_t* out) {
  return RunFactor3(resampler, Factor3PlanSet().down3over2, in, count, out);
}

int Resample_48kTo16k(PolyphaseResampler* resampler, const int16_t* in, int count, int16_t* out) {
  // 960 inputs make 80 steps of 12 and give 320 samples.
  return RunFactor3(resampler, Factor3PlanSet().down3, in, count, out);
}

int Resample_48kTo8k(PolyphaseResampler* resampler, const int16_t* in, int count, int16_t* out) {
  return RunFactor3(resampler, Factor3PlanSet().down6, in, count, out);
}
