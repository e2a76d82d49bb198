// Every way a meeting ends for the local user: the exit window, ending the meeting for
// all, removal by another user, the room closed, the presence connection's loss and
// return, and the meeting session's loss. Two ways out: quitMeetingRoom leaves for good,
// OnSessionClosed re-enters the room through the start-up window.
//
// The countdowns tick on the global queue and do their work on the main queue. A tick or
// the 60-s check that comes after its timer was stopped, or after the window was left,
// does nothing: leaving by any path stops them and closes the reconnecting alert.
#include "platform/appkit/NSApplication.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSValue.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/app/login/KQWndLoginCtrl.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/MeetingRoomStateAdaptor.h"
#include "ui/bridges/adaptors/PaasOnlineManager.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/bridges/adaptors/UserOnlineAdaptor.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/KQTools.h"
#include "ui/foundation/support/UiServices.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/KQMenuController.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/foundation/windows/AlertWindowControllers.h"
#include "ui/foundation/windows/NSAlertAdditions.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"

namespace {

// The only offline reason that ends the meeting here; signalOffline's handler ignores the others.
constexpr int kOfflineSignedInElsewhere = 50002;
constexpr int kReconnectReadyLeaveMeeting = 30;
constexpr uint32_t kReconnectCheckDelayMs = 60 * 1000;
// Seconds left to the user. The first tick comes at once, so the text runs from 10 at second 0 to
// 1 at second 9, and the tick at second 10 quits.
constexpr int64_t kReconnectCountDown = 10;
constexpr int64_t kKickedCountDown = 5;
constexpr uint64_t kTickMs = 1000;

std::string EndText(const std::string& key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

// The format's first "%@" replaced by the value (a format without one is kept whole).
std::string Formatted(const std::string& format, const std::string& value) {
  const size_t at = format.find("%@");
  if (at == std::string::npos) return format;
  return format.substr(0, at) + value + format.substr(at + 2);
}

std::string ButtonWithSeconds(int64_t seconds) {
  // The inner call fills the first "%@" with the button text and the outer call fills the one that
  // remains: "%@(%@s)" becomes "OK(%@s)" and then "OK(5s)" when the text is "OK".
  return Formatted(Formatted("%@(%@s)", EndText("Common_String_Ok")), std::to_string(seconds));
}

// Anything that is not a number reads as 0, which matches neither of the codes it is compared
// with.
int ValueOf(const Id& value) {
  auto number = std::dynamic_pointer_cast<NSNumber>(value);
  return number ? number->intValue() : 0;
}

// A repeating one-second timer on the global queue whose first tick comes at once; each
// tick runs `tick` on the main queue with the timer it came from.
std::shared_ptr<DispatchTimerSource> StartCountDown(std::function<void(const DispatchTimerSource*)> tick) {
  auto timer = DispatchTimerSource::make(DispatchQueueKind::kGlobal);
  timer->setTimer(0, kTickMs);
  // The raw pointer serves only as an identity for the tick to compare. Capturing the shared
  // pointer would make the timer own itself through its own handler.
  const DispatchTimerSource* raw = timer.get();
  // The hop to the main queue means a tick may still be waiting there when the timer is cancelled,
  // so each tick has to check that its timer is still the current one.
  timer->setEventHandler([raw, tick = std::move(tick)] { dispatchMainAsync([raw, tick] { tick(raw); }); });
  timer->resume();
  return timer;
}

}  // namespace

// A running sign-in roll call ends with the meeting's end; the roll call itself stops
// its timer and window.
void KQWndMainFrameCtrl::endRollCall() {
  stopSignInTimer();
  if (signInWindow && signInWindow->isVisible()) signInWindow->close();
}

// Only prepares and shows the exit window; leaving or ending happens in the callbacks. The roll
// call is ended first, even if the user then decides to stay.
void KQWndMainFrameCtrl::windowCloseAction() {
  endRollCall();
  if (!exitWindowController || !isWindowLoaded()) return;
  // The exit window keeps both callbacks, so they hold this window weakly and do nothing once it
  // is gone.
  std::weak_ptr<KQWndMainFrameCtrl> weak = self();
  exitWindowController->setLeaveActionCallBack([weak] {
    if (auto ctrl = weak.lock()) ctrl->onQuitOk();
  });
  exitWindowController->setCloseActionCallBack([weak] {
    if (auto ctrl = weak.lock()) ctrl->endMeeting();
  });
  auto local = std::make_shared<RoomUserInfoObj>();
  auto* data = ConfDataContainerAdaptor::getInstance();
  if (data->userMgr) data->userMgr->getLocalUser(local.get());
  // The right is read each time the window opens, since the role can change during the meeting.
  exitWindowController->showWithUserRight(local->bUserRight);
  if (auto exitWindow = exitWindowController->window()) {
    KQWindowController::window()->addChildWindow(exitWindow, NSWindowOrderingMode::kAbove);
    exitWindow->makeKeyAndOrderFront();
  }
}

void KQWndMainFrameCtrl::onQuit() {
  auto exitWindow = exitWindowController ? exitWindowController->window() : nullptr;
  // An exit window already on screen is left alone, so a second request does not set it up again.
  if (exitWindow && exitWindow->isVisible()) return;
  windowCloseAction();
}

void KQWndMainFrameCtrl::onQuitOk() { quitMeetingRoom(); }

// Asks the server to close the room, if the user may, and does not leave by itself: the room's end
// is then handled in OnCloseRoom.
void KQWndMainFrameCtrl::endMeeting() {
  auto participant = RolePermissionManager::shared().participantHelper();
  if (participant && participant->isCloseMeeting() && m_adaptor) m_adaptor->CloseRoom(0, NSMutableString::make("").get());
  if (moreMenu && moreMenu->isWindowLoaded() && moreMenu->window()->isVisible()) moreMenu->close();
}

void KQWndMainFrameCtrl::closeReconnectAlert() {
  if (!networkReconnectAlert) return;
  // The member is emptied before the sheet closes. If closing runs the alert's callback, that
  // callback finds no alert and does not take it for the user choosing to quit.
  auto alert = std::exchange(networkReconnectAlert, nullptr);
  NSAlertBLAdd::closeSheetModal(alert);
}

// The final exit, reached from several paths. The timers, the pending check and the alerts go
// first, then the shares and the data, then the next window is shown, and the main frame is
// destroyed last.
void KQWndMainFrameCtrl::quitMeetingRoom() {
  auto keep = self();  // destroyMainFrame drops the class's reference
  OnMeetingCharClose();
  stopKickedTimer();
  // Nothing of the reconnection may act on a window that was left.
  ++m_reconnectCheck;
  stopReconnectTimer();
  closeReconnectAlert();
  endRollCall();
  if (m_roomClosedNoticeUp && infoAlertWindowController) {
    m_roomClosedNoticeUp = false;
    // Dropped before the close, so that closing the notice cannot call kickedFunction and lead
    // back into this method.
    infoAlertWindowController->actionCallBack = nullptr;
    infoAlertWindowController->close();
  }
  PaasOnlineManager::instance().setUnConnectionPaasOnline();
  // Done while the data area and the room data are still there, since cleanUpData follows.
  if (viewCtrl_MeetingDataArea) viewCtrl_MeetingDataArea->autoCloseAllSelfShareItem(true);
  cleanUpData();
  // Reads isBack2Login to pick the window, so the flag must not be reset until this has returned.
  showWindowAfterLeaving();
  stopKickedTimer();
  isBack2Login = false;
  if (isWindowLoaded()) {
    auto w = KQWindowController::window();
    if (auto content = w->contentView()) bl_removeAllSubView(*content);
    w->close();
  }
  destroyMainFrame();
  // Posted when the main frame has already been destroyed; from here on only `keep` is sure to
  // hold the object.
  NSNotificationCenter::defaultCenter().postNotification(kNotificationExitRoom);
}

// A login without registration, a hashed password or isBack2Login leads to the login window.
// Otherwise the home window comes back, and either its schedule is refreshed or the account is
// logged in again.
void KQWndMainFrameCtrl::showWindowAfterLeaving() {
  auto login = KQWndLoginCtrl::instance();
  const auto& param = login->loginParam;
  // loginParam may be null; then both flags are false and isBack2Login alone decides.
  const bool unregistered = param && param->bLoginWithUnRegister;
  const bool hashedPassword = param && param->bMD5Pwd;
  if (unregistered || isBack2Login || hashedPassword) {
    login->showKQWindow();
    login->resetLoginInfoAfterUrlLogin();
    return;
  }
  if (auto* home = UiServices::homeWindow()) home->showHomeWindow();
  if (MeetingFrontService::instance()->isPublicLoginType() || KQTools::isSupportOnline())
    NSNotificationCenter::defaultCenter().postNotification(kNotificationRefreshScheduleMeeting);
  else
    login->reloginAccount();
}

// Does not leave at once: it shows who removed the user and lets the button or the countdown call
// the exit.
void KQWndMainFrameCtrl::OnUserKicked(UInt userId) {
  // A second removal while the first counts down keeps the notice that is up.
  if (kickedTimer || m_destroyed) return;
  endRollCall();
  // A remover this client does not list still removes: the notice names nobody.
  auto remover = std::make_shared<RoomUserInfoObj>();
  auto* data = ConfDataContainerAdaptor::getInstance();
  std::string name;
  if (data->userMgr && data->userMgr->getUser(userId, remover.get()) && remover->strNickName)
    name = remover->strNickName->utf8();
  kickedSubject.send(nullptr);
  // Ends this one subscription, so a connection lost during the countdown does not bring up the
  // reconnecting alert as well. A token of 0 means there is nothing to cancel.
  if (m_reconnectStartToken) PaasOnlineManager::instance().signalReconnectStart.cancel(m_reconnectStartToken);
  m_reconnectStartToken = 0;
  alertMsg(Formatted(EndText("mainframeWnd_roomMsg_beKicked"), name), ButtonWithSeconds(kKickedCountDown),
           std::static_pointer_cast<NSResponder>(NSObject::shared_from_this()), "kickedFunction", true);
}

// The button shows 5 at second 0 and 1 at second 4; the tick at second 5 leaves the meeting. A
// call while a countdown runs is ignored and does not start it over.
void KQWndMainFrameCtrl::startKickedTimer() {
  if (kickedTimer) return;
  kickedCountDown = kKickedCountDown;
  std::weak_ptr<KQWndMainFrameCtrl> weak = self();
  kickedTimer = StartCountDown([weak](const DispatchTimerSource* from) {
    auto ctrl = weak.lock();
    // Drops a tick that was queued before its timer was stopped or that belongs to an earlier
    // timer; without this, such a tick could quit the meeting a second time.
    if (!ctrl || ctrl->kickedTimer.get() != from) return;
    if (ctrl->kickedCountDown < 1) {
      ctrl->kickedCountDown--;
      ctrl->quitMeetingRoom();
      return;
    }
    ctrl->btn_AlertOK->setTitle(ButtonWithSeconds(ctrl->kickedCountDown));
    ctrl->kickedCountDown--;
  });
}

void KQWndMainFrameCtrl::stopKickedTimer() {
  if (!kickedTimer) return;
  kickedTimer->cancel();
  kickedTimer.reset();
  // A value of -1 marks that no countdown is running.
  kickedCountDown = -1;
}

// Called by name from the removal alert's button and directly from the room-closed notice, so both
// end in the same exit.
void KQWndMainFrameCtrl::kickedFunction() {
  endRollCall();
  quitMeetingRoom();
}

void KQWndMainFrameCtrl::OnCloseRoom(Int) {
  // A removal already counting down takes precedence, and its notice stays.
  if (kickedTimer || m_destroyed) return;
  endRollCall();
  // Keeps OnSessionClosed from re-entering a room that has ended, should the session drop while
  // the notice is up.
  isRoomClosed = true;
  if (viewCtrl_VideoArea) viewCtrl_VideoArea->destroy();
  if (!infoAlertWindowController) return;
  // Called for its loading: the message label is asked for right after it.
  infoAlertWindowController->window();
  if (auto label = infoAlertWindowController->messageLab()) label->setStringValue(EndText("MeetingHasEnded"));
  std::weak_ptr<KQWndMainFrameCtrl> weak = self();
  infoAlertWindowController->actionCallBack = [weak] {
    auto ctrl = weak.lock();
    if (!ctrl) return;
    // Cleared before the exit so that quitMeetingRoom skips its own closing of the notice. That
    // step would reset this callback while it is still running.
    ctrl->m_roomClosedNoticeUp = false;
    ctrl->kickedFunction();
  };
  // Raised before runModal, because that call returns only when the modal session ends and other
  // events may ask for the flag meanwhile.
  m_roomClosedNoticeUp = true;
  infoAlertWindowController->runModal();
}

// Connects the presence signals to the window. A start signal shows the alert and arms a check
// after 60 seconds, success undoes both, and an offline signal with the matching reason leaves for
// the login window.
void KQWndMainFrameCtrl::bindPaasOnlineSignal() {
  auto& presence = PaasOnlineManager::instance();
  std::weak_ptr<KQWndMainFrameCtrl> weak = self();
  // The window's teardown has begun: its handlers do nothing any more.
  auto live = [weak]() -> std::shared_ptr<KQWndMainFrameCtrl> {
    auto ctrl = weak.lock();
    return ctrl && !ctrl->m_destroyed ? ctrl : nullptr;
  };
  presence.signalOffline.subscribe(m_observer, [live](const Id& value) {
    auto ctrl = live();
    if (!ctrl || ValueOf(value) != kOfflineSignedInElsewhere) return;
    // Set before leaving, since the exit reads it to choose the login window.
    ctrl->isBack2Login = true;
    ctrl->quitMeetingRoom();
    NSNotificationCenter::defaultCenter().postNotification("UserKicked");
  });
  presence.signalReconnectReady.subscribe(m_observer, [live](const Id& value) {
    if (!live() || ValueOf(value) != kReconnectReadyLeaveMeeting) return;
    if (auto* online = PaasOnlineManager::instance().userOnlineAdaptor()) online->setLeaveMeeting();
  });
  // The token is kept because a removal cancels this subscription alone, leaving the others in
  // place.
  m_reconnectStartToken = presence.signalReconnectStart.subscribe(m_observer, [live](const Id&) {
    auto ctrl = live();
    // A repeated start signal while the alert is up changes nothing, so there is one alert and its
    // check is not put off.
    if (!ctrl || ctrl->networkReconnectAlert) return;
    ctrl->isBack2Login = false;
    if (ctrl->viewCtrl_StatusBar && ctrl->viewCtrl_StatusBar->isNoNetTipVisible()) ctrl->viewCtrl_StatusBar->closeNoNetTip();
    if (auto exitWindow = ctrl->exitWindowController ? ctrl->exitWindowController->window() : nullptr) {
      if (exitWindow->isVisible()) exitWindow->close();
    }
    std::weak_ptr<KQWndMainFrameCtrl> window = ctrl;
    ctrl->networkReconnectAlert = NSAlertBLAdd::showAlertWithMessage(
        EndText("NetworkReconnecting"), {"QuitMeetingRoom"}, NSImage::imageNamed("waiting"), [window](long) {
          auto me = window.lock();
          if (me && !me->m_destroyed && me->networkReconnectAlert) me->onQuitRoomButtonClicked();
        });
    // Each start takes a new number, and success, quitting and a closed session raise it again. If
    // a start makes it 1 and success makes it 2, the check still holding 1 does nothing when its
    // 60 seconds are up.
    const uint64_t check = ++ctrl->m_reconnectCheck;
    NSRunLoop::postAfter(kReconnectCheckDelayMs, [window, check] {
      auto me = window.lock();
      if (!me || me->m_destroyed || me->m_reconnectCheck != check) return;
      // Still not connected after 60 seconds: the visible 10-second countdown begins, so this path
      // leaves about 70 seconds after the start signal.
      if (me->networkReconnectAlert) me->startReconnectTimer();
    });
  });
  presence.signalReconnectSuccess.subscribe(m_observer, [live](const Id&) {
    auto ctrl = live();
    if (!ctrl) return;
    ctrl->stopReconnectTimer();
    ++ctrl->m_reconnectCheck;
    ctrl->closeReconnectAlert();
    if (auto* online = PaasOnlineManager::instance().userOnlineAdaptor()) online->setInMeeting();
  });
}

void KQWndMainFrameCtrl::startReconnectTimer() {
  // Both the delayed check and OnSessionClosed can call this; the one that comes second leaves the
  // running count as it is.
  if (reconnectTimer || m_destroyed) return;
  reconnectCountDown = kReconnectCountDown;
  std::weak_ptr<KQWndMainFrameCtrl> weak = self();
  reconnectTimer = StartCountDown([weak](const DispatchTimerSource* from) {
    auto ctrl = weak.lock();
    if (!ctrl || ctrl->m_destroyed || ctrl->reconnectTimer.get() != from) return;
    if (ctrl->reconnectCountDown < 1) {
      ctrl->reconnectCountDown--;
      ctrl->onQuitRoomButtonClicked();
      return;
    }
    if (ctrl->networkReconnectAlert)
      ctrl->networkReconnectAlert->setInformativeText(
          Formatted(EndText("ReconnectFailed"), std::to_string(ctrl->reconnectCountDown)));
    ctrl->reconnectCountDown--;
  });
}

void KQWndMainFrameCtrl::stopReconnectTimer() {
  if (!reconnectTimer) return;
  reconnectTimer->cancel();
  reconnectTimer.reset();
  reconnectCountDown = -1;
}

// Shared by the alert's button and the end of the countdown. The flag set here makes the exit show
// the login window, not the home window.
void KQWndMainFrameCtrl::onQuitRoomButtonClicked() {
  isBack2Login = true;
  reconnectCountDown = -1;
  closeReconnectAlert();
  stopReconnectTimer();
  quitMeetingRoom();
}

void KQWndMainFrameCtrl::OnSessionReconnecting(UInt) {}

void KQWndMainFrameCtrl::OnSessionReconnected(UInt) {
  if (viewCtrl_MeetingDataArea) viewCtrl_MeetingDataArea->resetVncSession();
}

void KQWndMainFrameCtrl::OnSessionClosed(UInt) {
  // The room's end or a removal is on screen: the user's answer decides.
  if (isRoomClosed || m_roomClosedNoticeUp || kickedTimer || m_destroyed) return;
  // While the presence connection is still being restored, the room is not re-entered at once. The
  // countdown runs instead, and a success signal in that time stops it.
  if (KQTools::isSupportOnline() && networkReconnectAlert) {
    startReconnectTimer();
    return;
  }
  auto keep = self();
  ++m_reconnectCheck;
  stopReconnectTimer();
  closeReconnectAlert();
  cleanUpData();  // leaves the meeting-room state too
  // The step is set before this window closes, so the application is already marked as starting a
  // room in the gap between the two windows.
  if (auto* home = UiServices::homeWindow()) home->setApplicationStep(IHomeWindow::kStepStartupRoom);
  // The window goes before the start-up window re-enters: a quick re-entry makes a new one.
  if (isWindowLoaded()) KQWindowController::window()->close();
  destroyMainFrame();
  if (auto* startup = UiServices::startupRoomWindow()) {
    // Set before startupMeetingRoom, so the start-up already knows that it is a re-entry.
    startup->setIsReconnectModel(true);
    startup->startupMeetingRoom();
    startup->showKQWindow();
  }
}

// The session id is not used by OnSessionClosed, so 0 serves; its guards apply here too.
void KQWndMainFrameCtrl::reConnect() { OnSessionClosed(0); }

bool KQWndMainFrameCtrl::windowShouldClose(const NSWindow& window) {
  // Compared by address, so only closing the sign-in window stops its timer. Closing is allowed
  // for any window.
  if (signInWindow && &window == signInWindow.get()) stopSignInTimer();
  return true;
}

void KQWndMainFrameCtrl::terminateMeetingRoom() {
  // Released first because terminate normally ends the process and does not return here.
  ConfDataContainerAdaptor::getInstance()->releaseDataContainer();
  NSApplication::shared()->terminate(nullptr);
}
