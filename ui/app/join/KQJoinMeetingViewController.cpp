/*
 * Runs the join of a signed-in user as a chain of steps, each started by the success of the one
 * before: local checks, saving the parameters, the entrance configuration, the service addresses,
 * the login by room number, then the start-up window. A failed step goes through showMsg, which
 * takes down the loading view and puts up the one alert this pane holds. Callbacks hold the
 * controller weakly and stop when it is gone. The room list is reloaded when the pane appears and
 * when a meeting is reported as not found.
 */
#include "ui/app/join/KQJoinMeetingViewController.h"

#include <cstdlib>

#include "platform/appkit/NSAlert.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/app/front/MeetingFrontManager.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/app/join/KQJoinDropdownService.h"
#include "ui/app/login/LoginInputRules.h"
#include "ui/app/net/NetworkUtils.h"
#include "ui/bridges/adaptors/ConfConfigAdaptor.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/UiServices.h"
#include "ui/foundation/widgets/BLLoadingView.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/foundation/windows/NSAlertAdditions.h"

KQJoinMeetingViewController::~KQJoinMeetingViewController() {
  NSNotificationCenter::defaultCenter().removeObserver(m_observer.get());
  closeAlert();
}

void KQJoinMeetingViewController::closeAlert() {
  if (!m_alert) return;
  // The member is emptied before the sheet is closed, so the sheet's end handler finds no alert of
  // its own to clear, even if it runs during the close.
  auto alert = std::move(m_alert);
  m_alert.reset();
  NSAlertBLAdd::closeSheetModal(alert);
}

void KQJoinMeetingViewController::viewDidLoad() {
  BLViewController::viewDidLoad();
  KQJoinDropdownService::install();
  std::weak_ptr<KQJoinMeetingViewController> weak =
      std::static_pointer_cast<KQJoinMeetingViewController>(shared_from_this());
  // Registered under m_observer, an object made just for this, which the destructor uses to take
  // the registration back.
  NSNotificationCenter::defaultCenter().addObserver(
      m_observer,
      [weak](NSObject&, const NSNotification&) {
        if (auto me = weak.lock()) me->setLastLoginParam();
      },
      kNotificationMeetingNotFind, nullptr);
}

void KQJoinMeetingViewController::setupUI() {
  BLViewController::setupUI();
  setBl_backgroundColor(*view(), NSColor::whiteColor());
  std::weak_ptr<KQJoinMeetingViewController> weak =
      std::static_pointer_cast<KQJoinMeetingViewController>(shared_from_this());
  m_form = std::make_unique<JoinPaneForm>(*view(), false, std::static_pointer_cast<NSResponder>(shared_from_this()),
                                          [weak] {
                                            // The form belongs to this controller, so a strong
                                            // reference in its callback would form a cycle and
                                            // neither would be freed.
                                            if (auto me = weak.lock()) me->updateLoginBtnState();
                                          });
}

void KQJoinMeetingViewController::languageChanged() {
  BLViewController::languageChanged();
  if (m_form) m_form->languageChanged();
}

void KQJoinMeetingViewController::viewWillAppear() {
  BLViewController::viewWillAppear();
  if (m_form) m_form->layout(view()->bounds());
  setLastLoginParam();
}

void KQJoinMeetingViewController::viewWillDisappear() {
  BLViewController::viewWillDisappear();
  if (m_form) m_form->roomIDTextEdit->dismissDropDownView();
}

bool KQJoinMeetingViewController::performAction(const std::string& action, const Id& sender) {
  // The comma runs the action and then returns true for handled. Names not listed here go on to
  // the base class.
  if (action == "loginBtnAction") return loginBtnAction(), true;
  if (action == "openMicrophoneBtnAction") return openMicrophoneBtnAction(), true;
  if (action == "openCameraBtnAction") return openCameraBtnAction(), true;
  return BLViewController::performAction(action, sender);
}

void KQJoinMeetingViewController::setLastLoginParam() {
  if (!m_form) return;
  std::weak_ptr<KQJoinMeetingViewController> weak =
      std::static_pointer_cast<KQJoinMeetingViewController>(shared_from_this());
  // The button is refreshed from the callback given to the form and not straight after this call,
  // because a signed-in user's list comes later from the server.
  m_form->reloadHistory(weak, [weak] {
    if (auto me = weak.lock()) me->updateLoginBtnState();
  });
}

