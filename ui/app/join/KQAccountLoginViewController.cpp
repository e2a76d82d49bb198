/*
 * Runs the login pane with an account tab and a phone tab, and hands the filled fields to
 * KQWndLoginCtrl, which does the signing in. viewDidLoad builds both tabs at once, so later code
 * may touch the fields of either one. Text edits lead to updateLoginBtnState, which enables the
 * two login buttons and then picks the window's default button by the selected tab. Each
 * viewWillAppear reloads the remembered accounts into accountInfoObjList, from which the drop-down
 * and the password filling are served. Handlers given to fields, notifications, requests and
 * timers hold the pane weakly and do nothing once it is gone.
 */
#include "ui/app/join/KQAccountLoginViewController.h"

#include "platform/appkit/NSFont.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "ui/app/GlobalMethods.h"
#include "ui/app/front/LoginRecords.h"
#include "ui/app/front/MeetingFrontManager.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/app/front/PrivateServerLoginInfos.h"
#include "ui/app/join/JoinPaneForm.h"
#include "ui/app/login/KQWndLoginCtrl.h"
#include "ui/app/models/UserObjects.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/foundation/support/BLTools.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/KQCountdownManager.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/foundation/windows/ViewControllerAdditions.h"

namespace {

const double kPaneWidth = LoginPaneFrame().size.width;
const double kPaneHeight = LoginPaneFrame().size.height;
constexpr double kHeaderWidth = 262, kHeaderHeight = 40, kHeaderCentreFromTop = 39;
constexpr double kFieldWidth = 262, kFieldHeight = 44, kButtonHeight = 42;
// Distance from the pane's top to the tab view: 39 + 40 / 2 + 30 = 89.
const double kTabTop = kHeaderCentreFromTop + kHeaderHeight / 2 + 30;
constexpr double kTipsShownHeight = 15, kTipsHiddenHeight = 1;
constexpr const char* kSelectedColor = "3C98FE";
constexpr const char* kTabColor = "9A9DA2";

std::string Utf8(const std::shared_ptr<NSString>& text) { return text ? text->utf8() : std::string(); }

// `action` must be spelled exactly as performAction compares it, including the final colon of the
// tab actions.
std::shared_ptr<KQXImageButton> TabButton(const char* title, NSRect frame, const std::shared_ptr<NSResponder>& target,
                                          const char* action) {
  auto button = KQXImageButton::make(title, std::nullopt);
  button->setFrame(frame);
  button->setImageNameWithPress(std::string("home_tab1_line_sel"), std::string("home_tab1_line_sel"));
  button->setTextSelectedColor(hexStringToColor(kSelectedColor), hexStringToColor(kTabColor));
  button->setTextEnteredColor(hexStringToColor(kSelectedColor), hexStringToColor(kTabColor));
  button->setTarget(target);
  button->setAction(action);
  return button;
}

std::shared_ptr<KQXImageButton> LoginButton(NSRect frame, const std::shared_ptr<NSResponder>& target, const char* action) {
  auto button = KQXImageButton::make("loginWnd_btn_Login", std::string("login_button"));
  button->setFrame(frame);
  button->setImageNameWithPress(std::string("login_button_press"), std::string("login_button_hot"));
  button->setImageNameWithDisable(std::string("login_button_disable"));
  button->setTarget(target);
  button->setAction(action);
  return button;
}

// Keeps the button's two opposite flags in step; use it instead of setting either one alone.
void SetEnabled(KQXImageButton& button, bool enabled) {
  button.setEnabled(enabled);
  button.setDisable(!enabled);
}

}  // namespace

KQAccountLoginViewController::~KQAccountLoginViewController() {
  // The notifications are registered under m_observer, not under the pane, so that same object
  // must be passed to remove both.
  NSNotificationCenter::defaultCenter().removeObserver(m_observer.get());
}

// Works only once a shared_ptr owns the pane, so it can't be called from the constructor or the
// destructor.
std::shared_ptr<KQAccountLoginViewController> KQAccountLoginViewController::self() {
  return std::static_pointer_cast<KQAccountLoginViewController>(shared_from_this());
}

