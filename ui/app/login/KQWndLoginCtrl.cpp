#include "ui/app/login/KQWndLoginCtrl.h"

#include <algorithm>
#include <cstdlib>

#include "platform/appkit/NSAlert.h"
#include "platform/appkit/NSApplication.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/open_url.h"
#include "ui/app/GlobalMethods.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/app/front/MeetingFrontManager.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/app/front/PrivateServerLoginInfos.h"
#include "ui/app/login/LoginInputRules.h"
#include "ui/app/net/FeatureManager.h"
#include "ui/app/net/NetworkUtils.h"
#include "ui/bridges/adaptors/ConfConfigAdaptor.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/PaasOnlineManager.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/models/UpdateVersionModel.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/strings/TextFormat.h"
#include "ui/foundation/support/AppWindows.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/KQCountdownManager.h"
#include "ui/foundation/support/KQTools.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/foundation/support/UiServices.h"
#include "ui/foundation/widgets/KQComboBox.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/foundation/windows/NSAlertAdditions.h"
#include "ui/foundation/windows/TitleBarWindows.h"
#include "ui/foundation/windows/WindowAdditions.h"

namespace {

constexpr const char* kPhoneCountdownKey = "kPhoneLoginTimeDownIdentifier";
constexpr const char* kLocalFeatureVersionKey = "localFeatureVersion";
constexpr unsigned long kAddressFieldMax = 128;
constexpr unsigned long kPortFieldMax = 5;
// Shorter update addresses are not offered for download.
constexpr unsigned long kMinDownloadUrlLength = 11;
constexpr int kPhoneLogin = 1;

std::shared_ptr<KQWndLoginCtrl>& Shared() {
  static std::shared_ptr<KQWndLoginCtrl> controller;
  return controller;
}

std::string Utf8(const std::shared_ptr<NSString>& text) { return text ? text->utf8() : std::string(); }
std::string Utf8(const char* text) { return text ? text : ""; }

bool HistoryHolds(const NSArray& list, const std::string& text) {
  return std::any_of(list.items().begin(), list.items().end(),
                     [&](const Id& item) { return item && item->description() == text; });
}

// A clipped copy of the field's text when it is longer than allowed.
void ClipField(NSTextField& field, unsigned long max) {
  const auto value = NSString::from(field.stringValue());
  if (value->length() <= max) return;
  const std::u16string clipped = value->utf16().substr(0, max);
  field.setStringValue(NSString::fromUTF16(clipped)->utf8());
}

// A button of the navigation bar: one picture, a tool tip, the controller's action.
std::shared_ptr<KQImageStateButton> NavButton(NSRect frame, const char* image, const char* tip,
                                              const std::shared_ptr<NSResponder>& target, const char* action) {
  auto button = KQImageStateButton::make(frame);
  button->addStateImage(NSImage::imageNamed(image));
  button->setButtonState(1);
  button->setStateToolTip(tip);
  button->setTarget(target);
  button->setAction(action);
  return button;
}

std::shared_ptr<NSButton> SheetButton(NSRect frame, const std::shared_ptr<NSResponder>& target, const char* action) {
  auto button = NSButton::make(frame);
  button->setTarget(target);
  button->setAction(action);
  return button;
}

}  // namespace

std::shared_ptr<KQWndLoginCtrl> KQWndLoginCtrl::instance() {
  auto& shared = Shared();
  if (!shared) shared = std::make_shared<KQWndLoginCtrl>();
  return shared;
}

void KQWndLoginCtrl::resetInstance() {
  auto& shared = Shared();
  if (!shared) return;
  shared->closeAlert();
  if (shared->isWindowLoaded()) {
    if (auto sheet = shared->m_sheet; sheet && sheet->sheetParent()) shared->window()->endSheet(sheet);
    shared->window()->close();
  }
  NSNotificationCenter::defaultCenter().removeObserver(shared->m_observer.get());
  shared.reset();
}

std::shared_ptr<KQWndLoginCtrl> KQWndLoginCtrl::self() {
  return std::static_pointer_cast<KQWndLoginCtrl>(shared_from_this());
}

MeetingFrontService& KQWndLoginCtrl::front() {
  if (!m_front) m_front = MeetingFrontService::instance();
  return *m_front;
}

ConfConfigAdaptor* KQWndLoginCtrl::config() const {
  if (m_config) return m_config;
  auto* container = ConfDataContainerAdaptor::getInstance();
  return container ? container->config.get() : nullptr;
}

std::string KQWndLoginCtrl::text(const std::string& key) const {
  auto value = KQCommonString::getCommonStringByKey(key);
  return value ? value->utf8() : key;
}

// Set-up.

void KQWndLoginCtrl::loadWindow() {
  // The picture and the pane fill the window; its title bar, hidden, lies over their
  // top with the standard buttons.
  auto made = KQWndImageTitlebarBase::make(NSMakeRect(0, 0, kWidth, kHeight),
                                           NSWindowStyleMaskTitled | NSWindowStyleMaskClosable |
                                               NSWindowStyleMaskMiniaturizable | NSWindowStyleMaskFullSizeContentView);
  made->setFrame(NSMakeRect(0, 0, kWidth, kHeight));
  made->setReleasedWhenClosed(false);
  setWindow(made);
}

