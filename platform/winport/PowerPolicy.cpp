#include "platform/winport/PowerPolicy.h"

#include "platform/winport/DisplayBlanking.h"
#include "platform/winport/LogindInhibitor.h"
#include "platform/winport/ProgramPath.h"

namespace winport {

namespace {

// The sleep key held by a logind inhibitor, display blanking over X11.
class SystemPowerPolicy final : public PowerPolicy {
 public:
  bool HoldSleepKey(bool hold) override {
    if (!hold) {
      m_sleepKey.Release();
      return true;
    }
    const std::string path = ProgramPath();
    const std::string who = path.empty() ? "Corvalink" : path.substr(path.rfind('/') + 1);
    return m_sleepKey.Take("handle-suspend-key", who, "The meeting terminal keeps the sleep key from sleeping");
  }
  bool SleepKeyHeld() const override { return m_sleepKey.Held(); }
  bool DisableDisplayBlanking() override { return winport::DisableDisplayBlanking(); }

 private:
  LogindInhibitor m_sleepKey;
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
