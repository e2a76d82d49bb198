#include "ui/meeting/MainFrameClass.h"

#include "ui/bridges/adaptors/MeetingRoomStateAdaptor.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"

// A controller still alive goes with the class that made it, not at the process's exit.
MainFrameClass::~MainFrameClass() {
  if (!m_installed) return;
  if (UiServices::meetingFrameClass() == this) UiServices::setMeetingFrameClass(nullptr);
  KQWndMainFrameCtrl::destroyMainFrame();
}

void MainFrameClass::install() {
  UiServices::setMeetingFrameClass(this);
  m_installed = true;
}

bool MainFrameClass::bExistInstance() const { return KQWndMainFrameCtrl::bExistInstance(); }

void MainFrameClass::instanceAndInitAction() { KQWndMainFrameCtrl::instance()->initAction(); }

// The calls below act on the controller that exists; none is made for them.
void MainFrameClass::showKQWindow() {
  if (KQWndMainFrameCtrl::bExistInstance()) KQWndMainFrameCtrl::instance()->showKQWindow();
}

void MainFrameClass::startMeetingRoom() {
  if (!KQWndMainFrameCtrl::bExistInstance()) return;
  if (auto adaptor = KQWndMainFrameCtrl::instance()->meetingRoomActionAdaptor()) adaptor->startMeetingRoom();
}

void MainFrameClass::openCameraAndMicrophoneIfNeed() {
  if (KQWndMainFrameCtrl::bExistInstance()) KQWndMainFrameCtrl::instance()->openCameraAndMicrophoneIfNeed();
}

void MainFrameClass::quitMeetingRoom() {
  if (KQWndMainFrameCtrl::bExistInstance()) KQWndMainFrameCtrl::instance()->quitMeetingRoom();
}

void MainFrameClass::destroyMainFrame() { KQWndMainFrameCtrl::destroyMainFrame(); }
