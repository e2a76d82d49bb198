#include "media_processor/algorithm/audio/aec/common/Resampler2x4x.h"

#include <new>

#include "media_processor/algorithm/audio/aec/common/PolyphasePlan.h"
#include "media_processor/algorithm/audio/aec/common/ResamplerTables.h"

struct Resampler2x4x {
  int16_t state[72] = {};
  int outputLayout = 1;  // mono
};

namespace {

struct Plans2x4x {
  PolyphasePlan up4, up2, down4, down2;
};

// Up by L: each input repeated L times, then filtered; a step is one input.
PolyphasePlan TwoFourUpPlan(const float* prototype, int factor) {
  return MakePolyphasePlan(ToQ15(prototype, 48), 48 / factor, 1, factor,
                           [factor](int t, int i) { return (t + 1 + i) / factor; });
}

// Down by M: filtered, every M-th sample kept; a step is M inputs.
PolyphasePlan TwoFourDownPlan(const float* prototype, int factor) {
  return MakePolyphasePlan(ToQ15(prototype, 48), 48, factor, 1, [factor](int t, int) { return t + factor; });
}

// Built on first use; a function-local static is initialised once even when several
// threads create converters at the same time.
const Plans2x4x& TwoFourPlans() {
  static const Plans2x4x plans{
      TwoFourUpPlan(kResampler2x4xQuarterBand, 4), TwoFourUpPlan(kResampler2x4xHalfBand, 2),
      TwoFourDownPlan(kResampler2x4xQuarterBand, 4), TwoFourDownPlan(kResampler2x4xHalfBand, 2)};
  return plans;
}

int RunTwoFour(Resampler2x4x* resampler, const PolyphasePlan& plan, int block, const int16_t* in, int count,
        int16_t* out) {
  resampler->outputLayout = 1;
  return RunPolyphasePlan(plan, resampler->state, in, count / block * block, out);
}

}  // namespace

Resampler2x4x* Resampler2x4x_Create() {
  TwoFourPlans();
  return new (std::nothrow) Resampler2x4x;
}

void Resampler2x4x_Free(Resampler2x4x* resampler) { delete resampler; }

int Resampler2x4x_Up4(Resampler2x4x* resampler, const int16_t* in, int count, int16_t* out) {
  return RunTwoFour(resampler, TwoFourPlans().up4, 4, in, count, out);
}

int Resampler2x4x_Up2(Resampler2x4x* resampler, const int16_t* in, int count, int16_t* out) {
  return RunTwoFour(resampler, TwoFourPlans().up2, 8, in, count, out);
}

int Resampler2x4x_Down4(Resampler2x4x* resampler, const int16_t* in, int count, int16_t* out) {
  return RunTwoFour(resampler, TwoFourPlans().down4, 16, in, count, out);
}

int Resampler2x4x_Down2(Resampler2x4x* resampler, const int16_t* in, int count, int16_t* out) {
  return RunTwoFour(resampler, TwoFourPlans().down2, 16, in, count, out);
}
