/*
 * Builds the meeting window, fills it with its panels and takes both down when the meeting ends.
 * loadWindow creates the window, its areas and the small message windows in code and ends with
 * awakeFromNib, which makes and places the panels and subscribes to permission notices;
 * windowDidLoad then wires the buttons and registers the controller. Once the window is shown, the
 * client configuration gives the first layout state. destroy takes things down in order: the
 * room's callback first, then panels, windows and observers. Buttons and close hooks send action
 * names, which performAction turns into calls.
 */
#include "ui/meeting/KQWndMainFrameCtrl.h"

#include "ui/bridges/window/MeetingDataArea.h"

#include "ui/meeting/panels/KQViewStatusBarCtrl.h"

#include "platform/appkit/NSColor.h"
#include "platform/appkit/NSSecureTextField.h"
#include "platform/appkit/NSOpenPanel.h"
#include "platform/camera/Camera.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/NSValue.h"
#include "ui/app/GlobalMethods.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/app/join/KQJoinDropdownService.h"
#include "ui/app/login/KQWndLoginCtrl.h"
#include "ui/bridges/adaptors/AudioDeviceAdaptor.h"
#include "ui/bridges/adaptors/ConfConfigAdaptor.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/ConfRecorderAdaptor.h"
#include "ui/bridges/adaptors/MeetingRoomStateAdaptor.h"
#include "ui/bridges/adaptors/PaasOnlineManager.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/bridges/adaptors/UserOnlineAdaptor.h"
#include "ui/bridges/adaptors/VideoChannelMgrAdaptor.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/bridges/permissions/PermissionHelpers.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/models/WndStateObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/KQObjectAdditions.h"
#include "ui/foundation/support/KQTools.h"
#include "ui/foundation/support/UiServices.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/foundation/windows/AlertWindowControllers.h"
#include "ui/foundation/windows/TitleBarWindows.h"
#include "ui/foundation/windows/WindowAdditions.h"