void KQWndLoginCtrl::windowDidLoad() {
  KQWindowController::windowDidLoad();
  m_isDisplayServerAddress = true;
  setupUI();
  bindViewModel();
  std::weak_ptr<KQWndLoginCtrl> weak = self();
  auto& centre = NSNotificationCenter::defaultCenter();
  centre.addObserver(
      m_observer,
      [weak](NSObject&, const NSNotification&) {
        if (auto me = weak.lock()) me->userKicked();
      },
      "UserKicked", nullptr);
  centre.addObserver(
      m_observer,
      [weak](NSObject&, const NSNotification&) {
        if (auto me = weak.lock()) me->setIsHiddenBackButton(true);
      },
      kNotificationLoginPop, nullptr);
}

void KQWndLoginCtrl::setupUI() {
  auto w = window();
  if (auto titled = std::dynamic_pointer_cast<KQWndImageTitlebarBase>(w)) {
    titled->setTitlebarImage(NSImage::imageNamed("img-login-titlebar"));
    titled->setHiddenTitleBar(true);
  }
  w->setDelegate(windowDelegate());
  hookCloseAction(*w, "performLoginClose", std::static_pointer_cast<NSResponder>(shared_from_this()));
  auto content = w->contentView();
  content->setWantsLayer(true);
  content->layer().masksToBounds = true;
  content->layer().cornerRadius = 5.0;
  setBl_backgroundColor(*content, NSColor::whiteColor());
  w->setBackgroundColor(NSColor::clearColor());

  m_imgView = NSImageView::make(NSMakeRect(0, 0, kPictureWidth, kHeight));
  m_imgView->setImage(NSImage::imageNamed("login_left_picture"));
  content->addSubview(m_imgView);

  m_pane = NSView::make(NSMakeRect(kPictureWidth, 0, kPaneWidth, kHeight));
  setBl_backgroundColor(*m_pane, hexStringToColor(kPaneColor));
  content->addSubview(m_pane);
  setupNavUI(m_pane);
  m_loginVC = AppWindows::makeLoginEntryView();
  if (m_loginVC) {
    if (auto view = m_loginVC->view()) {
      view->setFrame(NSMakeRect(0, 0, kPaneWidth, kHeight - kNavBarHeight));
      m_pane->addSubview(view);
    }
  }

  m_viewLoad = NSView::make(m_pane->frame());
  setBl_backgroundColor(*m_viewLoad, NSColor::whiteColor());
  m_loading = KQLoading::make(NSMakeRect((kPaneWidth - KQLoading::kSide) / 2, kHeight / 2,
                                         KQLoading::kSide, KQLoading::kSide));
  m_viewLoad->addSubview(m_loading);
  m_labLoadState = BLLabel::make(NSMakeRect(0, kHeight / 2 - 30, kPaneWidth, 20));
  m_viewLoad->addSubview(m_labLoadState);
  m_viewLoad->setHidden(true);
  content->addSubview(m_viewLoad);

  setupSettingSheet();
  m_sheet->setDefaultButton(m_btnSave);

  updateLoginInfo();
  m_isLoginWithParam = false;
}

void KQWndLoginCtrl::setupNavUI(const std::shared_ptr<NSView>& pane) {
  const auto target = std::static_pointer_cast<NSResponder>(shared_from_this());
  m_navBar = NSView::make(NSMakeRect(0, kHeight - kNavBarHeight, kPaneWidth, kNavBarHeight));
  setBl_backgroundColor(*m_navBar, hexStringToColor(kPaneColor));
  pane->addSubview(m_navBar);

  m_backBtn = KQBackButton::make(NSMakeRect(0, (kNavBarHeight - KQBackButton::kHeight) / 2, KQBackButton::kWidth,
                                            KQBackButton::kHeight));
  m_backBtn->setTarget(target);
  m_backBtn->setAction("backBtnAction");
  m_backBtn->setHidden(true);
  m_navBar->addSubview(m_backBtn);

  m_setBtn = NavButton(NSMakeRect(340, 0, 30, 30), "login_titlebar_set", "systemSetWnd_Title", target,
                       "networkSettingAction");
  m_navBar->addSubview(m_setBtn);
  m_helpBtn = NavButton(NSMakeRect(310, 0, 30, 30), "login_titlebar_help", "loginWnd_btn_OnlineHelp", target,
                        "onlineHelpAction");
  m_helpBtn->setHidden(true);
  m_navBar->addSubview(m_helpBtn);
}

