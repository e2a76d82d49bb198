#include "platform/winport/PowerPolicy.h"

#include "platform/winport/DisplayBlanking.h"

namespace winport {

namespace {

// Display blanking over X11; no sleep-key backend yet, so holding the key fails.
class SystemPowerPolicy final : public PowerPolicy {
 public:
  bool HoldSleepKey(bool) override { return false; }
  bool SleepKeyHeld() const override { return false; }
  bool DisableDisplayBlanking() override { return winport::DisableDisplayBlanking(); }
};

SystemPowerPolicy g_systemPolicy;
PowerPolicy* g_powerPolicy = &g_systemPolicy;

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

void InstallPowerPolicy(PowerPolicy* policy) { g_powerPolicy = policy != nullptr ? policy : &g_systemPolicy; }

}  // namespace winport
