/*
 * Shows the first choice of the login window, joining by room number or logging in to an account,
 * and pushes the matching pane. A third button opens a registration page, which other code
 * supplies through a maker function shared by all instances; the button stays hidden while there
 * is no maker. Clicks come back as action names through performAction, and each pane is pushed
 * through present, which also brings up the back button. A finished registration leads straight to
 * the account pane with an automatic login.
 */
#include "ui/app/join/KQLoginViewController.h"

#include "platform/foundation/NSNotificationCenter.h"
#include "ui/app/GlobalMethods.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/app/join/KQAccountLoginViewController.h"
#include "ui/app/join/KQLoginJoinMeetingViewController.h"
#include "ui/app/login/KQWndLoginCtrl.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/foundation/windows/ViewControllerAdditions.h"

namespace {

constexpr double kChoiceWidth = 220, kChoiceHeight = 80, kChoiceTop = 50, kChoiceGap = 5;
constexpr double kTitleShift = 10;
constexpr double kRegisterWidth = 180, kRegisterHeight = 25, kRegisterGap = 25;
constexpr double kRegisterFontSize = 14;

// A static inside the function is created on first use, so the maker can be set before any pane
// exists. An empty function means no registration is offered.
KQLoginViewController::RegisterPageMaker& RegisterMaker() {
  static KQLoginViewController::RegisterPageMaker maker;
  return maker;
}

std::shared_ptr<KQXImageButton> ChoiceButton(const std::string& titleKey, const std::string& image, NSRect frame,
                                             const std::shared_ptr<NSResponder>& target, const std::string& action) {
  auto button = KQXImageButton::make(titleKey, image);
  // The other two states derive their names from the base image: "login_btn_code" needs
  // "login_btn_code_press" and "login_btn_code_hot" to exist as well.
  button->setImageNameWithPress(image + "_press", image + "_hot");
  button->setTextCenterXOffset(kTitleShift);
  button->setFrame(frame);
  button->setTarget(target);
  button->setAction(action);
  return button;
}

}  // namespace

// Panes already built keep their button as it is until setRegisterButtonHidden or loginTypeChange
// runs again.
void KQLoginViewController::setRegisterPageMaker(RegisterPageMaker maker) { RegisterMaker() = std::move(maker); }

KQLoginViewController::~KQLoginViewController() {
  NSNotificationCenter::defaultCenter().removeObserver(m_observer.get());
}

void KQLoginViewController::loadView() {
  KQXViewController::loadView();
  NSViewController::view()->setFrame(NSMakeRect(0, 0, kWidth, kHeight));
}

void KQLoginViewController::viewDidLoad() {
  KQXViewController::viewDidLoad();
  std::weak_ptr<KQLoginViewController> weak = std::static_pointer_cast<KQLoginViewController>(shared_from_this());
  NSNotificationCenter::defaultCenter().addObserver(
      m_observer,
      [weak](NSObject&, const NSNotification&) {
        if (auto me = weak.lock()) me->loginTypeChange();
      },
      kNotificationLoginTypeChange, nullptr);
  setupUI();
}