void KQWndLoginCtrl::setupSettingSheet() {
  const auto target = std::static_pointer_cast<NSResponder>(shared_from_this());
  m_sheet = NSPanel::make(NSMakeRect(0, 0, kSheetWidth, kSheetHeight), NSWindowStyleMaskBorderless);
  m_sheet->setReleasedWhenClosed(false);
  auto content = m_sheet->contentView();
  setBl_backgroundColor(*content, NSColor::whiteColor());

  m_btnCustom = SheetButton(NSMakeRect(30, 145, 320, 22), target, "onSetServerAddr");
  m_btnCustom->setButtonType(NSButtonType::kSwitch);
  content->addSubview(m_btnCustom);

  m_labAddress = BLLabel::make(NSMakeRect(20, 106, 90, 20));
  content->addSubview(m_labAddress);
  m_cmbAddress = KQComboBox::make(NSMakeRect(115, 103, 235, 26));
  m_cmbAddress->setUsesDataSource(true);
  m_cmbAddress->setDataSource(std::static_pointer_cast<NSComboBoxDataSource>(self()));
  content->addSubview(m_cmbAddress);

  m_labPort = BLLabel::make(NSMakeRect(20, 68, 90, 20));
  content->addSubview(m_labPort);
  m_editPort = BRNumberField::make(NSMakeRect(115, 65, 110, 26));
  content->addSubview(m_editPort);

  m_btnCancel = SheetButton(NSMakeRect(170, 18, 84, 30), target, "onSetLoginCancel");
  content->addSubview(m_btnCancel);
  m_btnSave = SheetButton(NSMakeRect(266, 18, 84, 30), target, "onSaveCustomServerParam");
  content->addSubview(m_btnSave);

  for (NSTextField* field : {static_cast<NSTextField*>(m_cmbAddress.get()), static_cast<NSTextField*>(m_editPort.get())}) {
    field->setBordered(true);
    field->setBezeled(true);
    field->setDrawsBackground(true);
  }
  const auto delegate = std::static_pointer_cast<NSComboBoxDelegate>(self());
  m_cmbAddress->setDelegate(delegate);
  m_editPort->setDelegate(delegate);
}

void KQWndLoginCtrl::bindViewModel() {
  PaasOnlineManager* presence = m_presence ? m_presence : &PaasOnlineManager::instance();
  m_presence = presence;
  std::weak_ptr<KQWndLoginCtrl> weak = self();
  presence->signalOnline.subscribe(m_observer, [weak](const Id&) {
    auto* steps = UiServices::homeWindow();
    // The step as it is when the event arrives, before the hop.
    if (!steps || steps->applicationStep() != IHomeWindow::kStepLogin) return;
    dispatchMainAsync([weak] {
      if (auto me = weak.lock()) me->loginSuccess();
    });
  });
  presence->signalOffline.subscribe(m_observer, [weak](const Id& value) {
    auto me = weak.lock();
    auto number = std::dynamic_pointer_cast<NSNumber>(value);
    if (me && number) me->onOffline(number->integerValue());
  });
}

void KQWndLoginCtrl::languageChanged() {
  KQWindowController::languageChanged();
  if (!isWindowLoaded()) return;
  if (auto titled = std::dynamic_pointer_cast<KQWndImageTitlebarBase>(window()))
    titled->setTitlebarText(text("MainTitle"));
  m_btnCustom->setTitle(text("loginWnd_btn_CustomServer"));
  m_labAddress->setText(NSString::from("loginWnd_lab_SrvAddress"));
  m_labPort->setText(NSString::from("loginWnd_lab_Port"));
  m_btnCancel->setTitle(text("loginWnd_btn_Cancel"));
  m_btnSave->setTitle(text("loginWnd_btn_Save"));
  m_labLoadState->setText(NSString::from("loginWnd_lab_LoadState"));
  m_isDisplayServerAddress = std::atoll(text("DisplayServerAddress").c_str()) != 0;
}

// Each showing.

void KQWndLoginCtrl::onAfterShowWindow() {
  closeAlert();
  showRegisterButtonForEdition();
  showLoadingView(false);
  const bool custom = front().isCustomServer();
  m_btnCustom->setState(custom ? NSControlStateValueOn : NSControlStateValueOff);
  setServerFieldsEnabled(custom);
  auto& servers = PrivateServerLoginInfos::sharedInstance();
  if (servers.serverInfos()->count() > 0) {
    m_cmbAddress->reloadData();
    if (auto newest = serverLoginInfo(static_cast<long>(servers.serverInfos()->count()) - 1))
      saveServerParamToCacheWithAddress(Utf8(newest->address), Utf8(newest->port));
  } else if (custom) {
    saveServerParamToCacheWithAddress(Utf8(loginParam->strLastServerAddr),
                                      std::to_string(networkParam->dwServerPort));
  }
  m_isRememberPw = loginParam->bSaveUserPassword != 0;
  KQDataManager::shared().setIsLogin(false);
  if (auto* steps = UiServices::homeWindow()) steps->setApplicationStep(IHomeWindow::kStepLogin);
}

void KQWndLoginCtrl::showRegisterButtonForEdition() {
  if (!m_loginVC) return;
  if (GlobalMethods::isEditionOne()) m_loginVC->setRegisterButtonHidden(!front().isPublicLoginType());
  else if (GlobalMethods::isEditionTwo()) m_loginVC->setRegisterButtonHidden(true);
}

void KQWndLoginCtrl::saveServerParamToCacheWithAddress(const std::string& address, const std::string& port) {
  front().loginInfo->setAddress(NSString::from(address));
  front().loginInfo->port = NSString::from(port);
  front().saveLoginParam2Cache(*loginParam);
}

void KQWndLoginCtrl::updateLoginInfo() {
  if (!loginParam) loginParam = std::make_shared<LoginParamObj>();
  if (!networkParam) networkParam = std::make_shared<NetworkParamObj>();
  if (auto* c = config()) {
    c->ReadLoginParam(loginParam.get());
    c->ReadNetParam(networkParam.get());
  }
  loginParam->bLoginWithUnRegister = 1;
}

// Sign-ins.

void KQWndLoginCtrl::failWith(const std::string& key) {
  showLoadingView(false);
  showMsg(text(key), window());
}