void KQAccountLoginViewController::loadView() {
  KQXViewController::loadView();
  view()->setFrame(LoginPaneFrame());
}

void KQAccountLoginViewController::viewDidLoad() {
  KQXViewController::viewDidLoad();
  // Must come first: updateLoginBtnState and both notification handlers dereference widgets that
  // setupUI creates.
  setupUI();
  updateLoginBtnState();
  std::weak_ptr<KQAccountLoginViewController> weak = self();
  auto& centre = NSNotificationCenter::defaultCenter();
  centre.addObserver(
      m_observer,
      [weak](NSObject&, const NSNotification&) {
        if (auto me = weak.lock()) me->loginTypeChange();
      },
      kNotificationLoginTypeChange, nullptr);
  centre.addObserver(
      m_observer,
      [weak](NSObject&, const NSNotification&) {
        if (auto me = weak.lock()) me->onBackBtnClicked();
      },
      KQWndLoginCtrl::kNotificationLoginBackBtn, nullptr);
}

// The header is 40 high with its centre 39 below the pane's top, so its bottom lies at height -
// 59. The tab view fills the pane from the bottom up to 89 below the top, and the two views don't
// overlap.
void KQAccountLoginViewController::setupUI() {
  backBtn()->setHidden(true);
  auto root = view();
  setBl_backgroundColor(*root, hexStringToColor(kPaneColor));
  const auto target = std::static_pointer_cast<NSResponder>(shared_from_this());

  const double headerLeft = (kPaneWidth - kHeaderWidth) / 2;
  const double headerBottom = kPaneHeight - kHeaderCentreFromTop - kHeaderHeight / 2;
  auto header = NSView::make(NSMakeRect(headerLeft, headerBottom, kHeaderWidth, kHeaderHeight));
  root->addSubview(header);
  accountBtn = TabButton("accountLogin", NSMakeRect(0, 0, 60, kHeaderHeight), target, "accountBtnAction:");
  // Marked directly because selectTab would need phoneBtn and tabView, which don't exist yet. One
  // tab button has to be selected from the start, since setWindowDefaultButton decides by it.
  accountBtn->setSelected(true);
  header->addSubview(accountBtn);
  phoneBtn = TabButton("verificationCodeLogin", NSMakeRect(90, 0, 120, kHeaderHeight), target, "phoneBtnAction:");
  header->addSubview(phoneBtn);

  // Any one of the three conditions turns the phone tab off: the second edition, a server support
  // type of 1, or a login type that isn't public. The phone view is still built below, so its
  // fields are never null afterwards.
  const bool disabled = GlobalMethods::isEditionTwo() || MeetingFrontService::instance()->getServerSupportType() == 1 ||
                        !MeetingFrontService::instance()->isPublicLoginType();
  phoneBtn->setEnabled(!disabled);
  phoneBtn->setHidden(disabled);

  tabView = NSTabView::make(NSMakeRect(0, 0, kPaneWidth, kPaneHeight - kTabTop));
  tabView->setTabViewType(NSTabViewType::kNoTabsNoBorder);
  tabView->setTabViewBorderType(NSTabViewBorderType::kNone);
  setBl_backgroundColor(*tabView, hexStringToColor(kPaneColor));
  auto accountItem = NSTabViewItem::initWithIdentifier("account");
  accountItem->view = makeAccountLoginView();
  auto phoneItem = NSTabViewItem::initWithIdentifier("phone");
  phoneItem->view = makePhoneLoginView();
  tabView->addTabViewItem(accountItem);
  tabView->addTabViewItem(phoneItem);
  root->addSubview(tabView);
}