void KQJoinMeetingViewController::updateLoginBtnState() {
  // A room number is enough to enable the button; its form is checked only when the user joins.
  // The form must exist by now.
  m_form->setJoinEnabled(!m_form->roomIDTextEdit->value().empty());
  setWindowDefaultButton();
}

void KQJoinMeetingViewController::setWindowDefaultButton() {
  auto window = getCurrentWindow();
  if (!window) return;
  // A disabled join button must not stay the window's default, so null is set in its place.
  window->setDefaultButton(m_form->loginBtn->isEnabled() ? NSButtonRef(m_form->loginBtn) : nullptr);
}

std::shared_ptr<NSWindow> KQJoinMeetingViewController::getCurrentWindow() const {
  auto* home = UiServices::homeWindow();
  return home ? home->homeWindow() : nullptr;
}

void KQJoinMeetingViewController::loginBtnAction() {
  // Set before the checks, so it holds even when the room number is then refused.
  front().useCodeJoinMeeting = true;
  joinMeetingWithRoomId(m_form->roomIDTextEdit->value(), m_form->roomPwTextEdit->value(),
                        KQDataManager::shared().displayName());
}

bool KQJoinMeetingViewController::checkMeetingRoomParamWithRoomId(const std::string& roomId) {
  // The rule returns the key of a message, and an empty key means the number is accepted.
  const std::string refused = loginrules::CheckRoomNumber(roomId);
  if (refused.empty()) return true;
  showMsg(JoinText(refused), getCurrentWindow());
  return false;
}

void KQJoinMeetingViewController::joinMeetingWithRoomId(const std::string& roomId, const std::string& roomPassword,
                                                        const std::string& nickName) {
  // Both checks come before anything is saved or shown, so a refused number or a missing network
  // leaves the cached parameters as they were.
  if (!checkMeetingRoomParamWithRoomId(roomId)) return;
  if (!(m_networkCheck ? m_networkCheck() : NetworkUtils::isNetworkAvailable())) return fail("NetworkDisconnect");
  saveRoomParamToCache(roomId, roomPassword, nickName);
  // From here the loading view is up until loginSuccess or showMsg removes it, so a new way to end
  // the join must go through one of them.
  BLLoadingView::showLoading();
  requestEntranceConfig();
}

void KQJoinMeetingViewController::saveRoomParamToCache(const std::string& roomId, const std::string& roomPassword,
                                                       const std::string& nickName) {
  LoginParamObj param;
  auto* container = ConfDataContainerAdaptor::getInstance();
  // The stored parameters are read first because the whole object is written back at the end:
  // fields not set below keep their stored values. Without a container or its config they keep the
  // object's defaults.
  if (container && container->config) container->config->ReadLoginParam(&param);
  param.nUserLoginType = 1;
  param.bLoginWithUnRegister = 0;
  param.bRunFromCmdLine = 0;
  param.nJoinType = 0;
  // Blanks are trimmed and the rest read as decimal, so " 123456 " becomes 123456. The text must
  // have passed checkMeetingRoomParamWithRoomId, since a text without digits would give 0.
  param.dwLoginRoomID = std::strtoull(loginrules::TrimBlanks(roomId).c_str(), nullptr, 10);
  param.strLastNickName = NSMutableString::make(nickName);
  param.strRoomPassword = NSMutableString::make(roomPassword);
  auto& service = front();
  service.loginInfo->roomID = static_cast<uint32_t>(param.dwLoginRoomID);
  service.loginInfo->nickName = NSString::from(nickName);
  auto room = std::make_shared<RoomInfoObj>();
  // Only the number is known at this point, so the current room is stored with an empty node id.
  room->strRoomNodeID = NSMutableString::make("");
  room->dwRoomID = param.dwLoginRoomID;
  if (auto* store = UiServices::meetingDataStore()) store->setCurrentRoomInfo(room);
  service.loginInfo->userLoginType = param.nUserLoginType;
  service.saveLoginParam2Cache(param);
}

