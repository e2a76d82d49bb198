#pragma once
// Stand-ins for the home, start-up and meeting windows while their subsystems are not in
// the program (the meeting window is the installed one when the program has it): each is
// a window naming the screen that is missing, and the application step moves as the real
// window would move it, so the login road can be run by hand. Installed as the home and
// start-up windows of UiServices and as the shell's windows. A program that has the real
// start-up window installs it after these and routes quitStartup to it.
// Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "ui/app/shell/ShellWindows.h"
#include "ui/foundation/support/UiServices.h"

class ShellPlaceholders final : public IShellWindows, public IHomeWindow, public IStartupRoomWindow {
 public:
  ShellPlaceholders() = default;
  // Installs this as the windows of UiServices; undone by the destructor.
  void install();
  ~ShellPlaceholders() override;

  // IShellWindows
  int currentStep() const override { return m_step; }
  void quitStartup() override;
  void back2Login() override;
  void quitMeetingRoom() override;
  std::shared_ptr<NSWindow> homeWindow() const override { return m_home; }
  // The installed meeting window's while one is open, else the placeholder's.
  std::shared_ptr<NSWindow> meetingWindow() const override;
  void showHomeWindow() override;
  void languageChanged() override {}

  // IHomeWindow
  int applicationStep() const override { return m_step; }
  void hideHomeWindow() override;
  void setApplicationStep(int step) override { m_step = step; }

  // IStartupRoomWindow
  void setIsReconnectModel(bool) override {}
  void showKQWindow() override;
  void startupMeetingRoom() override;

  // Enters the meeting window of UiServices' meeting-frame class when one is installed,
  // else the placeholder meeting window.
  void openMeeting();
  // The placeholder meeting window, whatever is installed (test builds open one by hand).
  void openPlaceholderMeeting();
  // What quitStartup does instead of closing the placeholder (the real start-up window's).
  void setQuitStartup(std::function<void()> quit) { m_quitStartup = std::move(quit); }

 private:
  // A window titled with the missing screen's name, made on first use.
  static std::shared_ptr<NSWindow> MakeWindow(const std::string& name);
  void Close(std::shared_ptr<NSWindow>& window);
  std::function<void()> m_quitStartup;
  int m_step = IShellWindows::kStepLogin;
  bool m_installed = false;
  std::shared_ptr<NSWindow> m_home, m_startup, m_meeting;
};