// Reads the bounds of tabView, so setupUI has to create that before either tab is made. The
// callers lower `top` as they place each row.
KQAccountLoginViewController::TabStart KQAccountLoginViewController::startTab() {
  const NSRect frame = tabView->bounds();
  TabStart start;
  start.tab = NSView::make(frame);
  start.target = std::static_pointer_cast<NSResponder>(shared_from_this());
  start.left = (frame.size.width - kFieldWidth) / 2;
  start.top = frame.size.height;
  start.weak = self();
  // The pane owns the fields and the fields own this handler; a strong reference here would form a
  // cycle and the pane would never be destroyed.
  start.changed = [weak = start.weak](const std::string&) {
    if (auto me = weak.lock()) me->updateLoginBtnState();
  };
  return start;
}

// Rows go down from the tab's top T: the account field ends at T - 44, the password at T - 98, the
// remember box at T - 136 and the button at T - 198.
std::shared_ptr<NSView> KQAccountLoginViewController::makeAccountLoginView() {
  TabStart start = startTab();

  // This field has its own handler instead of `start.changed`, because a new name also has to
  // replace the password and the remember box.
  accountTextField = KQXTextField::initCustomComboBox("login_input_account", "PleaseEnterYourUsername",
                                                      [weak = start.weak](const std::string& text) {
                                                        if (auto me = weak.lock()) me->onAccountTextChanged(text);
                                                      });
  accountTextField->setTextFieldMaxLength(kUserNameMax);
  accountTextField->setFrame(NSMakeRect(start.left, start.top - kFieldHeight, kFieldWidth, kFieldHeight));
  // Deletes from the stored accounts only; accountInfoObjList keeps its entry until the next
  // viewWillAppear reads the store again.
  accountTextField->deleteRecordHandler = [](const std::shared_ptr<TagJoinMeetingRecordObj>& record) {
    if (record) PrivateServerLoginInfos::sharedInstance().deleteAccountWithUserName(record->joinValue->utf8());
  };
  accountTextField->deleteAllRecordHandler = [] { PrivateServerLoginInfos::sharedInstance().deleteAllAccount(); };
  start.tab->addSubview(accountTextField);
  start.top -= kFieldHeight + 10;

  passwordTextField = KQXTextField::initSecureTextFile("login_input_psw", "Password", start.changed);
  passwordTextField->setFrame(NSMakeRect(start.left, start.top - kFieldHeight, kFieldWidth, kFieldHeight));
  start.tab->addSubview(passwordTextField);
  start.top -= kFieldHeight + 20;

  savePasswordBtn = NSButton::make(NSMakeRect(start.left, start.top - 18, 200, 18));
  savePasswordBtn->setButtonType(NSButtonType::kSwitch);
  auto login = KQWndLoginCtrl::instance();
  // Has to stay ahead of the next line, which dereferences loginParam.
  login->window();  // the login parameters, on first use
  savePasswordBtn->setState(login->loginParam->bSaveUserPassword ? NSControlStateValueOn : NSControlStateValueOff);
  savePasswordBtn->setTitle(JoinText("loginWnd_btn_RememberPsd"));
  start.tab->addSubview(savePasswordBtn);
  start.top -= 18 + 20;

  accountLoginBtn = LoginButton(NSMakeRect(start.left, start.top - kButtonHeight, kFieldWidth, kButtonHeight),
                                start.target, "accountLoginBtnAction");
  SetEnabled(*accountLoginBtn, false);
  start.tab->addSubview(accountLoginBtn);
  InputOf(*accountTextField)->setNextKeyView(InputOf(*passwordTextField));
  InputOf(*passwordTextField)->setNextKeyView(InputOf(*accountTextField));
  return start.tab;
}

