#include "windows/client/base/SleepButton.h"

#include "platform/winport/PowerPolicy.h"

bool SetSleepButtonAction(bool sleepKeySleeps) {
  winport::PowerPolicy& policy = winport::CurrentPowerPolicy();
  const bool hold = !sleepKeySleeps;
  if (policy.SleepKeyHeld() != hold && !policy.HoldSleepKey(hold)) return false;
  return policy.DisableDisplayBlanking();
}