namespace {

// The class-level strong reference of the singleton. Main thread only.
std::shared_ptr<KQWndMainFrameCtrl>& TheInstance() {
  // Made on first use, and returned by reference so that instance can fill it and destroyMainFrame
  // can empty it.
  static std::shared_ptr<KQWndMainFrameCtrl> one;
  return one;
}

constexpr double kWidth = 1280, kHeight = 800, kToolBarHeight = 58;
// The status bar runs along the window's bottom, the toolbar above it.
constexpr double kStatusBarHeight = KQViewStatusBarCtrl::kHeight;

// A key without a text is shown as itself.
std::string TextOf(const std::string& key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

// The shared pointer owns the window, so AppKit's release on close is turned off: a closed window
// can be shown again through the same member.
std::shared_ptr<NSWindow> SmallWindow(double width, double height) {
  auto window = NSWindow::make(NSMakeRect(0, 0, width, height), NSWindowStyleMaskTitled);
  window->setReleasedWhenClosed(false);
  return window;
}

std::shared_ptr<NSTextField> Label(const std::shared_ptr<NSWindow>& window, NSRect frame) {
  auto label = NSTextField::make(frame);
  window->contentView()->addSubview(label);
  return label;
}

// A message of the notices and panels: it wraps over its three lines rather than lose its end.
std::shared_ptr<NSTextField> MessageLabel(const std::shared_ptr<NSWindow>& window, NSRect frame) {
  auto label = Label(window, frame);
  label->setLineBreakMode(NSLineBreakMode::kByWordWrapping);
  label->setMaximumNumberOfLines(3);
  return label;
}

std::shared_ptr<NSButton> Button(const std::shared_ptr<NSWindow>& window, NSRect frame) {
  auto button = NSButton::make(frame);
  window->contentView()->addSubview(button);
  return button;
}

// Takes null, so destroy can pass a window that was never made.
void CloseIfVisible(const std::shared_ptr<NSWindow>& window) {
  if (window && window->isVisible()) window->close();
}

}  // namespace

// Creates the controller when there is none; code that must not do so asks bExistInstance first,
// as the left-right layout does.
std::shared_ptr<KQWndMainFrameCtrl> KQWndMainFrameCtrl::instance() {
  auto& one = TheInstance();
  if (!one) one = std::make_shared<KQWndMainFrameCtrl>();
  return one;
}

bool KQWndMainFrameCtrl::bExistInstance() { return static_cast<bool>(TheInstance()); }

// Gives up the class's reference only: another holder still keeps the controller alive. Otherwise
// it is destroyed when gone leaves its scope, and bExistInstance already answers false by then.
void KQWndMainFrameCtrl::destroyMainFrame() {
  // Moved out first: the controller's release may reach the class again.
  auto gone = std::move(TheInstance());
  TheInstance().reset();
}

// Nothing that needs self() can be done here, because shared_from_this works only once a
// shared_ptr owns the object. Observers and callbacks are therefore set up in later steps.
KQWndMainFrameCtrl::KQWndMainFrameCtrl() : confRecorder(ConfRecorderAdaptor::instance()) { images(); }

KQWndMainFrameCtrl::~KQWndMainFrameCtrl() {
  NSNotificationCenter::defaultCenter().removeObserver(m_observer.get());
  // Cleared only while the registration is still this controller's, so that a newer one's is left
  // in place.
  if (m_registered && IMeetingWindow::instance() == this) IMeetingWindow::setInstance(nullptr);
}

std::shared_ptr<KQWndMainFrameCtrl> KQWndMainFrameCtrl::self() {
  return std::static_pointer_cast<KQWndMainFrameCtrl>(NSObject::shared_from_this());
}

// Null before awakeFromNib, after destroy, and when the panel does not implement IMeetingDataArea.
// The lock is the one under which awakeFromNib and destroy change the pointer.
IMeetingDataArea* KQWndMainFrameCtrl::meetingDataArea() const {
  std::lock_guard<std::mutex> hold(m_bridgeDataAreaLock);
  return dynamic_cast<IMeetingDataArea*>(m_bridgeDataArea.get());
}

std::shared_ptr<NSWindow> KQWndMainFrameCtrl::window() const {
  // The base accessor is not const, hence the cast.
  return const_cast<KQWndMainFrameCtrl*>(this)->KQWindowController::window();
}

// An earlier adaptor resets its room before it is replaced. The new one gets this controller as
// its receiver, until destroy sets that callback to null.
void KQWndMainFrameCtrl::initAction() {
  if (m_adaptor) m_adaptor->resetMeetingRoom();
  m_adaptor = initWithUICallback<MeetingRoomStateAdaptor>(std::static_pointer_cast<NSObject>(self()));
}

// The window and its outlets, as the nib holds them.
void KQWndMainFrameCtrl::loadWindow() {
  auto made = KQWndColorTitlebarBase::make(NSMakeRect(0, 0, kWidth, kHeight),
                                           NSWindowStyleMaskTitled | NSWindowStyleMaskClosable |
                                               NSWindowStyleMaskMiniaturizable | NSWindowStyleMaskResizable);
  made->setReleasedWhenClosed(false);
  setWindow(made);
  auto content = made->contentView();
  const NSRect bounds = content->bounds();
  view_StatusBar = NSView::make(NSMakeRect(0, 0, bounds.size.width, kStatusBarHeight));
  // Bottom up: they keep their heights, the meeting's area takes what the window gains.
  view_StatusBar->setAutoresizingMask(NSViewWidthSizable | NSViewMaxYMargin);
  content->addSubview(view_StatusBar);
  toolBar_Main = KQWidgetToolBar::make(NSMakeRect(0, kStatusBarHeight, bounds.size.width, kToolBarHeight));
  toolBar_Main->setAutoresizingMask(NSViewWidthSizable | NSViewMaxYMargin);
  content->addSubview(toolBar_Main);
  // What lies above the two bars is the meeting's share: in a content height of 800 that is 742
  // less the status bar's height.
  const double below = kStatusBarHeight + kToolBarHeight;
  view_MainFrameArea = NSView::make(NSMakeRect(0, below, bounds.size.width, bounds.size.height - below));
  view_MainFrameArea->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
  content->addSubview(view_MainFrameArea);
  view_MeetingArea = NSView::make(view_MainFrameArea->bounds());
  view_MeetingArea->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
  view_MainFrameArea->addSubview(view_MeetingArea);

  wnd_ChairPsd = SmallWindow(400, 180);
  lab_PsdMsg = Label(wnd_ChairPsd, NSMakeRect(20, 130, 360, 20));
  lab_Psd = Label(wnd_ChairPsd, NSMakeRect(20, 95, 80, 20));
  edit_Psd = NSSecureTextField::make(NSMakeRect(100, 95, 280, 22));
  // White and bordered on the grey sheet, as the start-up window's field: else nothing
  // shows where the password goes.
  edit_Psd->setDrawsBackground(true);
  edit_Psd->setBackgroundColor(kq_rgbByHexString("FFFFFF"));
  edit_Psd->setBordered(true);
  wnd_ChairPsd->contentView()->addSubview(edit_Psd);
  lab_PsdErrorMsg = Label(wnd_ChairPsd, NSMakeRect(100, 70, 280, 20));
  btn_OK = Button(wnd_ChairPsd, NSMakeRect(300, 15, 80, 28));
  btn_Cancel = Button(wnd_ChairPsd, NSMakeRect(210, 15, 80, 28));

  wnd_SheetMsg = SmallWindow(360, 140);
  Lab_SheetMsg = MessageLabel(wnd_SheetMsg, NSMakeRect(20, 60, 320, 60));
  btn_SheetOK = Button(wnd_SheetMsg, NSMakeRect(260, 15, 80, 28));
  wnd_AlertMsg = SmallWindow(360, 140);
  lab_AlertMsg = MessageLabel(wnd_AlertMsg, NSMakeRect(20, 60, 320, 60));
  btn_AlertOK = Button(wnd_AlertMsg, NSMakeRect(260, 15, 80, 28));
  wnd_ChatPopWindow = SmallWindow(320, 480);
  wnd_ApplyManager = SmallWindow(360, 160);
  lab_applyManagerMsg = MessageLabel(wnd_ApplyManager, NSMakeRect(20, 70, 320, 60));
  btn_CloseWnd = Button(wnd_ApplyManager, NSMakeRect(170, 15, 80, 28));
  btn_ApplyManager = Button(wnd_ApplyManager, NSMakeRect(260, 15, 80, 28));
  wnd_RecordComplete = SmallWindow(360, 140);
  lab_recordMsg = Label(wnd_RecordComplete, NSMakeRect(20, 60, 320, 60));
  btn_OpenRecordFile = Button(wnd_RecordComplete, NSMakeRect(260, 15, 80, 28));
  btn_RecordCancel = Button(wnd_RecordComplete, NSMakeRect(170, 15, 80, 28));
  wnd_CloudRecordComplete = SmallWindow(360, 140);
  recordCompleteLabel = Label(wnd_CloudRecordComplete, NSMakeRect(20, 60, 320, 60));
  recordOkButton = Button(wnd_CloudRecordComplete, NSMakeRect(260, 15, 80, 28));
  // Made directly rather than through SmallWindow because it needs a close button, which
  // windowDidLoad hooks.
  signInWindow = NSWindow::make(NSMakeRect(0, 0, 300, 160), NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
  signInWindow->setReleasedWhenClosed(false);
  // Above the meeting window and its panels, as the room-information window is.
  signInWindow->setLevel(25);
  auto hint = Label(signInWindow, NSMakeRect(20, 70, 260, 60));
  hint->setAlignment(NSTextAlignment::kCenter);
  signInHintLabel = hint;
  auto signIn = Button(signInWindow, NSMakeRect(60, 20, 180, 32));
  // The action is sent by name and resolved in performAction: a renamed action has to change in
  // both places.
  signIn->setTarget(std::static_pointer_cast<NSResponder>(NSObject::shared_from_this()));
  signIn->setAction("onSignInButtonClicked");
  signInButton = signIn;
  // Comes last, because it uses the areas, the toolbar and the sign-in window made above.
  awakeFromNib();
}

void KQWndMainFrameCtrl::awakeFromNib() {
  // The user's data and the role permissions sit in shared objects that outlive a meeting, so a
  // new window starts by clearing them.
  KQDataManager::shared().resetMyUserInfo();
  RolePermissionManager::shared().reset();
  isWorkingToFullScreen = isMaxSizeOnFullScreen = isListener = isEnableWndLayout = false;
  isVncHostMiniaturize = didVncHost = vncAllWindowExitFullScreen = isRoomClosed = false;
  tempQueueWndState.clear();
  exitWindowController = MeetingServices::makeExitWindow();
  infoAlertWindowController = InfoAlertWindowController::make();
  // An empty state; applyInitialWndState copies it as the base of the first real one.
  MainframeWndState = std::make_shared<RoomWndStateObj>();

  // The panels are made before placeViews, which puts their views into the areas; a panel that is
  // null is left out there.
  viewCtrl_LayoutForLR = MeetingPanelFactory::makeLayoutForLR();
  viewCtrl_LayoutForLCR = MeetingServices::makeLayoutForLCR();
  viewCtrl_MeetingUser = MeetingPanelFactory::makeMeetingUser();
  viewCtrl_Chat = MeetingPanelFactory::makeChat();
  viewCtrl_MeetingDataArea = MeetingServices::makeDataArea();
  {
    // Written under the same lock that meetingDataArea reads with.
    std::lock_guard<std::mutex> hold(m_bridgeDataAreaLock);
    m_bridgeDataArea = viewCtrl_MeetingDataArea;
  }
  viewCtrl_VideoArea = MeetingPanelFactory::makeVideoArea();
  viewCtrl_StatusBar = MeetingPanelFactory::makeStatusBar();
  // The bar shows every count the member list reaches, deferred rebuilds included.
  if (viewCtrl_MeetingUser)
    viewCtrl_MeetingUser->setParticipantsCountChanged(
        [bar = std::weak_ptr<IStatusBarPanel>(viewCtrl_StatusBar)](int32_t count) {
          // Held weakly: the member list's callback must not keep the status bar alive.
          if (auto shown = bar.lock()) shown->participantsCountChanged(count);
        });
  wndCtrl_LayoutSet = MeetingServices::makeLayoutSetWindow();
  wndCtrl_SystemSet = MeetingServices::makeSystemSetWindow();
  wndCtrl_RemoteSystemSet = MeetingServices::makeRemoteSystemSetWindow();
  wndCtrl_Invitation = MeetingServices::makeInvitationWindow();
  wndCtrl_Share = MeetingServices::makeShareWindow();

  toolBar_Main->setBackgroundColor(kq_rgbByHexString("32374A"));
  toolBarMainCGRect = toolBar_Main->frame();
  placeViews();
  initShareMenuController();
  initMoreMenuController();
  initTranslationMenuController();
  signInWindow->setTitlebarAppearsTransparent(true);
  setBl_backgroundColor(*signInWindow->contentView(), NSColor::whiteColor());
  if (auto bar = titleBarContainerView(*signInWindow)) setBl_backgroundColor(*bar, kq_rgbByHexString("2D71D7"));
  isForbidCamera = false;
  isShareDesktop = isShareMedia = false;
  recordStatus = recordType = 0;
  addObservers();
  hasInFiveSeconds = false;
  audioDeviceAdaptor = AudioDeviceAdaptor::init();
  if (audioDeviceAdaptor) {
    // Handed over as a weak pointer, so the device adaptor does not keep the controller alive.
    audioDeviceAdaptor->configAudioDeviceNotify(std::weak_ptr<AudioDeviceDelegate>(self()));
    audioDeviceAdaptor->howldetectEnbale(0);
  }
}

// Puts the panels into the three-column container, which is the one visible at first; the
// left-right container goes into the same area but hidden. Null panels and parents are skipped.
void KQWndMainFrameCtrl::placeViews() {
  auto addTo = [](const std::shared_ptr<NSView>& parent, const std::shared_ptr<NSView>& child, NSPoint origin) {
    if (!parent || !child) return;
    child->setFrameOrigin(origin);
    parent->addSubview(child);
  };
  if (viewCtrl_LayoutForLCR) addTo(view_MeetingArea, viewCtrl_LayoutForLCR->view_(), {0, 0});
  if (auto lr = viewCtrl_LayoutForLR ? viewCtrl_LayoutForLR->view() : nullptr) {
    addTo(view_MeetingArea, lr, {0, 0});
    lr->setHidden(true);
  }
  auto right = viewCtrl_LayoutForLCR ? viewCtrl_LayoutForLCR->view_Right() : nullptr;
  auto chat = viewCtrl_Chat ? viewCtrl_Chat->view() : nullptr;
  addTo(right, chat, {0, 0});
  if (auto users = viewCtrl_MeetingUser ? viewCtrl_MeetingUser->view() : nullptr) {
    // Stacked from the bottom up: with a chat 300 high the member list starts at y = 300, above
    // it; without a chat it starts at 0.
    addTo(right, users, {0, chat ? chat->frame().size.height : 0});
    setBl_backgroundColor(*users, NSColor::colorWithRGBA(237 / 255.0, 237 / 255.0, 242 / 255.0, 1));
  }
  if (chat) setBl_backgroundColor(*chat, NSColor::whiteColor());
  // Unlike addTo, which keeps the child's size, this stretches the child over its parent.
  auto fill = [](const std::shared_ptr<NSView>& parent, const std::shared_ptr<NSView>& child) {
    if (!parent || !child) return;
    child->setFrame(parent->bounds());
    parent->addSubview(child);
  };
  if (viewCtrl_LayoutForLCR && viewCtrl_MeetingDataArea)
    fill(viewCtrl_LayoutForLCR->view_Left(), viewCtrl_MeetingDataArea->view());
  // The video area is the centre: the three-column container's, or the whole meeting
  // area while there is no container.
  if (auto video = viewCtrl_VideoArea ? viewCtrl_VideoArea->view() : nullptr) {
    fill(viewCtrl_LayoutForLCR ? viewCtrl_LayoutForLCR->view_Center() : view_MeetingArea, video);
    video->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
  }
  if (auto status = viewCtrl_StatusBar ? viewCtrl_StatusBar->view() : nullptr) {
    setBl_backgroundColor(*status, NSColor::whiteColor());
    status->setFrame(view_StatusBar->bounds());
    status->setAutoresizingMask(NSViewWidthSizable);
    view_StatusBar->addSubview(status);
  }
}

void KQWndMainFrameCtrl::addObservers() {
  std::weak_ptr<KQWndMainFrameCtrl> weak = self();
  const Id me = std::static_pointer_cast<NSObject>(self());
  // Turns a member function into a notification handler. The handler holds a weak pointer, so a
  // subscription does not keep the controller alive and a notice after its release does nothing.
  auto on = [weak](void (KQWndMainFrameCtrl::*handler)()) {
    return [weak, handler](const Id&, const NSNotification&) {
      if (auto ctrl = weak.lock()) ((*ctrl).*handler)();
    };
  };
  // Kept so that destroy stops them: the controller outlives its meeting until released.
  auto observe = [&](const std::vector<Id>& types, void (KQWndMainFrameCtrl::*handler)()) {
    for (Id& token : kq_addObserverWithPermissions(me, types, on(handler))) m_observerTokens.push_back(std::move(token));
  };
  observe({}, &KQWndMainFrameCtrl::updateUserRightData);
  observe(SharePermissionHelper::mainVCShareNotifyName(), &KQWndMainFrameCtrl::updateUIWithSharePermission);
  observe(LocalPermissionHelper::meetingRecordNotifyName(), &KQWndMainFrameCtrl::updateUIWithLocalPermission);
  observe(LocalPermissionHelper::audioAndVideoSettingNotifyName(), &KQWndMainFrameCtrl::updateUIWithLocalPermission);
  observe(LocalPermissionHelper::meetingServerRecordNotifyName(), &KQWndMainFrameCtrl::updateUIWithServerRecord);
  observe(InvitationPermissionHelper::invitationNotifyName(), &KQWndMainFrameCtrl::updateInvitation);
  // A notice of one of the permissions the speak, camera and presenter items show refreshes
  // that item: else a click on it would still act on the right before.
  auto types = [](std::initializer_list<long long> numbers) {
    std::vector<Id> ids;
    for (long long n : numbers) ids.push_back(NSNumber::numberWithInteger(n));
    return ids;
  };
  observe(types({1, 2, 4, 5, 6}), &KQWndMainFrameCtrl::updateUIWithAudioPermission);
  observe(types({11, 12, 14, 16, 17}), &KQWndMainFrameCtrl::updateUIWithVideoPermission);
  observe(types({65, 66}), &KQWndMainFrameCtrl::updateUIWithPresenterPermission);
  bl_addNotificationWithName(me, kNotificationGiveUpHost, nullptr, [weak](const NSNotification&) {
    if (auto ctrl = weak.lock()) ctrl->hostGivenUp();
  });
}

// A missing helper counts as not allowed. The invitation window is closed whether or not the right
// is there; the sheet appears only when that window was open and the right is missing, so its
// visibility is read before the close.
void KQWndMainFrameCtrl::updateInvitation() {
  auto helper = RolePermissionManager::shared().invitationHelper();
  const bool allowed = helper && helper->isOnlineInvitation();
  if (auto item = toolbarItem_Invitation.lock()) item->setEnable(allowed);
  if (!wndCtrl_Invitation) return;
  if (!allowed && wndCtrl_Invitation->isWindowVisible()) showNoPermissionSheet();
  wndCtrl_Invitation->close();
}

void KQWndMainFrameCtrl::hostGivenUp() {
  // The user's own shared items stay open as long as the share right remains; without the right or
  // its helper they are closed.
  auto share = RolePermissionManager::shared().shareHelper();
  if ((!share || !share->enable()) && viewCtrl_MeetingDataArea) viewCtrl_MeetingDataArea->autoCloseAllSelfShareItem(false);
}

void KQWndMainFrameCtrl::windowDidLoad() {
  KQDataManager::shared().setIsInMeeting(true);
  auto login = KQWndLoginCtrl::instance()->loginParam;
  // setInMeeting is called only for login type 1 with online support. cleanUpData makes the same
  // test before setLeaveMeeting, so the two conditions have to change together.
  const bool accountLogin = login && login->nUserLoginType == 1;
  if (accountLogin && KQTools::isSupportOnline()) {
    if (auto* online = PaasOnlineManager::instance().userOnlineAdaptor()) online->setInMeeting();
  }
  auto w = KQWindowController::window();
  hookCloseAction(*w, "windowCloseAction", std::static_pointer_cast<NSResponder>(NSObject::shared_from_this()));
  buildToolBar();
  // In AppKit the default button is the one that answers the Return key.
  wnd_ChairPsd->setDefaultButton(btn_OK);
  wnd_ApplyManager->setDefaultButton(btn_ApplyManager);
  wnd_SheetMsg->setDefaultButton(btn_SheetOK);
  wnd_RecordComplete->setDefaultButton(btn_OpenRecordFile);
  wnd_CloudRecordComplete->setDefaultButton(recordOkButton);
  wnd_AlertMsg->setDefaultButton(btn_AlertOK);
  // The chair-password sheet and the apply window send their actions by name.
  const auto me = std::static_pointer_cast<NSResponder>(NSObject::shared_from_this());
  // The first entry names std::pair so that the braced ones after it take the same type.
  for (auto [button, action] : {std::pair{btn_OK, "onChairPsdOK"}, {btn_Cancel, "onChairPsdCancel"},
                                {btn_ApplyManager, "applyManager"}, {btn_CloseWnd, "cancel"}}) {
    button->setTarget(me);
    button->setAction(action);
  }
  // Closing the sign-in window by its title bar ends its countdown as well.
  hookCloseAction(*signInWindow, "signInWindowShouldClose", std::static_pointer_cast<NSResponder>(NSObject::shared_from_this()));
  videoDevices.clear();
  ctrl_MainMenu = MeetingServices::mainMenu();
  // The zoom button is led away from the system's zoom to the controller's own full-screen switch,
  // again through a name that performAction knows.
  if (auto zoom = w->standardWindowButton(NSWindowButton::kZoom)) {
    zoom->setTarget(std::static_pointer_cast<NSResponder>(NSObject::shared_from_this()));
    zoom->setAction("willEnterOrExitFullScreen");
  }
  std::weak_ptr<KQWndMainFrameCtrl> weak = self();
  // m_observer identifies this subscription, which the destructor ends; the permission notices
  // have their tokens in m_observerTokens and end in destroy.
  NSNotificationCenter::defaultCenter().addObserver(
      m_observer,
      [weak](NSObject&, const NSNotification&) {
        if (auto ctrl = weak.lock()) ctrl->vncHostWindowDeminiaturize();
      },
      "NSWindowDidDeminiaturizeNotification", nullptr);
  enableMainMenu();
  KQWindowController::windowDidLoad();
  installWindowStateDelegate();
  addJoinHistory();
  bindPaasOnlineSignal();
  // Done when toolbar, menu and hooks are in place, since other code can reach the controller
  // through IMeetingWindow from here on. m_registered tells destroy and the destructor that there
  // is a registration to take back.
  IMeetingWindow::setInstance(this);
  m_registered = true;
}

// Returns a new object at each call, or null when there is no container, when the lookup fails, or
// when both room ids are 0.
std::shared_ptr<RoomInfoObj> KQWndMainFrameCtrl::currentRoomInfo() const {
  auto* container = ConfDataContainerAdaptor::getInstance();
  auto room = std::make_shared<RoomInfoObj>();
  if (!container || !container->getCurrentRoomInfo(room.get())) return nullptr;
  // An empty container record is no room.
  if (room->dwRoomID == 0 && room->dwRealRoomID == 0) return nullptr;
  return room;
}

// A room entered by its invitation code goes to the recent rooms, by its room id.
void KQWndMainFrameCtrl::addJoinHistory() {
  auto front = MeetingFrontService::instance();
  if (!front->useCodeJoinMeeting) return;
  // Without a login, meetings of types 1 and 2 are not recorded.
  if (!KQDataManager::shared().isLogin() && (front->meetingType == 1 || front->meetingType == 2)) return;
  RoomInfoObj room;
  ConfDataContainerAdaptor::getInstance()->getCurrentRoomInfo(&room);
  auto record = TagJoinMeetingRecordObj::make();
  record->joinValue->setString(std::to_string(room.dwRoomID));
  // A room without a name leaves the record's initial name as it is.
  if (room.strRoomName) record->roomName->setString(room.strRoomName->utf8());
  KQJoinDropdownService::addJoinMeetingDropdown(record);
}

// The video parameters come first and do not depend on the settings window; the default camera and
// the device parameters are skipped when that window is missing.
void KQWndMainFrameCtrl::onBeforShowWindow() {
  ConfDataContainerAdaptor::getInstance()->initVideoParam();
  if (!wndCtrl_SystemSet) return;
  wndCtrl_SystemSet->initDefaultCarema();
  wndCtrl_SystemSet->initVideoDeviceParam();
}

void KQWndMainFrameCtrl::onAfterShowWindow() {
  if (auto* home = UiServices::homeWindow()) home->setApplicationStep(IHomeWindow::kStepInMeeting);
  auto* data = ConfDataContainerAdaptor::getInstance();
  auto local = std::make_shared<RoomUserInfoObj>();
  if (data->userMgr) data->userMgr->getLocalUser(local.get());
  PaasOnlineManager::instance().reconnectionPaasOnline();
  saveRunInfo();
  // With no camera in the list, the local user's channel 0 is removed and the change written back
  // before OnUserEnter, so the member list gets the user without that channel.
  if (platform::camera::GetCameraBackend().List().empty()) {
    local->vclMgr->rmvChannel(0);
    if (data->userMgr) data->userMgr->modifyUser(local->dwUserID, local.get());
  }
  if (viewCtrl_MeetingUser) viewCtrl_MeetingUser->OnUserEnter(local);
  isListener = false;
  // Sets isListener again from the user's right; the false above stands when the configuration
  // cannot be read.
  applyInitialWndState();
  if (viewCtrl_StatusBar) viewCtrl_StatusBar->initStatusBar();
  if (KQTools::isSupportOnline() && m_adaptor) m_adaptor->SendInvitationCodeCmd();
}

// Derives the first layout from the client configuration and hands it to
// meetingRoomWndStateChanged. When the configuration cannot be read it returns early, and product
// type, flags and layout stay as they are.
void KQWndMainFrameCtrl::applyInitialWndState() {
  auto* data = ConfDataContainerAdaptor::getInstance();
  ClientConfigObj config;
  if (!data->config || !data->config->ReadClientConfig(&config)) return;
  auto state = std::make_shared<RoomWndStateObj>();
  // A copy, so that the state in force is not changed before meetingRoomWndStateChanged receives
  // the new one.
  state->copy(*MainframeWndState);
  const int32_t mode = config.nInitWndMode, active = config.nInitWndDataActive;
  // Without video the configured mode is ignored: the result is product type 2 with mode 1, for
  // which the left-right container shows the data area.
  if (!config.config->bEnableVideo) {
    m_productType = 2;
    state->layoutMode = 1;
    state->tabArea->userData = 0;
    state->splitArea->userData = 0;
  } else if (mode == 1) {
    m_productType = 0;
    isEnableWndLayout = true;
    state->layoutMode = 1;
    state->tabArea->userData = active;
    state->splitArea->userData = 0;
  } else if (mode == 3) {
    m_productType = 0;
    isEnableWndLayout = true;
    state->layoutMode = 3;
    state->tabArea->userData = active;
    // An active value of 0 gives tab 0 and split 4, a value of 2 gives tab 2 and split 0: the two
    // areas never hold the same number.
    state->splitArea->userData = active == 0 ? 4 : 0;
  } else {
    // Any mode but 1 and 3 lands here. A configured 2 gives mode 2 with split 3, the pair
    // isTrainLayout tests for; isEnableWndLayout is not switched on.
    m_productType = 1;
    state->layoutMode = mode;
    state->tabArea->userData = active;
    state->splitArea->userData = 3;
  }
  auto local = std::make_shared<RoomUserInfoObj>();
  // A failed user lookup counts as not being a listener.
  isListener = data->userMgr && data->userMgr->getLocalUser(local.get()) && local->bUserRight == 1;
  if (ctrl_MainMenu) ctrl_MainMenu->setEnabledLayoutMenu(true);
  meetingRoomWndStateChanged(state);
}

// Compares ids instead of relying on the map's order: channels 3, 1 and 2 give channel 1. Entries
// of another type are skipped, and a null or empty map gives null.
std::shared_ptr<VideoChannelObj> KQWndMainFrameCtrl::lowestCamera(const NSDictionary* channels) {
  std::shared_ptr<VideoChannelObj> first;
  if (!channels) return first;
  for (const auto& entry : channels->entries()) {
    auto channel = std::dynamic_pointer_cast<VideoChannelObj>(entry.second);
    if (channel && (!first || channel->bID < first->bID)) first = channel;
  }
  return first;
}

// Camera and microphone are asked for separately, each by the choice stored in KQDataManager, so a
// missing camera does not hold back the microphone. Without an adaptor or a local user nothing is
// sent.
void KQWndMainFrameCtrl::openCameraAndMicrophoneIfNeed() {
  if (!m_adaptor) return;
  auto* data = ConfDataContainerAdaptor::getInstance();
  auto local = std::make_shared<RoomUserInfoObj>();
  if (!data->userMgr || !data->userMgr->getLocalUser(local.get())) return;
  auto& joined = KQDataManager::shared();
  if (joined.isOpenCamera()) {
    auto channels = local->vclMgr ? local->vclMgr->getChannelMap() : nullptr;
    if (auto first = lowestCamera(channels.get())) m_adaptor->UserVideoState(local->dwUserID, first->bID, 2);
  }
  if (joined.isOpenMicrophone() && local->audioChannel && local->audioChannel->bHasAudio)
    m_adaptor->UserAudioState(local->dwUserID, local->audioChannel->bID, 2);
}

void KQWndMainFrameCtrl::languageChanged() {
  KQWindowController::languageChanged();
  // The labels and buttons below exist only after loadWindow.
  if (!isWindowLoaded()) return;
  if (auto titled = std::dynamic_pointer_cast<KQWndColorTitlebarBase>(KQWindowController::window()))
    titled->setTitlebarText(TextOf("MainTitle"));
  wnd_ApplyManager->setTitle("");
  lab_PsdMsg->setStringValue(TextOf("mainframeWnd_lab_PsdMsg"));
  lab_Psd->setStringValue(TextOf("mainframeWnd_lab_Psd"));
  btn_OK->setTitle(TextOf("mainframeWnd_btn_Ok"));
  btn_Cancel->setTitle(TextOf("mainframeWnd_btn_Cancel"));
  btn_SheetOK->setTitle(TextOf("mainframeWnd_btn_IKnow"));
  wnd_ChatPopWindow->setTitle(TextOf("mainframeWnd_ChatWnd_Title"));
  wnd_AlertMsg->setTitle(TextOf("MainTitle"));
  btn_ApplyManager->setTitle(TextOf("mainframeWnd_btn_Apply"));
  btn_CloseWnd->setTitle(TextOf("mainframeWnd_btn_Cancel"));
  lab_applyManagerMsg->setStringValue(TextOf("NotHaveOperationRightsTips"));
  recordCompleteMsg();
  updateUserRightData();
  toolBarLanguageChanged();
  updateCloudRecordButton();
  recordCompleteLabel->setStringValue(TextOf("CloudRecordComplete"));
  recordOkButton->setTitle(TextOf("Common_String_Ok"));

  // Built in the fixed order white board, document, desktop, leaving out what the user has no
  // right to: with only the first and last allowed, the list has two titles. Without a share
  // helper it is empty.
  std::vector<std::string> shareTitles;
  if (auto share = RolePermissionManager::shared().shareHelper()) {
    if (share->whiteBoard()) shareTitles.push_back(TextOf("mainmenu_MenuItem_WhiteBoard"));
    if (share->document())
      shareTitles.push_back(TextOf(GlobalMethods::isPublicLogin() ? "mainmenu_MenuItem_document" : "mainmenu_MenuItem_pictures"));
    if (share->screen()) shareTitles.push_back(TextOf("mainmenu_MenuItem_DesktopShare"));
  }
  shareMenuLanguageChanged(shareTitles);

  for (IMeetingPanel* panel : std::initializer_list<IMeetingPanel*>{viewCtrl_MeetingUser.get(), viewCtrl_Chat.get()})
    if (panel) panel->languageChanged();
  if (viewCtrl_MeetingDataArea) viewCtrl_MeetingDataArea->languageChanged();
  if (viewCtrl_VideoArea) viewCtrl_VideoArea->languageChanged();
  if (viewCtrl_StatusBar) viewCtrl_StatusBar->languageChanged();
  if (wndCtrl_LayoutSet) wndCtrl_LayoutSet->languageChanged();
  if (wndCtrl_SystemSet) wndCtrl_SystemSet->languageChanged();
  if (wndCtrl_RemoteSystemSet) wndCtrl_RemoteSystemSet->languageChanged();
  if (wndCtrl_Invitation) wndCtrl_Invitation->languageChanged();
  if (wndCtrl_Share) wndCtrl_Share->languageChanged();
}

// destroy runs before exitMeetingRoom so that the adaptor's callback is already null, and what the
// exit reports reaches no panel that was torn down. destroy keeps m_adaptor itself, which is still
// needed for that last call.
void KQWndMainFrameCtrl::cleanUpData() {
  auto login = KQWndLoginCtrl::instance()->loginParam;
  if (login && login->nUserLoginType == 1 && KQTools::isSupportOnline()) {
    if (auto* online = PaasOnlineManager::instance().userOnlineAdaptor()) online->setLeaveMeeting();
  }
  resetRunInfo();
  destroy();
  if (m_adaptor) m_adaptor->exitMeetingRoom();
}

// Takes down the user interface; the object itself stays until its last reference goes. The null
// and isWindowLoaded checks allow for a controller whose window or panels were never made.
void KQWndMainFrameCtrl::destroy() {
  KQDataManager::shared().setIsInMeeting(false);
  setIsDisposable(*this, true);
  m_destroyed = true;
  // The panels are torn down: what the room still reports from now on reaches none of them.
  if (m_adaptor) m_adaptor->setUICallback(nullptr);
  if (ctrl_MainMenu) ctrl_MainMenu->closeSystemSet();
  if (viewCtrl_MeetingUser) viewCtrl_MeetingUser->destroy();
  if (viewCtrl_Chat) viewCtrl_Chat->destroy();
  if (viewCtrl_VideoArea) viewCtrl_VideoArea->destroy();
  if (viewCtrl_StatusBar) viewCtrl_StatusBar->destroy();
  if (viewCtrl_MeetingDataArea) viewCtrl_MeetingDataArea->destroy();
  {
    // Cleared under the lock, so meetingDataArea gives null from now on.
    std::lock_guard<std::mutex> hold(m_bridgeDataAreaLock);
    m_bridgeDataArea.reset();
  }
  disEnableMainMenu();
  isWorkingToFullScreen = isRoomClosed = false;
  tempQueueWndState.clear();
  // No received state is replayed, nor a pending one applied, after the meeting.
  preInitState = nullptr;
  pendingWndState = nullptr;
  if (isWindowLoaded()) {
    CloseIfVisible(wnd_ChatPopWindow);
    CloseIfVisible(wnd_ApplyManager);
  }
  // An open file picker (a program of its own when live) goes with the meeting.
  if (docPanel && docPanel->isVisible()) docPanel->cancel();
  if (wndCtrl_SystemSet && wndCtrl_SystemSet->isWindowVisible()) wndCtrl_SystemSet->close();
  if (wndCtrl_LayoutSet) CloseIfVisible(wndCtrl_LayoutSet->window());
  if (wndCtrl_RemoteSystemSet && wndCtrl_RemoteSystemSet->isWindowVisible()) wndCtrl_RemoteSystemSet->close();
  if (wndCtrl_Invitation && wndCtrl_Invitation->isWindowVisible()) wndCtrl_Invitation->close();
  if (wndCtrl_Share && wndCtrl_Share->isWindowVisible()) wndCtrl_Share->close();
  // A sheet is ended through its parent window, not just closed, so that the parent leaves its
  // sheet session.
  if (isWindowLoaded() && wnd_ChairPsd->isVisible()) {
    if (auto parent = wnd_ChairPsd->sheetParent()) parent->endSheet(wnd_ChairPsd);
  }
  if (exitWindowController) CloseIfVisible(exitWindowController->window());
  // A recording still in progress must not run on after the meeting.
  if (confRecorder && confRecorder->isRecording() && playRecordItem) playRecordItem->stopRecord();
  if (isWindowLoaded()) {
    CloseIfVisible(wnd_RecordComplete);
    CloseIfVisible(wnd_CloudRecordComplete);
  }
  if (viewCtrl_StatusBar && viewCtrl_StatusBar->isNoNetTipVisible()) viewCtrl_StatusBar->closeNoNetTip();
  viewCtrl_LayoutForLCR.reset();
  endSheetMsg();
  endAlertMsg();
  preInitState.reset();
  // However the meeting ends, a roll call's window must not stay over the next window.
  stopSignIn();
  hideCaption();
  // std::exchange empties the list before the loop, so a second call finds no token to remove
  // twice.
  for (const Id& token : std::exchange(m_observerTokens, {})) NSNotificationCenter::defaultCenter().removeObserver(token.get());
  // The same test as in the destructor, which has nothing left to take back once m_registered is
  // false.
  if (m_registered && IMeetingWindow::instance() == this) IMeetingWindow::setInstance(nullptr);
  m_registered = false;
}

// Maps action names to calls and returns true when one was handled. The window's own names are
// tried first, then the share group, the session and rights group and the sign-in names; anything
// else goes to the base class, whose answer is returned. performShareAction does its work inside
// the condition, so its branch is empty.
bool KQWndMainFrameCtrl::performAction(const std::string& action, const Id& sender) {
  if (action == "windowCloseAction") windowCloseAction();
  else if (action == "onIKnow") onIKnow();
  else if (action == "willEnterOrExitFullScreen") willEnterOrExitFullScreen();
  else if (action == "onChairPsdOK") onChairPsdOK();
  else if (action == "onChairPsdCancel") onChairPsdCancel();
  else if (performShareAction(action)) {
  }
  else if (performSessionAndRightsAction(action)) return true;
  else if (action == "onSignInButtonClicked") onSignInButtonClicked();
  else if (action == "signInWindowShouldClose") {
    // The countdown ends before the window goes, so it cannot run on behind a closed window.
    stopSignInTimer();
    signInWindow->close();
  }
  else return KQWindowController::performAction(action, sender);
  return true;
}