void KQJoinMeetingViewController::requestEntranceConfig() {
  std::weak_ptr<KQJoinMeetingViewController> weak =
      std::static_pointer_cast<KQJoinMeetingViewController>(shared_from_this());
  front().kq_requestEntranceConfig([weak](NSInteger result, NSInteger,
                                                                   const std::shared_ptr<NSString>&) {
    auto me = weak.lock();
    if (!me) return;
    // Result 1 goes on. A result of -1 reports a service version that is too low, and any other,
    // such as 0, reports "File_Error_2".
    if (result != 1) return me->fail(result == -1 ? "ServiceVersionTooLow" : "File_Error_2");
    MeetingFrontManager::instance()->updateCustomNetworkFeature();
    me->fetchServiceAddresses();
  });
}

void KQJoinMeetingViewController::fetchServiceAddresses() {
  std::weak_ptr<KQJoinMeetingViewController> weak =
      std::static_pointer_cast<KQJoinMeetingViewController>(shared_from_this());
  front().kq_fetchServerAddresses([weak](NSInteger type, bool access) {
    // The rest runs in a later turn of the main queue. The pane may go away in between, so the
    // block carries the weak reference and locks it again.
    dispatchMainAsync([weak, type, access] {
      auto me = weak.lock();
      if (!me) return;
      // Type 2 means the addresses could not be saved; any other type is reported as a failure to
      // get them.
      if (!access) return me->fail(type == 2 ? "SaveServerAddressFailed" : "GetServerAddressFailed");
      me->front().kq_loginWithRoomID([weak](NSInteger code, const Id&, const std::string& text) {
        auto again = weak.lock();
        if (!again) return;
        // Only 0 stops the join. The text that came with the answer is shown as it is, not looked
        // up as a key like the messages of fail.
        if (code == 0) return again->showMsg(text, again->getCurrentWindow());
        again->loginSuccess();  // 1 (a newer client exists) goes on without a prompt
      });
    });
  });
}

void KQJoinMeetingViewController::loginSuccess() {
  BLLoadingView::remove();
  if (auto* startup = UiServices::startupRoomWindow()) {
    // The reconnect mark is cleared before the window is shown and the room started, so this
    // counts as a fresh join. The home window is hidden last, even if there is no start-up window.
    startup->setIsReconnectModel(false);
    startup->showKQWindow();
    startup->startupMeetingRoom();
  }
  if (auto* home = UiServices::homeWindow()) home->hideHomeWindow();
}

MeetingFrontService& KQJoinMeetingViewController::front() {
  // The shared service is taken only if none was set, and then kept, so later steps use the same
  // one unless setFrontService replaces it.
  if (!m_front) m_front = MeetingFrontService::instance();
  return *m_front;
}

void KQJoinMeetingViewController::fail(const std::string& key) { showMsg(JoinText(key), getCurrentWindow()); }

void KQJoinMeetingViewController::showMsg(const std::string& text, const std::shared_ptr<NSWindow>& parent) {
  BLLoadingView::remove();
  closeAlert();
  // Without a parent window the text is dropped, but the loading view and the previous alert are
  // already gone.
  if (!parent) return;
  NSAlertBLAdd::installSheetRule();
  auto alert = NSAlert::make();
  alert->setMessageText("");
  alert->setInformativeText(text);
  alert->setAlertStyle(NSAlertStyle::kWarning);
  alert->addButtonWithTitle(JoinText("Common_String_Ok"));
  // Stored before the sheet begins, so the end handler can find it however early it runs.
  m_alert = alert;
  std::weak_ptr<KQJoinMeetingViewController> weak =
      std::static_pointer_cast<KQJoinMeetingViewController>(shared_from_this());
  // The raw pointer is only compared, never followed. It tells the alerts apart: if A was replaced
  // by B, A's late handler does not match and leaves B in m_alert. A strong capture could keep the
  // alert alive through its own handler.
  alert->beginSheetModalForWindow(parent, [weak, shown = alert.get()](long) {
    if (auto me = weak.lock(); me && me->m_alert.get() == shown) me->m_alert.reset();
  });
}