bool KQWndLoginCtrl::passesClockAndNetwork() {
  const std::string clock = loginrules::CheckHttpsTime(m_clock ? m_clock() : std::chrono::system_clock::now());
  if (!clock.empty()) {
    failWith(clock);
    return false;
  }
  if (!(m_networkCheck ? m_networkCheck() : NetworkUtils::isNetworkAvailable())) {
    failWith("NetworkDisconnect");
    return false;
  }
  return true;
}

void KQWndLoginCtrl::accountLoginWithAccount(const std::string& account, const std::string& password,
                                             bool rememberPassword) {
  window();  // the window and its parameters, on first use
  startAccountRoad(0, loginrules::CheckAccount(account, password, *loginParam->lsUserName), account, password,
                   rememberPassword);
}

void KQWndLoginCtrl::phoneLoginWithPhone(const std::string& phone, const std::string& code) {
  window();
  startAccountRoad(kPhoneLogin, loginrules::CheckPhone(phone, code), phone, code, false);
}

void KQWndLoginCtrl::startAccountRoad(int64_t kind, const std::string& refused, const std::string& user,
                                      const std::string& secret, bool remember) {
  front().accountLoginType = kind;
  if (!refused.empty()) {
    failWith(refused);
    return;
  }
  if (!passesClockAndNetwork()) return;
  showLoadingView(true);
  m_isRememberPw = remember;
  saveLoginParamToCacheWithAccount(user, secret);
  requestEntranceConfig();
}

void KQWndLoginCtrl::saveLoginParamToCacheWithAccount(const std::string& account, const std::string& password) {
  loginParam->nUserLoginType = 1;
  loginParam->bLoginWithUnRegister = 0;
  loginParam->bRunFromCmdLine = 0;
  loginParam->strLastUserName = NSMutableString::make(loginrules::TrimBlanks(account));
  loginParam->strUserPassword = NSMutableString::make(password);
  loginParam->bSaveUserPassword = m_isRememberPw ? 1 : 0;
  auto& info = *front().loginInfo;
  info.userName = NSString::from(loginParam->strLastUserName->utf8());
  info.password = NSString::from(password);
  info.isMD5Pwd = loginParam->bMD5Pwd;
  info.userLoginType = loginParam->nUserLoginType;
  front().saveLoginParam2Cache(*loginParam);
}

void KQWndLoginCtrl::joinMeetingWithRoomId(const std::string& roomId, const std::string& roomPassword,
                                           const std::string& nickName) {
  window();  // the window and its parameters, on first use
  const std::string refused = loginrules::CheckRoom(roomId, nickName, *loginParam->lsNickName);
  if (!refused.empty()) {
    failWith(refused);
    return;
  }
  if (!passesClockAndNetwork()) return;
  showLoadingView(true);
  saveRoomParamToCache(roomId, roomPassword, nickName);
  requestEntranceConfig();
}

void KQWndLoginCtrl::saveRoomParamToCache(const std::string& roomId, const std::string& roomPassword,
                                          const std::string& nickName) {
  loginParam->nUserLoginType = 2;
  loginParam->bLoginWithUnRegister = 1;
  loginParam->bRunFromCmdLine = 0;
  loginParam->nJoinType = 0;
  loginParam->dwLoginRoomID = std::strtoull(roomId.c_str(), nullptr, 10);
  loginParam->strLastNickName = NSMutableString::make(nickName);
  loginParam->strRoomPassword = NSMutableString::make(roomPassword);
  auto& info = *front().loginInfo;
  info.roomID = static_cast<uint32_t>(loginParam->dwLoginRoomID);
  info.nickName = NSString::from(nickName);
  auto room = std::make_shared<RoomInfoObj>();
  room->strRoomNodeID = NSMutableString::make(front().isCustomServer() || front().isPublicLoginType() ? "" : "1");
  room->dwRoomID = loginParam->dwLoginRoomID;
  if (auto* store = UiServices::meetingDataStore()) store->setCurrentRoomInfo(room);
  info.userLoginType = 2;
  front().saveLoginParam2Cache(*loginParam);
}

void KQWndLoginCtrl::onLoginWithParam(KQUrlLoginParam param) {
  window();  // the window and its parameters, on first use
  m_urlParam = param;
  m_urlHadRoom = param.sRoomID && *param.sRoomID;
  m_isLoginWithParam = true;
  const std::string server = Utf8(param.sSvr);
  if (!server.empty()) {
    front().loginInfo->setAddress(NSString::from(server));
    // A port outside 1 to 65535 counts as absent.
    if (const unsigned port = loginrules::PortValue(std::to_string(param.nPort)))
      front().loginInfo->port = NSString::from(std::to_string(port));
  }
  if (m_urlHadRoom) {
    auto room = std::make_shared<RoomInfoObj>();
    room->dwRoomID = std::strtoull(param.sRoomID, nullptr, 10);
    if (auto* store = UiServices::meetingDataStore()) store->setCurrentRoomInfo(room);
  }
  loginParam->bRunFromCmdLine = 1;
  loginParam->bMD5Pwd = param.bMD5Pwd ? 1 : 0;
  loginParam->strRoomPassword = NSMutableString::make(Utf8(param.sRoomPwd));
  if (!server.empty()) {
    ClientConfigObj client;
    if (auto* c = config()) c->ReadClientConfig(&client);
    const bool isDefault = HistoryHolds(*client.lsDefServer, server);
    if ((!isDefault || m_isDisplayServerAddress) && !HistoryHolds(*loginParam->lsServerAddr, server))
      loginParam->lsServerAddr->addObject(NSString::from(server));
  }
  front().setLoginType(1);
  switch (param.nLoginType) {
    case 1:
      joinMeetingWithRoomId(Utf8(param.sRoomID), loginParam->strRoomPassword->utf8(), Utf8(param.sNickName));
      break;
    case 0: accountLoginWithAccount(Utf8(param.sUserName), Utf8(param.sUserPwd), false); break;
    default: break;
  }
  // The texts were the caller's for this call only.
  m_urlParam.sUserName = m_urlParam.sRoomID = m_urlParam.sRoomPwd = m_urlParam.sUserPwd = m_urlParam.sSvr =
      m_urlParam.sNickName = nullptr;
}