// Rows go down from the tab's top T: the phone field ends at T - 44, the code field at T - 113 and
// the button at T - 175. The result line sits between the two fields, in space that is reserved
// even while it is hidden.
std::shared_ptr<NSView> KQAccountLoginViewController::makePhoneLoginView() {
  TabStart start = startTab();

  phoneTextField = KQXTextField::initTextFile("login_input_phone", "PleaseEnterPhoneNumber", start.changed);
  phoneTextField->setFrame(NSMakeRect(start.left, start.top - kFieldHeight, kFieldWidth, kFieldHeight));
  // Narrows the input so that the typed number stays clear of the get-code button, which lies over
  // the right part of the same field.
  phoneTextField->setTextFieldWidth(120);
  start.tab->addSubview(phoneTextField);

  getCodeBtn = BLButton::make();
  // Starts at left + 262 - 10 - 80 = left + 172, 10 short of the field's right edge, and is
  // centred on the field's height.
  getCodeBtn->setFrame(NSMakeRect(start.left + kFieldWidth - 10 - 80, start.top - kFieldHeight / 2 - 35.0 / 2, 80, 35));
  getCodeBtn->setBordered(false);
  // Its titles are made here (a key's text, or the count), not bound to a key.
  getCodeBtn->setChangeLanguage(false);
  getCodeBtn->setFont(NSFont::systemFontOfSize(14));
  getCodeBtn->setEnableColor(hexStringToColor("1989E8"));
  getCodeBtn->setDisableColor(hexStringToColor("A6A6AD"));
  getCodeBtn->setTitle(NSString::from(JoinText("GetVerificationCode")), nullptr);
  getCodeBtn->setTarget(start.target);
  getCodeBtn->setAction("getCodeBtnAction");
  start.tab->addSubview(getCodeBtn);
  start.top -= kFieldHeight + 3;

  // Hidden, the line is 1 high with its top at T - 47. The full 15 plus a gap of 7 is taken from
  // the column below, so showing the line doesn't move the code field.
  codeTipsLab = BLLabel::make(NSMakeRect(start.left, start.top - kTipsHiddenHeight, kFieldWidth, kTipsHiddenHeight));
  codeTipsLab->setFont(NSFont::systemFontOfSize(12));
  codeTipsLab->setAlignment(NSTextAlignment::kLeft);
  codeTipsLab->setTextColor(hexStringToColor("21B064"));
  codeTipsLab->setStringValue(JoinText("FailedSend"));
  codeTipsLab->setHidden(true);
  start.tab->addSubview(codeTipsLab);
  start.top -= kTipsShownHeight + 7;

  codeTextField = KQXTextField::initTextFile("login_input_psw", "PleaseEnterVerificationCode", start.changed);
  codeTextField->setTextFieldMaxLength(kCodeMax);
  codeTextField->setFrame(NSMakeRect(start.left, start.top - kFieldHeight, kFieldWidth, kFieldHeight));
  start.tab->addSubview(codeTextField);
  start.top -= kFieldHeight + 20;

  phoneLoginBtn = LoginButton(NSMakeRect(start.left, start.top - kButtonHeight, kFieldWidth, kButtonHeight),
                              start.target, "phoneLoginBtnAction");
  SetEnabled(*phoneLoginBtn, false);
  start.tab->addSubview(phoneLoginBtn);
  InputOf(*phoneTextField)->setNextKeyView(InputOf(*codeTextField));
  InputOf(*codeTextField)->setNextKeyView(InputOf(*phoneTextField));

  // The countdown outlives the pane: a running one now ticks into this pane.
  const bool running = KQCountdownManager::sharedSingleton()->continueCountdownWithKey(
      kCountdownKey, [weak = start.weak](int64_t remaining) {
        if (auto me = weak.lock()) me->onTick(remaining);
      });
  getCodeBtn->setBl_enable(!running);
  return start.tab;
}

// Can run before the widgets exist, hence the null checks. A disabled get-code button is showing
// the count and is left alone; the next tick builds its title in the new language.
void KQAccountLoginViewController::languageChanged() {
  KQXViewController::languageChanged();
  if (savePasswordBtn) savePasswordBtn->setTitle(JoinText("loginWnd_btn_RememberPsd"));
  if (getCodeBtn && getCodeBtn->bl_enable()) getCodeBtn->setTitle(NSString::from(JoinText("GetVerificationCode")), nullptr);
}

