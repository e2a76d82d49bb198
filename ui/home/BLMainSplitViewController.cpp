/*
 * Builds the main window's title bar and tab pages, then reacts to presence and network events
 * until the user goes back to login. Tab buttons carry action names that performAction turns into
 * methods, which meet in SelectTab. The presence and reachability subscriptions lead to the on...
 * handlers, which share the manager's step, m_reconnectNumber and the held alerts to decide
 * whether to ask, tell or stay quiet. viewWillAppear moves the step to home, without which most of
 * these handlers return early. back2Login ends that state, and its order of steps matters.
 */
#include "ui/home/BLMainSplitViewController.h"

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSLayoutConstraint.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSValue.h"
#include "ui/app/cache/KQDBManager.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/app/data/BLNetDataRequest.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/app/login/KQWndLoginCtrl.h"
#include "ui/app/menu/KQMainMenuController.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/app/net/BLNetManager.h"
#include "ui/bridges/adaptors/PaasOnlineManager.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/strings/TextFormat.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/DiagnosticsServices.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/KQObjectAdditions.h"
#include "ui/foundation/support/KQTools.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/BLMenu.h"
#include "ui/foundation/windows/NSAlertAdditions.h"
#include "ui/foundation/windows/ViewControllerAdditions.h"
#include "ui/foundation/windows/WindowAdditions.h"
#include "ui/home/KQHomeSplitViewController.h"
#include "ui/home/KQHomeViewController.h"
#include "ui/home/ViewControllerManager.h"
#include "ui/home/calls/KQCallViewManager.h"
#include "ui/home/contacts/KQContactSplitViewController.h"
#include "ui/home/files/KQFileSplitViewContoller.h"
#include "ui/home/me/BLMeViewController.h"

const char kHomeViewControllerIdentifier[] = "kHomeViewControllerIdentifier";
const char kContactViewControllerIdentifier[] = "kContactViewControllerIdentifier";
const char kFileViewControllerIdentifier[] = "kFileViewControllerIdentifier";