void KQWndLoginCtrl::reloginAccount() {
  window();  // the window and its parameters, on first use
  showLoadingView(true);
  requestEntranceConfig();
}

void KQWndLoginCtrl::resetLoginInfoAfterUrlLogin() {
  if (!front().isOpenByLink()) return;
  front().recoveryUrlLoginType();
  updateLoginInfo();
  NSUserDefaults::standardUserDefaults().setBool(false, MeetingFrontService::kOpenByLinkKey);
}

// The road: entrance, addresses, login.

void KQWndLoginCtrl::requestEntranceConfig() {
  std::weak_ptr<KQWndLoginCtrl> weak = self();
  front().kq_requestEntranceConfig([weak](NSInteger code, NSInteger, const std::shared_ptr<NSString>& version) {
    auto me = weak.lock();
    if (!me) return;
    if (code != 1) {
      me->failWith(code == -1 ? "ServiceVersionTooLow" : "File_Error_2");
      me->back2LoginInPrivate();
      return;
    }
    if (!me->checkServerVersion(Utf8(version))) {
      me->showLoadingView(false);
      return;
    }
    FeatureManager::setLoginTypeFeature(me->front().isPublicLoginType());
    MeetingFrontManager::instance()->updateCustomNetworkFeature();
    me->fetchServiceAddresses();
  });
}

bool KQWndLoginCtrl::checkServerVersion(const std::string& version) {
  if (loginrules::ServerVersionSupported(version, front().isPublicLoginType())) return true;
  closeAlert();
  std::weak_ptr<KQWndLoginCtrl> weak = self();
  NSAlertBLAdd::installSheetRule();
  auto alert = NSAlert::make();
  alert->addButtonWithTitle(text("Download"));
  alert->addButtonWithTitle(text("Common_String_Cancel"));
  alert->setMessageText("");
  alert->setInformativeText(text("DownloadInstallSpecificVersion"));
  alert->setAlertStyle(NSAlertStyle::kWarning);
  m_alert = alert;
  alert->beginSheetModalForWindow(window(), [weak, shown = alert.get()](long response) {
    auto me = weak.lock();
    if (!me) return;
    if (me->m_alert.get() == shown) me->m_alert.reset();
    if (response != NSAlert::kAlertFirstButtonReturn) return;
    me->front().kq_fetchServerAddresses([weak](NSInteger, bool) {
      auto again = weak.lock();
      if (!again) return;
      const std::string url = again->front().configUrl;
      std::string reason;
      if (url.empty() || !KQTools::isOpenableUpdateUrl(url)) again->showMsg(again->text("FailedObtainDownload"), again->window());
      else if (!platform::OpenUrl(url, &reason)) UiLogLine("KQWndLoginCtrl: the download page could not be opened: %s", reason.c_str());
    });
  });
  return false;
}

void KQWndLoginCtrl::fetchServiceAddresses() {
  std::weak_ptr<KQWndLoginCtrl> weak = self();
  front().kq_fetchServerAddresses([weak](NSInteger code, bool access) {
    dispatchMainAsync([weak, code, access] {
      auto me = weak.lock();
      if (!me) return;
      if (!access) {
        me->failWith(code == 2 ? "SaveServerAddressFailed" : "GetServerAddressFailed");
        me->back2LoginInPrivate();
        return;
      }
      auto answer = [weak](NSInteger type, const Id& model, const std::string& message) {
        if (auto again = weak.lock()) again->onLoginAnswer(type, model, message);
      };
      if (me->loginParam->nUserLoginType == 1) me->front().kq_loginWithAccount(answer);
      else me->front().kq_loginWithRoomID(answer);
    });
  });
}

void KQWndLoginCtrl::onLoginAnswer(long long type, const Id& model, const std::string& message) {
  switch (type) {
    case 2: loginSuccess(); break;
    case 1:
      if (auto update = std::dynamic_pointer_cast<UpdateVersionModel>(model)) updatePrompt(*update);
      else failWith("GetServerAddressFailed");
      break;
    case 0:
      showLoadingView(false);
      showMsg(message, window());
      if (loginParam->nUserLoginType == 1) back2LoginInPrivate();
      break;
    default: break;
  }
}

void KQWndLoginCtrl::back2LoginInPrivate() {
  if (front().isPublicLoginType() || KQTools::isSupportOnline()) return;
  auto* home = UiServices::homeWindow();
  if (home && home->applicationStep() == IHomeWindow::kStepHome) home->back2Login();
}