// Each branch runs its handler and then yields true through the comma operator. Names not listed
// go to the base class, so a new button needs a line here as well as its setAction.
bool KQAccountLoginViewController::performAction(const std::string& action, const Id& sender) {
  if (action == "accountBtnAction:") return accountBtnAction(sender), true;
  if (action == "phoneBtnAction:") return phoneBtnAction(sender), true;
  if (action == "accountLoginBtnAction") return accountLoginBtnAction(), true;
  if (action == "phoneLoginBtnAction") return phoneLoginBtnAction(), true;
  if (action == "getCodeBtnAction") return getCodeBtnAction(), true;
  return KQXViewController::performAction(action, sender);
}

// Needs getCodeBtn, so call it only after the view has loaded.
std::string KQAccountLoginViewController::getCodeTitle() const { return getCodeBtn->titleLab()->text(); }

// Receives the seconds left: at 59 the title is the "Reacquire" text followed by "(59)". At zero
// or below, the count is replaced by the normal title and the button can be pressed again.
void KQAccountLoginViewController::onTick(int64_t remaining) {
  getCodeBtn->setTitle(NSString::from(JoinText("Reacquire") + "(" + std::to_string(remaining) + ")"), nullptr);
  if (remaining > 0) return;
  getCodeBtn->setBl_enable(true);
  getCodeBtn->setTitle(NSString::from(JoinText("GetVerificationCode")), nullptr);
}

void KQAccountLoginViewController::onAccountTextChanged(const std::string& text) {
  // Writes only when the field differs, so a callback caused by the write finds equal text and
  // doesn't write again.
  if (accountTextField->value() != text) accountTextField->setValue(text);
  auto account = getAccountInfoWithUserName(text);
  // An unknown name gives an empty password, which clears the field. With only "anna" remembered,
  // deleting the last letter empties the password and unticks the box; typing it again brings both
  // back. A remembered account without a password unticks the box too.
  const std::string password = account ? Utf8(account->password) : std::string();
  passwordTextField->setValue(password);
  savePasswordBtn->setState(password.empty() ? NSControlStateValueOff : NSControlStateValueOn);
  updateLoginBtnState();
}

bool KQAccountLoginViewController::phoneTabDisabled() const {
  return GlobalMethods::isEditionTwo() || !MeetingFrontService::instance()->isPublicLoginType();
}

void KQAccountLoginViewController::loginTypeChange() {
  const bool disabled = phoneTabDisabled();
  phoneBtn->setEnabled(!disabled);
  // Leaves the phone tab if it was showing; when the account tab is already selected this does
  // nothing.
  if (disabled) accountBtnAction(nullptr);
}

// Observers of the pop notification run before the pane is popped. The caller in viewDidLoad holds
// a strong pointer during this call, so the pane survives popping itself.
void KQAccountLoginViewController::onBackBtnClicked() {
  NSNotificationCenter::defaultCenter().postNotification(KQWndLoginCtrl::kNotificationLoginPop);
  popViewController(*this);
}

void KQAccountLoginViewController::selectTab(bool account) {
  auto& pressed = account ? accountBtn : phoneBtn;
  // Selecting the current tab again changes nothing, not even the default button, so callers may
  // ask without checking first.
  if (pressed->isSelected()) return;
  pressed->setSelected(true);
  (account ? phoneBtn : accountBtn)->setSelected(false);
  tabView->selectTabViewItemWithIdentifier(account ? "account" : "phone");
  // Return must press the login button of the tab now shown, so this has to follow the change of
  // selection that it reads.
  setWindowDefaultButton();
}

void KQAccountLoginViewController::accountBtnAction(const Id&) { selectTab(true); }
void KQAccountLoginViewController::phoneBtnAction(const Id&) { selectTab(false); }

// The list is loaded first because the data source, the last login and the records are all taken
// from it. Phone number and code are emptied on each appearance, and the pane comes back on its
// account tab.
void KQAccountLoginViewController::viewWillAppear() {
  KQXViewController::viewWillAppear();
  initAccountInfo();
  accountTextField->setComboBoxWithDataSource(accountDataSource());
  setLastLoginParam();
  phoneTextField->setValue("");
  codeTextField->setValue("");
  updateLoginBtnState();
  accountBtnAction(nullptr);
  // The drop-down's records are made anew from the names, in the list's order, so the first record
  // is the same account that setLastLoginParam has just filled in.
  auto records = std::make_shared<std::vector<std::shared_ptr<TagJoinMeetingRecordObj>>>();
  for (const auto& account : accountInfoObjList) {
    auto record = TagJoinMeetingRecordObj::make();
    record->joinValue = NSMutableString::make(Utf8(account->userName));
    records->push_back(record);
  }
  accountTextField->setRecordList(records);
  if (!records->empty()) accountTextField->setValue(records->front()->joinValue->utf8());
}