namespace {

// Events for this tunnel are dropped by the ready, success and failed handlers, so they change
// neither the head button nor the reconnect count.
constexpr int64_t kTunnelGateway = 2;
// The one offline reason that onOffline acts on; the others leave the window as it is.
constexpr int64_t kOfflineKicked = 50002;
// A failure with this code raises no notice and leaves m_reconnectNumber untouched.
constexpr int64_t kReconnectGaveUp = 50010;

// Falls back to the key itself when no text is found, so a caller has something to show or
// compare.
std::string Text(const std::string& key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

// Anything that is not an NSNumber, null included, becomes 0. For onOffline that means no event,
// but for the reconnect handlers 0 is a tunnel other than kTunnelGateway, so they go on.
int64_t Number(const Id& value) {
  auto number = std::dynamic_pointer_cast<NSNumber>(value);
  return number ? number->integerValue() : 0;
}

// Without a front service the login counts as not public, which gives the window its file tab.
bool IsPublicLogin() {
  auto front = MeetingFrontService::instance();
  return front && front->isPublicLoginType();
}

std::string MyDisplayName() { return KQDataManager::shared().displayName(); }

}  // namespace

std::shared_ptr<BLMainSplitViewController> BLMainSplitViewController::makeInWindow() {
  auto split = BLSplitViewController::create<BLMainSplitViewController>();
  bl_attachNewWindow(split, {});
  return split;
}

// Takes away the observers added in setupNotifi and setupKVO. Their blocks hold only weak
// references, so they do not keep the controller alive until this point.
BLMainSplitViewController::~BLMainSplitViewController() {
  NSNotificationCenter::defaultCenter().removeObserver(this);
}

// Compares with the controller the manager holds now, so once back2Login has called
// setMainSplit(nullptr) a late event finds this one already outdated, even while something still
// keeps it alive.
bool BLMainSplitViewController::isWillDealloc() const {
  if (ViewControllerManager::sharedInstance().liveMainSplit().get() != this) return true;
  return isDisposable(*this) || isLogout();
}

// The contact request goes out before the base class loads the view, and the presence streams are
// joined only afterwards, so the handlers are not subscribed before the base's loading has run.
void BLMainSplitViewController::viewDidLoad() {
  setupData();
  BLSplitViewController::viewDidLoad();
  bindViewModel();
}

void BLMainSplitViewController::setupData() {
  BLNetDataRequest::shared();
  BLNetDataRequest::loadAllContactsWithAttributeMaker(nullptr, nullptr, nullptr);
}

// The key goes to the button as it is, not as looked-up text. The action is a name that
// performAction must know, otherwise the click is passed on to the base class.
std::shared_ptr<BLButton> BLMainSplitViewController::MakeTabButton(const char* key, const char* image,
                                                                   const char* selectedImage,
                                                                   const std::string& action) {
  auto button = BLButton::make();
  button->setTitle(NSString::from(key), NSImage::imageNamed(image), BLButtonTypeImageTop, Self(), action);
  button->setSelectedImage(NSImage::imageNamed(selectedImage));
  button->setDefSelBkdgColor(true);
  button->setTextColor(kq_rgbByHexString("9DADC5"));
  button->setSelectedTextColor(kq_rgbByHexString("3c98fe"));
  return button;
}

void BLMainSplitViewController::setupUI() {
  BLSplitViewController::setupUI();
  auto window = bl_window(*this);
  if (window) window->setTitleBarViewHeight(kTitleBarHeight);
  std::shared_ptr<NSView> bar = window ? std::static_pointer_cast<NSView>(window->customTitleBar()) : nullptr;
  // With no window, or a window without a custom title bar, the buttons go straight into the
  // controller's own view.
  if (!bar) bar = view();
  const bool online = KQTools::isSupportOnline();
  const bool publicLogin = IsPublicLogin();

  m_logo = BLButton::make();
  m_logo->setTitle(NSString::from(""), NSImage::imageNamed("main_logo"), 20, nullptr, "");
  m_logo->setTextColor(kq_rgbByHexString("F1F7FF"));
  m_logo->setEnabled(false);
  bar->addSubview(m_logo);
  ConstraintMaker::make(m_logo, [&](ConstraintMaker& make) {
    make.left().equalTo(bar).offset(90);
    make.centerY().equalTo(bar);
    // The low priority lets the logo's width give way when other constraints need the room.
    make.width().equalToConstant(130).priority(250);
    make.height().equalToConstant(50);
  });

  // Each placed button becomes the left neighbour of the next, so a button left out leaves no
  // hole. With a bar 60 high each button is 60 + 30 = 90 wide: the logo spans 90 to 220, home 240
  // to 330, contacts 330 to 420 and file 420 to 510. Without contacts, file starts at 330.
  std::shared_ptr<NSView> previous = m_logo;
  double gap = 20;
  auto place = [&](const std::shared_ptr<BLButton>& button) {
    bar->addSubview(button);
    ConstraintMaker::make(button, [&](ConstraintMaker& make) {
      make.left().equalTo(previous, NSLayoutAttribute::kRight).offset(gap);
      make.top().equalTo(bar);
      make.height().equalTo(bar);
      make.width().equalTo(bar, NSLayoutAttribute::kHeight).offset(30);
    });
    previous = button;
    // Only the first button keeps the distance of 20 from the logo; the later ones touch each
    // other.
    gap = 0;
  };
  m_homeBtn = MakeTabButton("mainmenu_MenuItem_Meeting", "main_tab_meeting", "main_tab_meeting_sel", "homeBtnAction");
  place(m_homeBtn);
  if (online) {
    m_contactsBtn = MakeTabButton("main_contacts", "main_tab_contact", "main_tab_contact_sel", "contactsBtnAction");
    place(m_contactsBtn);
  }
  // Must agree with the test in setupTabView, which makes the file page under the same condition;
  // a button without its page would select an identifier the tab view does not have.
  if (!publicLogin) {
    m_fileButton = MakeTabButton("main_file", "tab_file", "tab_file_press", "onFileButtonClicked");
    place(m_fileButton);
  }

  m_myHeadBtn = BLButton::make();
  m_myHeadBtn->setChangeLanguage(false);
  // The title is finished text here, a user's name or the looked-up "main_me", not a key as on the
  // tab buttons.
  m_myHeadBtn->setTitle(NSString::from(online ? MyDisplayName() : Text("main_me")),
                        NSImage::imageNamed(online ? "main_user_online" : "main_me"), 0, Self(),
                        "myHeadBtnAction");
  // The selected state of this button stands for being offline; SetOfflineLook switches it.
  m_myHeadBtn->setSelectedImage(NSImage::imageNamed("main_user_offline"));
  m_myHeadBtn->setTextColor(NSColor::whiteColor());
  m_myHeadBtn->setSelectedTextColor(NSColor::whiteColor());
  bar->addSubview(m_myHeadBtn);
  ConstraintMaker::make(m_myHeadBtn, [&](ConstraintMaker& make) {
    make.top().equalTo(bar);
    make.right().equalTo(bar).offset(-10);
    make.height().equalTo(bar);
    make.width().equalToConstant(130);
  });
  // Laid out here with no layout type of the button's own, which would put it back at
  // every drawing: a long own name is cut short inside the 130-wide button.
  auto head = m_myHeadBtn;
  auto headTitle = m_myHeadBtn->titleLab();
  ConstraintMaker::remake(headTitle, [&](ConstraintMaker& make) {
    make.centerY().equalTo(head);
    make.centerX().equalTo(head).offset(10);
    make.width().lessThanOrEqualToConstant(60);
    make.height().greaterThanOrEqualToConstant(1);
  });
  // An icon without an image gets size zero, so the constraints below still have numbers to work
  // with.
  const NSSize headImage = m_myHeadBtn->icoView()->image() ? m_myHeadBtn->icoView()->image()->size() : NSSize{};
  ConstraintMaker::remake(m_myHeadBtn->icoView(), [&](ConstraintMaker& make) {
    make.centerY().equalTo(head);
    make.right().equalTo(headTitle, NSLayoutAttribute::kLeft).offset(-m_myHeadBtn->interval());
    make.width().equalToConstant(headImage.width);
    make.height().equalToConstant(headImage.height);
  });
  if (publicLogin) m_meMenuKeys = {"me_info", "me_logout", "About"};
  else m_meMenuKeys = {"me_info", "me_logout", "UploadLog", "About"};
  // "me_info" stands first in both lists, so removing the first entry is enough. A public login
  // without online support is left with "me_logout" and "About". A new first entry would break
  // this.
  if (!online) m_meMenuKeys.erase(m_meMenuKeys.begin());
  // The menu belongs to a button that this controller owns, so a strong reference in the block
  // would form a cycle and keep both alive.
  std::weak_ptr<BLMainSplitViewController> weak = Self();
  m_myHeadBtn->leftTapMenu()->setItmes(m_meMenuKeys, [weak](long, const std::shared_ptr<NSMenuItem>&,
                                                            const std::string& title) {
    if (auto self = weak.lock()) self->chooseMeMenuItem(title);
  });

  // Runs before the tab view exists, so SelectTab only marks the home button and records tab 0.
  // The home page is the first item added in setupTabView.
  homeBtnAction();
  setupTabView();
}

void BLMainSplitViewController::setupTabView() {
  m_tabView = NSTabView::make(view()->bounds());
  m_tabView->setTabViewType(NSTabViewType::kNoTabsNoBorder);
  m_tabView->setTabViewBorderType(NSTabViewBorderType::kNone);
  m_homePage = BLSplitViewController::create<KQHomeSplitViewController>();
  // The contact page is made even when online support is missing and its button is not; only the
  // file page depends on the login type.
  std::vector<std::pair<const char*, std::shared_ptr<BLSplitViewController>>> pages = {
      {kHomeViewControllerIdentifier, m_homePage},
      {kContactViewControllerIdentifier, m_contactsPage = BLSplitViewController::create<KQContactSplitViewController>()}};
  if (!IsPublicLogin()) {
    m_filePage = BLSplitViewController::create<KQFileSplitViewContoller>();
    pages.emplace_back(kFileViewControllerIdentifier, m_filePage);
  }
  for (const auto& [identifier, page] : pages) {
    auto item = NSTabViewItem::initWithIdentifier(identifier);
    item->view = page->view();
    m_tabView->addTabViewItem(item);
    // The tab items are given just the pages' views, so the controllers themselves are kept here.
    m_pages.push_back(page);
  }
  auto root = view();
  root->addSubview(m_tabView);
  m_tabView->setTranslatesAutoresizingMaskIntoConstraints(false);
  ConstraintMaker::make(m_tabView, [&](ConstraintMaker& make) {
    make.left().equalTo(root);
    make.right().equalTo(root);
    make.top().equalTo(root);
    make.bottom().equalTo(root);
  });
}

// The old button is cleared before the new one is toggled, and this order makes a second click on
// the same tab work: selected goes to false, then back to true. Toggling first would leave the
// current tab unmarked. A null button is allowed and leaves no tab marked.
void BLMainSplitViewController::SelectTab(const char* identifier, int32_t tab, const std::shared_ptr<BLButton>& button) {
  if (m_tabView) m_tabView->selectTabViewItemWithIdentifier(identifier);
  m_selectedTab = tab;
  if (m_lastTabBtn) m_lastTabBtn->setBl_selected(false);
  if (button) button->setBl_selected(!button->isSelected());
  m_lastTabBtn = button;
}

void BLMainSplitViewController::homeBtnAction() { SelectTab(kHomeViewControllerIdentifier, 0, m_homeBtn); }
// A click on the tab already shown runs the page's viewWillAppear again, so it also works as a
// reload.
void BLMainSplitViewController::contactsBtnAction() {
  SelectTab(kContactViewControllerIdentifier, 2, m_contactsBtn);
  // The tab's page appears: its column loads.
  if (m_contactsPage) m_contactsPage->viewWillAppear();
}
void BLMainSplitViewController::onFileButtonClicked() {
  SelectTab(kFileViewControllerIdentifier, 3, m_fileButton);
  // The tab's page appears: its list reloads.
  if (m_filePage) m_filePage->viewWillAppear();
}

void BLMainSplitViewController::onUploadLogButtonClicked() {
  if (auto menu = KQMainMenuController::instance()) menu->onUploadLog();
}

// Maps the action names given to the buttons in setupUI to methods; a renamed action must change
// in both places. "myHeadBtnAction" counts as handled though nothing runs here, since the head
// button's work is done by its menu. Other names go to the base class.
bool BLMainSplitViewController::performAction(const std::string& action, const Id& sender) {
  if (action == "homeBtnAction") homeBtnAction();
  else if (action == "contactsBtnAction") contactsBtnAction();
  else if (action == "onFileButtonClicked") onFileButtonClicked();
  else if (action == "myHeadBtnAction") {
  } else return BLSplitViewController::performAction(action, sender);
  return true;
}

// The menu reports the shown text and not the key, so each key is looked up again and compared.
// Two entries with the same text in some language would both run the earlier branch.
void BLMainSplitViewController::chooseMeMenuItem(const std::string& title) {
  if (title == Text("me_info")) {
    auto me = BLMeViewController::initMeWindow();
    bl_runModal(*me);
  } else if (title == Text("me_logout")) {
    back2Login();
  } else if (title == Text("About")) {
    if (auto menu = KQMainMenuController::instance()) menu->onAbout();
  } else if (title == Text("UploadLog")) {
    onUploadLogButtonClicked();
  }
}

void BLMainSplitViewController::setupNotifi() {
  std::weak_ptr<BLMainSplitViewController> weak = Self();
  auto& centre = NSNotificationCenter::defaultCenter();
  centre.addObserver(
      shared_from_this(),
      [weak](NSObject&, const NSNotification& note) {
        auto self = weak.lock();
        // An invite that arrives after the manager has let go of this controller, or after a
        // logout, opens no call view.
        if (!self || self->isWillDealloc()) return;
        KQCallViewManager::showCallViewWithModel(ns_cast<BLInviteModel>(note.object()));
      },
      kNotificationPassUserInvite, nullptr);
}

void BLMainSplitViewController::setupKVO() {
  std::weak_ptr<BLMainSplitViewController> weak = Self();
  NSNotificationCenter::defaultCenter().addObserver(
      shared_from_this(),
      [weak](NSObject&, const NSNotification&) {
        auto self = weak.lock();
        if (!self || !self->m_myHeadBtn) return;
        // The name is renewed only with online support; otherwise the button keeps the "main_me"
        // text from setupUI.
        if (KQTools::isSupportOnline()) self->m_myHeadBtn->titleLab()->setStringValue(MyDisplayName());
        self->m_myHeadBtn->setNeedsDisplay(true);
      },
      kBLNetMyUserInfoChangeNotifi, nullptr);
}

void BLMainSplitViewController::bindViewModel() {
  // Zero means that no reconnect round is running. onReconnectReady counts up from here, and
  // kReconnectFailedOpen marks a failure already announced.
  m_reconnectNumber = 0;
  std::weak_ptr<BLMainSplitViewController> weak = Self();
  auto& presence = ViewControllerManager::sharedInstance().presence();
  const Id owner = shared_from_this();
  // The owner ties each subscription to this controller, while the blocks take weak references so
  // that a late event cannot reach a destroyed object.
  presence.signalOffline.subscribe(owner, [weak](const Id& value) {
    if (auto self = weak.lock()) self->onOffline(Number(value));
  });
  presence.signalReconnectReady.subscribe(owner, [weak](const Id& value) {
    if (auto self = weak.lock()) self->onReconnectReady(Number(value));
  });
  presence.signalReconnectSuccess.subscribe(owner, [weak](const Id& value) {
    if (auto self = weak.lock()) self->onReconnectSuccess(Number(value));
  });
  presence.signalReconnectFailed.subscribe(owner, [weak](const Id& value) {
    auto self = weak.lock();
    // This stream carries a dictionary with two numbers, unlike the others, which carry one plain
    // number. A value of another type is dropped, and a missing entry reads as 0.
    auto dic = std::dynamic_pointer_cast<NSDictionary>(value);
    if (!self || !dic) return;
    self->onReconnectFailed(Number(dic->objectForKey("disconnectTunnel")), Number(dic->objectForKey("errorCode")));
  });
  BLNetManager::monitorWithTarget(owner, [weak](bool reachable, BLReachability&) {
    if (auto self = weak.lock()) self->onNetworkChange(reachable);
  });
}

// The message is finished text, while the callers pass the buttons as keys. The handler's response
// counts from kAlertFirstButtonReturn in the order of the buttons.
NSAlertRef BLMainSplitViewController::ShowAlert(const std::string& message, const std::vector<std::string>& buttons,
                                               NSAlert::CompletionHandler handler) {
  return NSAlertBLAdd::showAlertWithTitle("", message, buttons, nullptr, bl_window(*this), std::move(handler));
}

void BLMainSplitViewController::SetOfflineLook(bool offline) {
  if (m_myHeadBtn) m_myHeadBtn->setBl_selected(offline);
}

// Shows the notice only on the home step and only once: while m_kickedAlert is held, a second
// event with the same reason returns here. Confirming it leads to back2Login, which releases the
// alert.
void BLMainSplitViewController::onOffline(int64_t reason) {
  auto& manager = ViewControllerManager::sharedInstance();
  if (reason == 0 || isWillDealloc() || manager.step() != IHomeWindow::kStepHome || reason != kOfflineKicked ||
      m_kickedAlert)
    return;
  auto login = KQWndLoginCtrl::instance();
  // Without a login controller or its parameters the notice still appears, with an empty name put
  // into the text.
  const std::string user = login && login->loginParam ? login->loginParam->strLastUserName->utf8() : std::string();
  std::weak_ptr<BLMainSplitViewController> weak = Self();
  m_kickedAlert = ShowAlert(FormatLocalizedText(Text("LoginKicked"), {user}), {"Common_String_Ok"}, [weak](long) {
    if (auto self = weak.lock()) self->back2Login();
  });
}

void BLMainSplitViewController::onReconnectReady(int64_t tunnel) {
  if (tunnel == kTunnelGateway || isWillDealloc()) return;
  auto& manager = ViewControllerManager::sharedInstance();
  // A lost connection during the startup room first ends that step and brings the main window to
  // the front, so the question below has a visible window. Steps other than this and home ignore
  // the event.
  if (manager.step() == IHomeWindow::kStepStartupRoom) {
    manager.quitStartup();
    bl_showWindow(*manager.mainSplit());
  } else if (manager.step() != IHomeWindow::kStepHome) {
    return;
  }
  SetOfflineLook(true);
  // The general network alert is closed first, so that it and the reconnect question do not stand
  // on the window together.
  if (auto lost = KQTools::shared().disconnectNetAlertObject()) NSAlertBLAdd::closeSheetModal(lost);
  // Only the first event of a round asks. The count goes from 0 to 1 with the alert; a second
  // event finds 1, shows nothing and makes it 2. onReconnectSuccess sets it back to 0, and the
  // next loss asks again.
  if (m_reconnectNumber == 0 && !m_networkReconnectAlert) {
    std::weak_ptr<BLMainSplitViewController> weak = Self();
    m_networkReconnectAlert =
        ShowAlert(Text("NetworkDisconnect"), {"reconnect", "loginWnd_btn_Cancel"}, [weak](long response) {
          auto self = weak.lock();
          if (!self) return;
          // The first button, "reconnect", starts another attempt and the second, Cancel, goes
          // back to login. Any other response does nothing.
          if (response == NSAlert::kAlertFirstButtonReturn) {
            ViewControllerManager::sharedInstance().presence().reconnectionPaasOnline();
          } else if (response == NSAlert::kAlertFirstButtonReturn + 1) {
            self->back2Login();
            self->m_reconnectNumber = 0;
          }
        });
  }
  ++m_reconnectNumber;
}

// Ends the round: the question is taken down, the count returns to 0 and the head button loses its
// offline look.
void BLMainSplitViewController::onReconnectSuccess(int64_t tunnel) {
  if (tunnel == kTunnelGateway || isWillDealloc() ||
      ViewControllerManager::sharedInstance().step() != IHomeWindow::kStepHome)
    return;
  if (m_networkReconnectAlert) {
    // The member is emptied before the alert closes, so code run by the closing already sees that
    // no question is pending.
    auto alert = std::move(m_networkReconnectAlert);
    m_networkReconnectAlert = nullptr;
    NSAlertBLAdd::closeSheetModal(alert);
  }
  auto front = MeetingFrontService::instance();
  if (front && !front->isSupportOnline()) front->setServerSupportType(3);
  m_reconnectNumber = 0;
  std::weak_ptr<BLMainSplitViewController> weak = Self();
  // The online look is set in a later turn of the run loop, after this handler has returned; the
  // weak reference covers a controller that is gone by then.
  NSRunLoop::post([weak] {
    if (auto self = weak.lock()) self->SetOfflineLook(false);
  });
}

// Tells the user about a failed reconnect once. The first failure sets the count to
// kReconnectFailedOpen, and while it stands there further failures return at the test.
void BLMainSplitViewController::onReconnectFailed(int64_t tunnel, int64_t errorCode) {
  if (tunnel == kTunnelGateway || errorCode == kReconnectGaveUp || isWillDealloc() ||
      m_reconnectNumber == kReconnectFailedOpen || ViewControllerManager::sharedInstance().step() != IHomeWindow::kStepHome)
    return;
  m_reconnectNumber = kReconnectFailedOpen;
  std::weak_ptr<BLMainSplitViewController> weak = Self();
  m_failedAlert = ShowAlert(Text("NetworkDisconnect"), {"Common_String_Ok"}, [weak](long) {
    auto self = weak.lock();
    if (!self) return;
    // The handler drops the reference itself, because back2Login releases only the other two
    // alerts.
    self->m_failedAlert = nullptr;
    self->back2Login();
    self->m_reconnectNumber = 0;
  });
}

void BLMainSplitViewController::onNetworkChange(bool reachable) {
  if (ViewControllerManager::sharedInstance().step() != IHomeWindow::kStepHome || isDisposable(*this) || isLogout())
    return;
  if (reachable) {
    // A reachable network alone does not end a reconnect round. With a count of 1 the button stays
    // offline until onReconnectSuccess; only at 0 is the look restored here.
    if (m_reconnectNumber == 0) SetOfflineLook(false);
    if (auto lost = KQTools::shared().disconnectNetAlertObject()) NSAlertBLAdd::closeSheetModal(lost);
  } else {
    // Loss of the network changes the look and raises the general alert, but leaves
    // m_reconnectNumber alone; the count belongs to the presence events.
    SetOfflineLook(true);
    KQTools::disconnectNetAlert(false);
  }
}

void BLMainSplitViewController::viewWillAppear() {
  BLSplitViewController::viewWillAppear();
  UiLogLine("home window shown");
  // Opens the gate for the handlers that test for the home step; before this they ignore offline,
  // success, failure and reachability events.
  ViewControllerManager::sharedInstance().setCurrentStep(IHomeWindow::kStepHome);
  KQDataManager::shared().setIsLogin(true);
  refreshData();
  // The window tells only its content controller; the shown page's master appears with it.
  if (m_selectedTab == 0 && m_homePage) m_homePage->homeVC()->viewWillAppear();
}

void BLMainSplitViewController::refreshData() { BLNetDataRequest::getMyUserInfoSuccessBlock(nullptr, nullptr); }

void BLMainSplitViewController::windowCloseAction() {
  if (auto window = bl_window(*this)) window->hideWindow();
}

void BLMainSplitViewController::back2Login() {
  // setMainSplit(nullptr) may drop the last other reference, and members are still used after it,
  // so this one must last until the method returns.
  auto keep = Self();  // the manager lets go of it below
  auto& manager = ViewControllerManager::sharedInstance();
  // The step changes first, so presence and network events set off by the teardown below find a
  // step other than home and raise no new alerts.
  manager.setCurrentStep(IHomeWindow::kStepLogin);
  if (auto* upload = DiagnosticsServices::uploadLogTool()) {
    // The callback is removed before the stop, so that an upload being ended does not report back
    // to a window that is going away.
    upload->setCallback(nullptr);
    upload->setStop(true);
  }
  KQDataManager::shared().setIsLogin(false);
  m_networkReconnectAlert = nullptr;
  m_kickedAlert = nullptr;
  if (auto window = bl_window(*this)) window->hideWindow();
  manager.setMainSplit(nullptr);
  manager.presence().setUnConnectionPaasOnline();
  if (auto front = MeetingFrontService::instance()) front->kq_logout();
  auto login = KQWndLoginCtrl::instance();
  login->showKQWindow();
  login->resetLoginInfoAfterUrlLogin();
  if (auto menu = KQMainMenuController::instance()) menu->closeSystemSet();
  // Sent before clearData, so the logout is announced while the cached user data is still in
  // place.
  NSNotificationCenter::defaultCenter().postNotification(kNotificationLogout);
  clearData();
}

void BLMainSplitViewController::clearData() {
  KQDBManager::clearData();
  KQDataManager::clearData();
  for (const auto& window : NSApplication::shared()->windows())
    if (auto own = std::dynamic_pointer_cast<BLWindow>(window)) own->close();
}