void KQWndLoginCtrl::updatePrompt(const UpdateVersionModel& model) {
  window();  // the window and its parameters, on first use
  closeAlert();
  NSAlertBLAdd::installSheetRule();
  const std::string url = Utf8(model.updateUrl);
  const bool optional = model.optionalUpdate != 0;
  // Only an absolute https address goes to the browser; another is not offered at all.
  const bool download = model.updateUrl && model.updateUrl->length() >= kMinDownloadUrlLength &&
                        KQTools::isOpenableUpdateUrl(url);
  auto alert = NSAlert::make();
  std::vector<std::string> roles;
  if (download) {
    alert->addButtonWithTitle(text("updateMsg_DownloadClientFromWeb"));
    roles.push_back("download");
  }
  if (optional) {
    alert->addButtonWithTitle(text("updateMsg_UpdateLater"));
    roles.push_back("later");
  }
  if (roles.empty()) {
    // A required update the client cannot fetch: the text is shown and the sign-in ends.
    alert->addButtonWithTitle(text("Common_String_Ok"));
    roles.push_back("end");
    UiLogLine("KQWndLoginCtrl: update required but its address is not an absolute https address (%zu characters)",
              url.size());
  }
  alert->setMessageText(Utf8(model.title));
  alert->setAlertStyle(NSAlertStyle::kWarning);
  alert->setInformativeText(FormatLocalizedText(text(optional ? "updateMsg_CanUpdateClient" : "updateMsg_MustUpdateClient"),
                                                {Utf8(model.version), Utf8(model.desc)}));
  if (!optional) showLoadingView(false);
  m_alert = alert;
  std::weak_ptr<KQWndLoginCtrl> weak = self();
  alert->beginSheetModalForWindow(window(), [weak, roles, url, shown = alert.get()](long response) {
    auto me = weak.lock();
    if (!me) return;
    if (me->m_alert.get() == shown) me->m_alert.reset();
    const long index = response - NSAlert::kAlertFirstButtonReturn;
    if (index < 0 || index >= static_cast<long>(roles.size())) return;
    const std::string& role = roles[static_cast<size_t>(index)];
    if (role == "later") {
      me->continueAfterUpdateLater();
    } else if (role == "download") {
      std::string reason;
      if (platform::OpenUrl(url, &reason)) {
        KQTools::terminateApp();
        return;
      }
      UiLogLine("KQWndLoginCtrl: the update address could not be opened: %s", reason.c_str());
      me->failWith("FailedObtainDownload");
    } else {
      me->showLoadingView(false);
    }
  });
}

void KQWndLoginCtrl::continueAfterUpdateLater() {
  if (!KQTools::isSupportOnline()) {
    loginSuccess();
  } else if (loginParam->bLoginWithUnRegister) {
    front().kq_continueLoginMeetingRoom();
  } else {
    std::weak_ptr<KQWndLoginCtrl> weak = self();
    front().kq_passLogin([weak](NSInteger flag, const Id&, const std::string& message) {
      auto me = weak.lock();
      if (!me || flag != 0) return;
      me->showLoadingView(false);
      me->showMsg(message, me->window());
    });
  }
}

void KQWndLoginCtrl::loginSuccess() {
  window();  // the window and its parameters, on first use
  closeAlert();
  showLoadingView(false);
  window()->close();
  loginParam->token = NSMutableString::make(
      front().accountLoginType == kPhoneLogin ? MeetingFrontManager::instance()->getAccountAuthentication() : "");
  front().saveLoginParam2Config(*loginParam);
  const bool linkWithRoom = front().isOpenByLink() && m_urlHadRoom;
  if (loginParam->nUserLoginType == 1 && !linkWithRoom) {
    KQCountdownManager::sharedSingleton()->stopCountdownWithKey(kPhoneCountdownKey);
    if (front().accountLoginType == 0)
      PrivateServerLoginInfos::sharedInstance().saveAccountInfoWithName(
          loginParam->strLastUserName->utf8(), m_isRememberPw ? loginParam->strUserPassword->utf8() : "");
    if (auto* home = UiServices::homeWindow()) home->showHomeWindow();
    return;
  }
  if (auto* startup = UiServices::startupRoomWindow()) {
    startup->setIsReconnectModel(false);
    startup->showKQWindow();
    startup->startupMeetingRoom();
  }
}

// Presence.

void KQWndLoginCtrl::onOffline(long long code) {
  if (code == 0 || !isWindowLoaded() || !window()->isVisible()) return;
  showLoadingView(false);
  if (code == 50002) {
    userKicked();
  } else if (code == 36) {
    if (m_presence->isInMeeting()) {
      userCanNotLogin();
    } else {
      m_presence->logout();
      loginConflict();
    }
  } else {
    showMsg(text("loginPaas_Error_" + std::to_string(static_cast<unsigned long>(code))), window());
  }
}

void KQWndLoginCtrl::showPresenceAlert(const std::string& message, const std::vector<std::string>& buttons,
                                       std::function<void(long)> handler) {
  closeAlert();
  std::weak_ptr<KQWndLoginCtrl> weak = self();
  auto holder = std::make_shared<std::weak_ptr<NSAlert>>();
  m_alert = NSAlertBLAdd::showAlertWithTitle(
      "", message, buttons, nullptr, window(), [weak, holder, handler = std::move(handler)](long response) {
        if (auto me = weak.lock(); me && me->m_alert == holder->lock()) me->m_alert.reset();
        if (handler) handler(response);
      });
  *holder = m_alert;
}

