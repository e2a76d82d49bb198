#pragma once
// The application step (which main window is in charge: 1 login, 2 home, 3 meeting,
// 4 start-up window or a lost meeting connection) and the home window controller.
// One per process; installed as UiServices' home window and serves as the shell's
// windows. It keeps the home window controller from its first mainSplit to back2Login
// (the stand-in's window does not hold its controller). Main thread only.
#include <cstdint>
#include <memory>

#include "ui/app/shell/ShellWindows.h"
#include "ui/foundation/support/UiServices.h"

class BLMainSplitViewController;
class NSWindow;
class PaasOnlineManager;

class ViewControllerManager final : public IHomeWindow, public IShellWindows {
 public:
  static ViewControllerManager& sharedInstance();

  // UiServices' home window from now on; uninstall undoes it.
  void install();
  void uninstall();

  // Never nil: a new home window controller in a new BLWindow when none is alive. Not shown.
  std::shared_ptr<BLMainSplitViewController> mainSplit();
  void setMainSplit(const std::shared_ptr<BLMainSplitViewController>& split) { m_mainSplit = split; }
  // The live controller, or nil; makes none.
  const std::shared_ptr<BLMainSplitViewController>& liveMainSplit() const { return m_mainSplit; }

  uint64_t step() const { return m_currentStep; }
  // Posts kNotificationAppStepTypeChange with the step, also when it does not change.
  void setCurrentStep(uint64_t step);

  // The presence service the home window follows (the process's by default).
  void setPresence(PaasOnlineManager* presence) { m_presence = presence; }
  PaasOnlineManager& presence() const;
  // The test build's placeholder meeting window: its window and its leaving stand in
  // while the installed meeting window has none open.
  void setMeetingPlaceholder(IShellWindows* placeholder) { m_meetingPlaceholder = placeholder; }

  // IHomeWindow
  int applicationStep() const override { return static_cast<int>(m_currentStep); }
  void hideHomeWindow() override;
  void setApplicationStep(int step) override { setCurrentStep(static_cast<uint64_t>(step)); }
  void showHomeWindow() override;
  void back2Login() override;
  std::shared_ptr<NSWindow> homeWindow() const override;

  // IShellWindows
  int currentStep() const override { return applicationStep(); }
  void quitStartup() override;
  void quitMeetingRoom() override;
  std::shared_ptr<NSWindow> meetingWindow() const override;
  void languageChanged() override {}

 private:
  ViewControllerManager() = default;
  uint64_t m_currentStep = 0;
  std::shared_ptr<BLMainSplitViewController> m_mainSplit;
  PaasOnlineManager* m_presence = nullptr;
  IShellWindows* m_meetingPlaceholder = nullptr;
};
