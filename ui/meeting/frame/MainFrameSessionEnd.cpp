// Leaving the meeting. Until the session-end feature (exit dialog, kick and reconnect
// countdowns, presence signals) is in, closing the window and quitMeetingRoom take the
// plain way out: tear down, close, drop the controller, back home.
#include "platform/foundation/NSNotificationCenter.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/UiServices.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"

void KQWndMainFrameCtrl::windowCloseAction() { quitMeetingRoom(); }

void KQWndMainFrameCtrl::quitMeetingRoom() {
  auto keep = self();  // destroyMainFrame drops the class's reference
  cleanUpData();
  if (isWindowLoaded()) KQWindowController::window()->close();
  NSNotificationCenter::defaultCenter().postNotification(kNotificationExitRoom);
  if (auto* home = UiServices::homeWindow()) home->showHomeWindow();
  destroyMainFrame();
}

void KQWndMainFrameCtrl::startKickedTimer() {}
void KQWndMainFrameCtrl::bindPaasOnlineSignal() {}

// Removal, the room's end and the session's loss and return come with the session-end
// feature; until then the meeting goes on as it is.
void KQWndMainFrameCtrl::OnUserKicked(UInt) {}
void KQWndMainFrameCtrl::OnCloseRoom(Int) {}
void KQWndMainFrameCtrl::OnSessionReconnecting(UInt) {}
void KQWndMainFrameCtrl::OnSessionReconnected(UInt) {}
void KQWndMainFrameCtrl::OnSessionClosed(UInt) {}