void KQWndLoginCtrl::userKicked() {
  showPresenceAlert(FormatLocalizedText(text("LoginKicked"), {loginParam->strLastUserName->utf8()}),
                    {"Common_String_Ok"}, nullptr);
}

void KQWndLoginCtrl::userCanNotLogin() {
  showPresenceAlert(FormatLocalizedText(text("InMeetingCanNotLogin"), {loginParam->strLastUserName->utf8()}),
                    {"mainframeWnd_btn_IKnow"}, nullptr);
}

void KQWndLoginCtrl::loginConflict() {
  std::weak_ptr<KQWndLoginCtrl> weak = self();
  showPresenceAlert(FormatLocalizedText(text("loginPaas_Error_36"), {loginParam->strLastUserName->utf8()}),
                    {"recore_Cancel", "CarryOn"}, [weak](long response) {
                      auto me = weak.lock();
                      if (!me || response != NSAlert::kAlertFirstButtonReturn + 1) return;
                      // Shown after the conflict alert is down.
                      dispatchMainAsync([weak] {
                        auto again = weak.lock();
                        if (!again) return;
                        if (again->m_presence->isInMeeting()) again->userCanNotLogin();
                        else again->m_presence->relogin();
                      });
                    });
}

// Messages and parts.

void KQWndLoginCtrl::showMsg(const std::string& message, const std::shared_ptr<NSWindow>& parent) {
  closeAlert();
  NSAlertBLAdd::installSheetRule();
  auto alert = NSAlert::make();
  alert->addButtonWithTitle(text("Common_String_Ok"));
  alert->setMessageText("");
  alert->setInformativeText(message);
  alert->setAlertStyle(NSAlertStyle::kWarning);
  m_alert = alert;
  std::weak_ptr<KQWndLoginCtrl> weak = self();
  alert->beginSheetModalForWindow(parent ? parent : window(), [weak, shown = alert.get()](long) {
    if (auto me = weak.lock(); me && me->m_alert.get() == shown) me->m_alert.reset();
  });
}

void KQWndLoginCtrl::showErrorByErrorCode(uint8_t kind, long long code) {
  showLoadingView(false);
  showMsg(Utf8(KQCommonString::getErrorMsgStringByErrorCode(kind == 1, code)), window());
}

void KQWndLoginCtrl::closeAlert() {
  if (!m_alert) return;
  auto alert = std::move(m_alert);
  m_alert.reset();
  NSAlertBLAdd::closeSheetModal(alert);
}

void KQWndLoginCtrl::setIsHiddenBackButton(bool hidden) {
  if (m_backBtn) m_backBtn->setHidden(hidden);
}

void KQWndLoginCtrl::showLoadingView(bool show) {
  if (!m_viewLoad) return;
  if (show) {
    m_loading->startLoading();
    m_viewLoad->setHidden(false);
  } else {
    m_loading->stopLoading();
    m_viewLoad->setHidden(true);
  }
}

bool KQWndLoginCtrl::isLoadingViewShown() const { return m_viewLoad && !m_viewLoad->isHidden(); }

// The server sheet.

void KQWndLoginCtrl::setServerFieldsEnabled(bool enabled) {
  for (NSTextField* field : {static_cast<NSTextField*>(m_cmbAddress.get()), static_cast<NSTextField*>(m_editPort.get())}) {
    field->setEditable(enabled);
    field->setSelectable(enabled);
    field->setEnabled(enabled);
  }
}

void KQWndLoginCtrl::showSettingSheet() {
  auto w = window();
  if (w->attachedSheet() == m_sheet) return;
  m_isCustomAddress = m_btnCustom->state() == NSControlStateValueOn;
  m_srvAddress = m_cmbAddress->stringValue();
  m_srvPort = m_editPort->stringValue();
  m_cmbAddress->reloadData();
  w->beginSheet(m_sheet);
}

long KQWndLoginCtrl::numberOfItemsInComboBox(NSComboBox& comboBox) {
  if (&comboBox != m_cmbAddress.get()) return 0;
  return static_cast<long>(PrivateServerLoginInfos::sharedInstance().serverInfos()->count());
}

std::string KQWndLoginCtrl::comboBoxObjectValueForItemAtIndex(NSComboBox& comboBox, long index) {
  if (&comboBox != m_cmbAddress.get()) return {};
  auto server = serverLoginInfo(index);
  return server ? Utf8(server->address) : std::string();
}

unsigned long KQWndLoginCtrl::comboBoxIndexOfItemWithStringValue(NSComboBox& comboBox, const std::string& value) {
  if (&comboBox != m_cmbAddress.get()) return NSNotFound;
  const int64_t index = PrivateServerLoginInfos::sharedInstance().indexAtAddress(value);
  return index == PrivateServerLoginInfos::kNotFound ? NSNotFound : static_cast<unsigned long>(index);
}

std::shared_ptr<PrivateServerObj> KQWndLoginCtrl::serverLoginInfo(long index) const {
  const auto& list = PrivateServerLoginInfos::sharedInstance().serverInfos();
  if (index < 0 || static_cast<size_t>(index) >= list->count()) return nullptr;
  return PrivateServerLoginInfos::unarchiveServer(list->items()[static_cast<size_t>(index)]);
}

