#pragma once
// What the application delegate asks of the windows above the login window: the
// application step (ViewControllerManager's currentStep), leaving the start-up window,
// the home window and a meeting, their windows for a reopen, and their re-titling.
// The layers that own those windows install an implementation; until they land the
// program installs placeholders (ShellPlaceholders). Main thread only.
#include <memory>

class NSWindow;

class IShellWindows {
 public:
  static constexpr int kStepLogin = 1;
  static constexpr int kStepHome = 2;
  static constexpr int kStepInMeeting = 3;
  static constexpr int kStepStartupRoom = 4;

  virtual ~IShellWindows() = default;
  virtual int currentStep() const = 0;
  // KQWndStartupRoomCtrl quitStartup.
  virtual void quitStartup() = 0;
  // The split controller's back2Login: the home window goes, the login window comes.
  virtual void back2Login() = 0;
  // The meeting window's setIsBack2Login: YES, then quitMeetingRoom.
  virtual void quitMeetingRoom() = 0;
  // bl_window of the home window and the meeting window; nil when none is open.
  virtual std::shared_ptr<NSWindow> homeWindow() const = 0;
  virtual std::shared_ptr<NSWindow> meetingWindow() const = 0;
  // bl_showWindow of the home window.
  virtual void showHomeWindow() = 0;
  // languageChanged of the start-up window and, in a meeting, of the meeting window.
  virtual void languageChanged() = 0;
};