void KQAccountLoginViewController::viewWillDisappear() {
  KQXViewController::viewWillDisappear();
  // Closes the drop-down along with the pane that it belongs to.
  accountTextField->dismissDropDownView();
}

// Walks the store backwards, so the entry stored last becomes the front of the list. Entries that
// can't be unarchived are skipped, which keeps null pointers out and lets the other methods
// dereference each item.
void KQAccountLoginViewController::initAccountInfo() {
  accountInfoObjList.clear();
  const auto& stored = PrivateServerLoginInfos::sharedInstance().accountInfos()->items();
  for (auto it = stored.rbegin(); it != stored.rend(); ++it)
    if (auto account = PrivateServerLoginInfos::unarchiveAccount(*it)) accountInfoObjList.push_back(account);
}

std::vector<std::string> KQAccountLoginViewController::accountDataSource() const {
  std::vector<std::string> names;
  for (const auto& account : accountInfoObjList) names.push_back(Utf8(account->userName));
  return names;
}

// Compares the whole name, case included. If a name occurred twice, the entry stored later would
// win, since the list starts with the newest. Returns null when there is no match.
std::shared_ptr<AccountInfoObj> KQAccountLoginViewController::getAccountInfoWithUserName(
    const std::string& userName) const {
  for (const auto& account : accountInfoObjList)
    if (Utf8(account->userName) == userName) return account;
  return nullptr;
}

void KQAccountLoginViewController::setLastLoginParam() {
  if (!accountInfoObjList.empty()) {
    accountTextField->setValue(Utf8(accountInfoObjList.front()->userName));
    // Set after the name, because the name's handler also writes this field. With no remembered
    // account both fields keep what they hold.
    passwordTextField->setValue(Utf8(accountInfoObjList.front()->password));
  }
  updateLoginBtnState();
}

void KQAccountLoginViewController::accountLoginBtnAction() {
  // Cleared by both login actions before the login window is called.
  MeetingFrontService::instance()->useCodeJoinMeeting = false;
  KQWndLoginCtrl::instance()->accountLoginWithAccount(accountTextField->value(), passwordTextField->value(),
                                                      savePasswordBtn->state() == NSControlStateValueOn);
}

void KQAccountLoginViewController::phoneLoginBtnAction() {
  MeetingFrontService::instance()->useCodeJoinMeeting = false;
  // Taking the focus away ends the editing of a field, so this comes before the two values are
  // read.
  if (auto window = view()->window()) window->makeFirstResponder(nullptr);
  KQWndLoginCtrl::instance()->phoneLoginWithPhone(phoneTextField->value(), codeTextField->value());
}

// Goes through the same path as a click, so the remember box is passed on as it stands. Needs
// loaded fields, and sets the password last because the name's handler can overwrite it.
void KQAccountLoginViewController::autoLoginWithUsername(const std::string& userName, const std::string& password) {
  accountTextField->setValue(userName);
  passwordTextField->setValue(password);
  accountLoginBtnAction();
}