std::shared_ptr<AccountInfoObj> KQWndLoginCtrl::accountInfo(long index) const {
  const auto& list = PrivateServerLoginInfos::sharedInstance().accountInfos();
  const long count = static_cast<long>(list->count());
  if (index < 0 || index >= count) return nullptr;
  return PrivateServerLoginInfos::unarchiveAccount(list->items()[static_cast<size_t>(count - 1 - index)]);
}

void KQWndLoginCtrl::comboBoxSelectionDidChange(const NSNotification&) {
  if (auto server = serverLoginInfo(m_cmbAddress->indexOfSelectedItem()))
    m_editPort->setStringValue(Utf8(server->port));
}

void KQWndLoginCtrl::controlTextDidChange(const NSNotification& notification) {
  const auto* field = notification.object().get();
  if (field == m_cmbAddress.get()) ClipField(*m_cmbAddress, kAddressFieldMax);
  else if (field == m_editPort.get()) ClipField(*m_editPort, kPortFieldMax);
}

void KQWndLoginCtrl::onSetServerAddr() {
  const bool custom = m_btnCustom->state() == NSControlStateValueOn;
  front().setLoginType(custom ? 1 : 0);
  setServerFieldsEnabled(custom);
}

void KQWndLoginCtrl::applyServerSetting(bool custom, const std::string& address, const std::string& port,
                                        bool writePort) {
  front().loginInfo->customService = custom ? 1 : 0;
  if (custom) {
    PrivateServerLoginInfos::sharedInstance().savePrivateServerWithAddress(address, port);
    if (writePort && !front().isOpenByLink()) {
      networkParam->dwServerPort = loginrules::PortValue(port);
      if (auto* c = config()) c->WriteNetParam(networkParam.get());
    }
  }
  if (!HistoryHolds(*loginParam->lsServerAddr, address)) loginParam->lsServerAddr->addObject(NSString::from(address));
  saveServerParamToCacheWithAddress(address, port);
}

void KQWndLoginCtrl::onSaveCustomServerParam() {
  const bool custom = m_btnCustom->state() == NSControlStateValueOn;
  const std::string address = m_cmbAddress->stringValue();
  const std::string port = m_editPort->stringValue();
  if (custom) {
    const std::string refused = loginrules::CheckServer(address, port);
    if (!refused.empty()) {
      showMsg(text(refused), m_sheet);
      return;
    }
  }
  applyServerSetting(custom, address, port, true);
  if (m_loginVC) m_loginVC->setRegisterButtonHidden(true);
  front().loginInfo->requestConfig = 0;
  std::weak_ptr<KQWndLoginCtrl> weak = self();
  front().kq_requestEntranceConfig([weak](NSInteger code, NSInteger, const std::shared_ptr<NSString>& version) {
    auto me = weak.lock();
    if (!me) return;
    if (code != 1) {
      me->showMsg(me->text(code == -1 ? "ServiceVersionTooLow" : "File_Error_2"), me->window());
      return;
    }
    if (me->checkServerVersion(Utf8(version)) && GlobalMethods::isEditionOne() && me->m_loginVC)
      me->m_loginVC->setRegisterButtonHidden(!me->front().isPublicLoginType());
  });
  NSUserDefaults::standardUserDefaults().setInteger(0, kLocalFeatureVersionKey);
  window()->endSheet(m_sheet);
  front().H5AddressDict = nullptr;
}

void KQWndLoginCtrl::onSetLoginCancel() {
  m_btnCustom->setState(m_isCustomAddress ? NSControlStateValueOn : NSControlStateValueOff);
  setServerFieldsEnabled(m_isCustomAddress);
  m_cmbAddress->setStringValue(m_srvAddress);
  m_editPort->setStringValue(m_srvPort);
  if (!m_isCustomAddress) front().setLoginType(0);
  window()->endSheet(m_sheet);
}

void KQWndLoginCtrl::updateServerWithCustom(bool custom, const std::string& address, const std::string& port) {
  window();  // the window and its parameters, on first use
  applyServerSetting(custom, address, port, true);
  NSUserDefaults::standardUserDefaults().setInteger(0, kLocalFeatureVersionKey);
  front().H5AddressDict = nullptr;
}

// Navigation bar and window.

void KQWndLoginCtrl::backBtnAction() {
  NSNotificationCenter::defaultCenter().postNotification(kNotificationLoginBackBtn);
}

void KQWndLoginCtrl::networkSettingAction() {
  if (auto* preferences = AppWindows::preferences()) preferences->onSystemSet();
}

bool KQWndLoginCtrl::windowShouldClose(const std::shared_ptr<NSWindow>& closing) {
  if (closing == m_sheet) {
    window()->endSheet(m_sheet);
  } else if (closing == window()) {
    KQTools::terminateApp();
  }
  return true;
}

bool KQWndLoginCtrl::performAction(const std::string& action, const Id& sender) {
  if (action == "performLoginClose") {
    if (windowShouldClose(window())) window()->close();
  } else if (action == "backBtnAction") backBtnAction();
  else if (action == "networkSettingAction") networkSettingAction();
  else if (action == "onlineHelpAction") {
  } else if (action == "onSetServerAddr") onSetServerAddr();
  else if (action == "onSaveCustomServerParam") onSaveCustomServerParam();
  else if (action == "onSetLoginCancel") onSetLoginCancel();
  else return KQWindowController::performAction(action, sender);
  return true;
}
