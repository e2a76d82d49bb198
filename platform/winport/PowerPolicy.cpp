#include "platform/winport/PowerPolicy.h"

namespace winport {

namespace {

// No backend on this system yet: nothing can be put in place.
class UnavailablePowerPolicy final : public PowerPolicy {
 public:
  bool HoldSleepKey(bool) override { return false; }
  bool SleepKeyHeld() const override { return false; }
  bool DisableDisplayBlanking() override { return false; }
};

UnavailablePowerPolicy g_unavailablePolicy;
PowerPolicy* g_powerPolicy = &g_unavailablePolicy;

}  // namespace

bool VirtualPowerPolicy::HoldSleepKey(bool hold) {
  if (failSleepKey) return false;
  if (m_held != hold) ++sleepKeyChanges;
  m_held = hold;
  return true;
}

bool VirtualPowerPolicy::DisableDisplayBlanking() {
  if (failDisplay) return false;
  blankingDisabled = true;
  return true;
}

PowerPolicy& CurrentPowerPolicy() { return *g_powerPolicy; }

void InstallPowerPolicy(PowerPolicy* policy) { g_powerPolicy = policy != nullptr ? policy : &g_unavailablePolicy; }

}  // namespace winport