// Three steps, each started only by the success of the one before: the local format check, the
// server's check of the number, and the request for the code. A failure of the first shows a
// window message; failures of the other two show in the result line.
void KQAccountLoginViewController::getCodeBtnAction() {
  const std::string phone = phoneTextField->value();
  if (!BLTools::validateMobilePhoneNum(phone)) {
    auto login = KQWndLoginCtrl::instance();
    login->showMsg(JoinText("me_errMobile"), login->window());
    return;
  }
  std::weak_ptr<KQAccountLoginViewController> weak = self();
  // `phone` is captured by value, so the code goes to the number that was checked even if the
  // field is edited in the meantime.
  MeetingFrontManager::instance()->checkMobileAvailable(
      phone, [weak, phone](NSInteger, const std::shared_ptr<TagMobileAvailableObj>& reply) {
        auto me = weak.lock();
        if (!me) return;
        // Code 1 is the only success. A missing reply counts as a failure with an empty message,
        // and is tested first because the other tests dereference it.
        if (!reply || reply->rep->nCode != 1) {
          me->updateCodeTips(NSString::from(reply ? reply->rep->strMessage->utf8() : ""), false);
          return;
        }
        MeetingFrontManager::instance()->queryMobileCode(
            phone, [weak](NSInteger, const std::shared_ptr<TagRespondInfoObj>& sent) {
              auto again = weak.lock();
              if (!again) return;
              if (!sent || sent->nCode != 1) {
                again->updateCodeTips(NSString::from(sent ? sent->strMessage->utf8() : ""), false);
                return;
              }
              again->updateCodeTips(NSString::from("SentSuccessfully"), true);
              // Runs under the key that makePhoneLoginView attaches to, which is how a pane opened
              // later finds this countdown. onTick turns the button on again at the end.
              KQCountdownManager::sharedSingleton()->startCountdownWithSeconds(
                  kCountdownSeconds, kCountdownKey, [weak](int64_t remaining) {
                    if (auto pane = weak.lock()) pane->onTick(remaining);
                  });
              again->getCodeBtn->setBl_enable(false);
            });
      });
}

void KQAccountLoginViewController::updateCodeTips(const std::shared_ptr<NSString>& text, bool success) {
  NSRect frame = codeTipsLab->frame();
  // The top edge is the fixed point: y grows upwards, so a height change from 1 to 15 has to lower
  // the origin by 14. Hiding reverses this, and repeated calls don't make the line drift.
  const double top = frame.origin.y + frame.size.height;
  if (!text) {
    codeTipsLab->setHidden(true);
    codeTipsLab->setFrame(NSMakeRect(frame.origin.x, top - kTipsHiddenHeight, frame.size.width, kTipsHiddenHeight));
    return;
  }
  codeTipsLab->setTextColor(hexStringToColor(success ? "21B064" : "D94141"));
  // A key shows its text; the server's own message shows as it came.
  codeTipsLab->setStringValue(JoinText(text->utf8()));
  codeTipsLab->setHidden(false);
  codeTipsLab->setFrame(NSMakeRect(frame.origin.x, top - kTipsShownHeight, frame.size.width, kTipsShownHeight));
  std::weak_ptr<KQAccountLoginViewController> weak = self();
  // Calls this method again with a null text, which takes the early return above and so starts no
  // further timer.
  NSRunLoop::postAfter(kTipsShownMs, [weak] {
    if (auto me = weak.lock()) me->updateCodeTips(nullptr, false);
  });
}

// Touches the widgets of both tabs, so it may run only once both are built. It tests for empty
// text alone; the format of a phone number is checked in getCodeBtnAction.
void KQAccountLoginViewController::updateLoginBtnState() {
  SetEnabled(*accountLoginBtn, !accountTextField->value().empty() && !passwordTextField->value().empty());
  SetEnabled(*phoneLoginBtn, !phoneTextField->value().empty() && !codeTextField->value().empty());
  setWindowDefaultButton();
}

void KQAccountLoginViewController::setWindowDefaultButton() {
  auto login = KQWndLoginCtrl::instance();
  // Asks whether the window is loaded before fetching it, so that this call never causes the
  // loading itself. Until then there is nothing to set.
  auto window = login->isWindowLoaded() ? login->window() : nullptr;
  if (!window) return;
  const auto& shown = accountBtn->isSelected() ? accountLoginBtn : phoneLoginBtn;
  // A disabled login button is not made the default: null is set instead, and Return then presses
  // nothing.
  window->setDefaultButton(shown->isEnabled() ? NSButtonRef(shown) : nullptr);
}
