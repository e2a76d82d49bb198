/*
 * Answers window requests by forwarding to whatever UiServices has installed, and otherwise shows
 * its own small titled windows. The installed objects are looked up again on each call, so one
 * installed later takes effect without further wiring. The two placeholder windows are made when
 * first shown and dropped on close, and the application step is set only after the window for it
 * has been brought up.
 */
#include "ui/app/shell/ShellPlaceholders.h"

#include "platform/appkit/NSTextField.h"
#include "platform/appkit/NSWindow.h"
#include "ui/bridges/window/MeetingWindow.h"
#include "ui/foundation/support/UiLog.h"

void ShellPlaceholders::install() {
  UiServices::setStartupRoomWindow(this);
  m_installed = true;
}

ShellPlaceholders::~ShellPlaceholders() {
  if (!m_installed) return;
  // Another start-up window may have been installed since; the slot is cleared only while it still
  // points here.
  if (UiServices::startupRoomWindow() == this) UiServices::setStartupRoomWindow(nullptr);
}

int ShellPlaceholders::currentStep() const {
  auto* home = UiServices::homeWindow();
  // Without a home window the step reads as login, and SetStep has no effect.
  return home ? home->applicationStep() : IShellWindows::kStepLogin;
}

void ShellPlaceholders::SetStep(int step) {
  if (auto* home = UiServices::homeWindow()) home->setApplicationStep(step);
}

std::shared_ptr<NSWindow> ShellPlaceholders::homeWindow() const {
  auto* home = UiServices::homeWindow();
  return home ? home->homeWindow() : nullptr;
}

std::shared_ptr<NSWindow> ShellPlaceholders::MakeWindow(const std::string& name) {
  auto window = NSWindow::make(NSRect{{200, 200}, {480, 160}});
  window->setTitle(name);
  auto label = NSTextField::make(NSRect{{20, 60}, {440, 40}});
  label->setStringValue(name + " is not in this build.");
  label->setEditable(false);
  window->contentView()->addSubview(label);
  UiLogLine("placeholder window: %s", name.c_str());
  return window;
}

// Takes the member by reference so that the reset empties it; the next show then builds a new
// window instead of reusing a closed one. An empty pointer is fine.
void ShellPlaceholders::Close(std::shared_ptr<NSWindow>& window) {
  if (window) window->close();
  window.reset();
}

void ShellPlaceholders::showHomeWindow() {
  if (auto* home = UiServices::homeWindow()) home->showHomeWindow();
}

void ShellPlaceholders::back2Login() {
  if (auto* home = UiServices::homeWindow()) home->back2Login();
}

void ShellPlaceholders::showKQWindow() {
  if (!m_startup) m_startup = MakeWindow("Meeting start-up window");
  m_startup->makeKeyAndOrderFront();
  SetStep(IShellWindows::kStepStartupRoom);
}

void ShellPlaceholders::startupMeetingRoom() { UiLogLine("placeholder window: no room start-up in this build"); }

void ShellPlaceholders::quitStartup() {
  // A handler set through setQuitStartup replaces the close entirely, so m_startup is then left as
  // it is.
  if (m_quitStartup) m_quitStartup();
  else Close(m_startup);
}

std::shared_ptr<NSWindow> ShellPlaceholders::meetingWindow() const {
  if (auto* meeting = IMeetingWindow::instance()) return meeting->window();
  return m_meeting;
}

// The hand-over of the start-up window, to the installed meeting window when there is one.
void ShellPlaceholders::openMeeting() {
  Close(m_startup);
  if (auto* frames = UiServices::meetingFrameClass()) {
    frames->instanceAndInitAction();
    frames->showKQWindow();
    frames->startMeetingRoom();
    frames->openCameraAndMicrophoneIfNeed();
    SetStep(IShellWindows::kStepInMeeting);
    return;
  }
  openPlaceholderMeeting();
}

void ShellPlaceholders::openPlaceholderMeeting() {
  // Needed for callers that come here directly; after openMeeting the start-up window is already
  // gone and this does nothing.
  Close(m_startup);
  if (!m_meeting) m_meeting = MakeWindow("Meeting window");
  m_meeting->makeKeyAndOrderFront();
  SetStep(IShellWindows::kStepInMeeting);
}

void ShellPlaceholders::quitMeetingRoom() {
  auto* frames = UiServices::meetingFrameClass();
  // The instance is checked first so that leaving does not call into a meeting window that was
  // never opened. The placeholder is closed in either case, since it can be opened by hand beside
  // an installed class.
  if (frames && frames->bExistInstance()) frames->quitMeetingRoom();
  Close(m_meeting);
  // The meeting's own way out shows home; this one goes on to the login window.
  back2Login();
}