void KQLoginViewController::setupUI() {
  auto root = NSViewController::view();
  root->setFrame(NSMakeRect(0, 0, kWidth, kHeight));
  setBl_backgroundColor(*root, hexStringToColor(kBackgroundColor));
  // The buttons send their actions to this controller, and the names given below must match those
  // tested in performAction.
  const auto target = std::static_pointer_cast<NSResponder>(shared_from_this());
  // Frames from the bottom: the join button's top lies kChoiceTop below the view's top.
  const double left = (kWidth - kChoiceWidth) / 2;
  // The y axis points up, so each lower button subtracts its gap and height from the one above.
  // The bottoms are kHeight - 130 for join, kHeight - 215 for account and kHeight - 265 for
  // registration.
  const double joinBottom = kHeight - kChoiceTop - kChoiceHeight;
  joinMeetingBtn = ChoiceButton("joinMeeting", "login_btn_code", NSMakeRect(left, joinBottom, kChoiceWidth, kChoiceHeight),
                                target, "joinMeetingBtnAction");
  root->addSubview(joinMeetingBtn);
  const double accountBottom = joinBottom - kChoiceGap - kChoiceHeight;
  accountLoginBtn = ChoiceButton("accountLogin", "login_btn_account",
                                 NSMakeRect(left, accountBottom, kChoiceWidth, kChoiceHeight), target,
                                 "accountLoginBtnAction");
  root->addSubview(accountLoginBtn);

  registerBtn = BLButton::make();
  registerBtn->setFrame(NSMakeRect((kWidth - kRegisterWidth) / 2, accountBottom - kRegisterGap - kRegisterHeight,
                                   kRegisterWidth, kRegisterHeight));
  registerBtn->setBordered(false);
  registerBtn->setFont(NSFont::systemFontOfSize(kRegisterFontSize));
  registerBtn->setTitle(NSString::from("applyTrial"), nullptr);
  registerBtn->setTextColor(hexStringToColor(kRegisterColor));
  registerBtn->titleLab()->setFont(NSFont::systemFontOfSize(kRegisterFontSize));
  registerBtn->addAction("registerBtnAction", target);
  // Without a registration page there is nothing to sign up with.
  registerBtn->setHidden(!RegisterMaker());
  root->addSubview(registerBtn);
}

void KQLoginViewController::setRegisterButtonHidden(bool hidden) {
  // Asking for the view loads it if needed, which runs setupUI and creates registerBtn. Without
  // this a call before the pane is shown would meet a null button.
  NSViewController::view();
  // A missing maker wins over the request: passing false does not show a button that would lead
  // nowhere.
  registerBtn->setHidden(hidden || !RegisterMaker());
}

void KQLoginViewController::loginTypeChange() {
  auto front = MeetingFrontService::instance();
  // The button shows only when the edition test and the public login type both hold; no front
  // service counts as not public.
  setRegisterButtonHidden(!(GlobalMethods::isEditionOne() && front && front->isPublicLoginType()));
}

void KQLoginViewController::present(std::shared_ptr<NSViewController> pane) {
  m_presented = pane;
  pushViewController(*this, pane);
  // This first page needs no way back, so the back button is shown once another pane lies on top.
  KQWndLoginCtrl::instance()->setIsHiddenBackButton(false);
}

void KQLoginViewController::joinMeetingBtnAction() { present(KQLoginJoinMeetingViewController::make()); }

void KQLoginViewController::accountLoginBtnAction() { present(KQAccountLoginViewController::make()); }

void KQLoginViewController::registerBtnAction() {
  // The hidden button is not the only way in, as performAction can be called with this name
  // directly, and calling an empty std::function would throw.
  if (!RegisterMaker()) return;
  std::weak_ptr<KQLoginViewController> weak = std::static_pointer_cast<KQLoginViewController>(shared_from_this());
  // The page keeps this callback for as long as it likes, so it holds the controller weakly; a
  // sign-up that ends after the controller is gone does nothing.
  auto page = RegisterMaker()([weak](const std::string& userName, const std::string& passWord) {
    if (auto me = weak.lock()) me->signedUp(userName, passWord);
  });
  // A maker may decline by returning null, and then the current pane stays.
  if (page) present(page);
}

void KQLoginViewController::signedUp(const std::string& userName, const std::string& passWord) {
  auto account = KQAccountLoginViewController::make();
  // The pane is pushed before the login starts, so that it is already in place while the login
  // runs.
  present(account);
  account->autoLoginWithUsername(userName, passWord);
}

bool KQLoginViewController::performAction(const std::string& action, const Id& sender) {
  if (action == "joinMeetingBtnAction") return joinMeetingBtnAction(), true;
  if (action == "accountLoginBtnAction") return accountLoginBtnAction(), true;
  if (action == "registerBtnAction") return registerBtnAction(), true;
  return KQXViewController::performAction(action, sender);
}
