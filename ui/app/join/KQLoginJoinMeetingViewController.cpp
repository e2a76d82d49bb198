/*
 * Fills the join form for a user who is not signed in and hands the entered values to
 * KQWndLoginCtrl, which also owns the login parameters that supply the last and earlier nick
 * names. setLastLoginParam is the one refresh path: it runs when the pane appears, when a meeting
 * is not found and when the server address changes. Those login parameters exist only after the
 * login controller's window() has been called, so the methods that read them call it first.
 */
#include "ui/app/join/KQLoginJoinMeetingViewController.h"

#include "platform/appkit/NSWindow.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/app/join/KQJoinDropdownService.h"
#include "ui/app/login/KQWndLoginCtrl.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/foundation/windows/ViewControllerAdditions.h"

KQLoginJoinMeetingViewController::~KQLoginJoinMeetingViewController() {
  NSNotificationCenter::defaultCenter().removeObserver(m_observer.get());
  // The token belongs to the object observed in viewDidLoad, so it is removed from that one and
  // not from whatever loginInfo is current. The weak reference covers the case that it is already
  // gone.
  if (auto info = m_observedInfo.lock()) info->removeKeyPathObserver(m_addressToken);
}

void KQLoginJoinMeetingViewController::loadView() {
  KQXViewController::loadView();
  view()->setFrame(LoginPaneFrame());
}

void KQLoginJoinMeetingViewController::viewDidLoad() {
  KQXViewController::viewDidLoad();
  KQJoinDropdownService::install();
  setupUI();
  std::weak_ptr<KQLoginJoinMeetingViewController> weak =
      std::static_pointer_cast<KQLoginJoinMeetingViewController>(shared_from_this());
  auto& centre = NSNotificationCenter::defaultCenter();
  centre.addObserver(
      m_observer,
      [weak](NSObject&, const NSNotification&) {
        if (auto me = weak.lock()) me->setLastLoginParam();
      },
      kNotificationMeetingNotFind, nullptr);
  // Both registrations use m_observer, so the single removeObserver in the destructor ends them
  // together.
  centre.addObserver(
      m_observer,
      [weak](NSObject&, const NSNotification&) {
        if (auto me = weak.lock()) me->onBackBtnClicked();
      },
      KQWndLoginCtrl::kNotificationLoginBackBtn, nullptr);
  // The history follows the selected server.
  auto info = MeetingFrontService::instance()->loginInfo;
  m_observedInfo = info;
  // The reload is queued on the main thread, so it runs there whichever thread sets the address,
  // and not in the middle of the change itself.
  m_addressToken = info->addObserverForKeyPath("address", [weak](const std::string&, NSDictionary&) {
    dispatchMainAsync([weak] {
      if (auto me = weak.lock()) me->setLastLoginParam();
    });
  });
}

void KQLoginJoinMeetingViewController::setupUI() {
  backBtn()->setHidden(true);
  setBl_backgroundColor(*view(), hexStringToColor(kPaneColor));
  std::weak_ptr<KQLoginJoinMeetingViewController> weak =
      std::static_pointer_cast<KQLoginJoinMeetingViewController>(shared_from_this());
  m_form = std::make_unique<JoinPaneForm>(*view(), true, std::static_pointer_cast<NSResponder>(shared_from_this()),
                                          [weak] {
                                            if (auto me = weak.lock()) me->updateLoginBtnState();
                                          });
  m_form->roomIDTextEdit->setTextFieldType(0);
  m_form->nickNameTextEdit->setComboBoxWithDataSource(getNickNameList());
}

void KQLoginJoinMeetingViewController::languageChanged() {
  KQXViewController::languageChanged();
  if (m_form) m_form->languageChanged();
}

void KQLoginJoinMeetingViewController::viewWillAppear() {
  KQXViewController::viewWillAppear();
  // Filled again on each appearance, because names may have been added since setupUI first filled
  // the box.
  m_form->nickNameTextEdit->setComboBoxWithDataSource(getNickNameList());
  setLastLoginParam();
}

void KQLoginJoinMeetingViewController::viewWillDisappear() {
  KQXViewController::viewWillDisappear();
  if (m_form) m_form->roomIDTextEdit->dismissDropDownView();
}

bool KQLoginJoinMeetingViewController::performAction(const std::string& action, const Id& sender) {
  if (action == "loginBtnAction") return loginBtnAction(), true;
  if (action == "openMicrophoneBtnAction") return openMicrophoneBtnAction(), true;
  if (action == "openCameraBtnAction") return openCameraBtnAction(), true;
  return KQXViewController::performAction(action, sender);
}

void KQLoginJoinMeetingViewController::setLastLoginParam() {
  if (!m_form) return;
  auto login = KQWndLoginCtrl::instance();
  login->window();  // the login parameters, on first use
  const auto& last = login->loginParam->strLastNickName;
  // Each refresh puts the stored nick name back in the field, or empties it when there is none, so
  // a name typed but not yet stored is replaced.
  m_form->nickNameTextEdit->setValue(last ? last->utf8() : "");
  std::weak_ptr<KQLoginJoinMeetingViewController> weak =
      std::static_pointer_cast<KQLoginJoinMeetingViewController>(shared_from_this());
  // Unlike the signed-in pane, this one passes no callback; the button state is worked out right
  // after from what the fields then hold.
  m_form->reloadHistory(weak, nullptr);
  updateLoginBtnState();
}

std::vector<std::string> KQLoginJoinMeetingViewController::getNickNameList() const {
  std::vector<std::string> names;
  auto login = KQWndLoginCtrl::instance();
  // Called for its effect: loginParam below is ready only after the first use of the window.
  login->window();
  const auto& stored = login->loginParam->lsNickName->items();
  // Walks the stored names backwards, so A, B, C are offered as C, B, A. Null entries are skipped.
  for (auto it = stored.rbegin(); it != stored.rend(); ++it)
    if (*it) names.push_back((*it)->description());
  return names;
}

void KQLoginJoinMeetingViewController::onBackBtnClicked() {
  // Posted before the pop, so listeners hear of it while this pane is still in place.
  NSNotificationCenter::defaultCenter().postNotification(KQWndLoginCtrl::kNotificationLoginPop);
  popViewController(*this);
}

void KQLoginJoinMeetingViewController::loginBtnAction() {
  MeetingFrontService::instance()->useCodeJoinMeeting = true;
  KQWndLoginCtrl::instance()->joinMeetingWithRoomId(m_form->roomIDTextEdit->value(), m_form->roomPwTextEdit->value(),
                                                    m_form->nickNameTextEdit->value());
  // The controller may have changed things during the call, so the button is set again from the
  // present field values.
  updateLoginBtnState();
}

void KQLoginJoinMeetingViewController::updateLoginBtnState() {
  // A nick name is required here as well as a room number, because there is no account to take a
  // display name from.
  const bool enabled = !m_form->roomIDTextEdit->value().empty() && !m_form->nickNameTextEdit->value().empty();
  m_form->setJoinEnabled(enabled);
  auto window = KQWndLoginCtrl::instance()->window();
  if (window) window->setDefaultButton(enabled ? NSButtonRef(m_form->loginBtn) : nullptr);
}
