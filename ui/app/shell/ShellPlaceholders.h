#pragma once
// Stand-ins for the start-up and meeting windows while the program lacks them (the
// meeting window is the installed one when the program has it): each is a window naming
// the screen that is missing. The home window and the application step are the installed
// home window's (UiServices): the placeholders set the step as the real windows would and
// hand the home window's requests to it. Installed as UiServices' start-up window. A
// program that has the real start-up window installs it after these and routes
// quitStartup to it. Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "ui/app/shell/ShellWindows.h"
#include "ui/foundation/support/UiServices.h"

class ShellPlaceholders final : public IShellWindows, public IStartupRoomWindow {
 public:
  ShellPlaceholders() = default;
  // Installs this as the start-up window of UiServices; undone by the destructor.
  void install();
  ~ShellPlaceholders() override;

  // IShellWindows: the step and the home window are the installed home window's.
  int currentStep() const override;
  void quitStartup() override;
  void back2Login() override;
  // Leaves the meeting (the installed window's or the placeholder's) for the login window.
  void quitMeetingRoom() override;
  std::shared_ptr<NSWindow> homeWindow() const override;
  // The installed meeting window's while one is open, else the placeholder's.
  std::shared_ptr<NSWindow> meetingWindow() const override;
  void showHomeWindow() override;
  void languageChanged() override {}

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
  static void SetStep(int step);
  void Close(std::shared_ptr<NSWindow>& window);
  std::function<void()> m_quitStartup;
  bool m_installed = false;
  std::shared_ptr<NSWindow> m_startup, m_meeting;
};
