#pragma once
// Stands in for the global power policy and the active power scheme: whether the
// sleep key puts the machine to sleep, and whether the display blanks after a time-out.
// On Linux the sleep key is held by a logind "handle-suspend-key" inhibitor
// (LogindInhibitor.h) and display blanking is X11 DPMS (DisplayBlanking.h); the default
// policy does both. Tests install the virtual backend. Main thread only.
namespace winport {

class PowerPolicy {
 public:
  virtual ~PowerPolicy() = default;
  // hold: the sleep key does nothing while held. True when the key is in that state.
  virtual bool HoldSleepKey(bool hold) = 0;
  virtual bool SleepKeyHeld() const = 0;
  // True when the display never blanks afterwards.
  virtual bool DisableDisplayBlanking() = 0;
};

// A policy of plain state, failing on request.
class VirtualPowerPolicy final : public PowerPolicy {
 public:
  bool HoldSleepKey(bool hold) override;
  bool SleepKeyHeld() const override { return m_held; }
  bool DisableDisplayBlanking() override;

  bool failSleepKey = false;
  bool failDisplay = false;
  bool blankingDisabled = false;
  int sleepKeyChanges = 0;

 private:
  bool m_held = false;
};

// The process's policy; never null. Installing null restores the default.
PowerPolicy& CurrentPowerPolicy();
void InstallPowerPolicy(PowerPolicy* policy);

}  // namespace winport
