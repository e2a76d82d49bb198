#include "ui/app/shell/AppDelegate.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/appkit/NSAlert.h"
#include "platform/appkit/NSStatusItem.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/NSValue.h"
#include "platform/paths.h"
#include "platform/stderr_file.h"
#include "ui/app/GlobalMethods.h"
#include "ui/app/front/MeetingFrontManager.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/app/front/PrivateServerLoginInfos.h"
#include "ui/app/login/KQWndLoginCtrl.h"
#include "ui/app/login/LoginInputRules.h"
#include "ui/app/menu/KQMainMenuController.h"
#include "ui/app/shell/CrashReports.h"
#include "ui/app/shell/ShellWindows.h"
#include "ui/bridges/adaptors/ConfConfigAdaptor.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/NoneStateAdaptor.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/foundation/models/tagOEMInfoObj.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/DiagnosticsServices.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/KQTools.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/foundation/windows/WindowAdditions.h"

namespace {

constexpr const char* kDefaultPrivatePort = "1089";

std::string FormatNow(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  return std::strftime(text, sizeof(text), format, &local) ? text : "";
}

std::string CommonText(const char* key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

void SeedText(NSUserDefaults& defaults, const char* key, const char* value) {
  if (!defaults.objectForKey(key)) defaults.setObject(NSString::from(value), key);
}

}  // namespace

ShellFlags& ShellProcessFlags() {
  static ShellFlags flags;
  return flags;
}

AppDelegate::AppDelegate() = default;

AppDelegate::~AppDelegate() {
  if (m_languageObserver) NSNotificationCenter::defaultCenter().removeObserver(m_languageObserver.get());
}

void AppDelegate::applicationWillFinishLaunching(const std::shared_ptr<NSNotification>&) {
  for (const std::string& scheme : m_surroundings.urlSchemes) {
    m_urlSchemes.push_back(scheme + "://");
    UiLogLine("%s", scheme.c_str());
  }
  auto weak = std::weak_ptr<AppDelegate>(std::static_pointer_cast<AppDelegate>(shared_from_this()));
  NSApplication::shared()->setURLEventHandler([weak](const std::string& url) {
    if (auto self = weak.lock()) self->handleURLEvent(url);
  });
}

void AppDelegate::applicationDidFinishLaunching(const std::shared_ptr<NSNotification>&) {
  auto& defaults = NSUserDefaults::standardUserDefaults();
  auto* adaptor = ConfDataContainerAdaptor::getInstance();
  initLocalDir();                                        // 1
  initStatusBarLogo();                                   // 2
  if (!adaptor->initDataContainer())                     // 3
    UiLogLine("the meeting core did not start");
  else if (m_surroundings.startFrontServices && !m_surroundings.startFrontServices())
    UiLogLine("the front services did not start");
  initLanguage();                                        // 4
  redirectToDocu();                                      // 5
  MeetingFrontService::instance()->recoveryUrlLoginType();  // 6
  IAnalyticsAgent* analytics = DiagnosticsServices::analyticsAgent();
  if (adaptor->config && analytics)                      // 7
    adaptor->config->SetDeviceID(NSString::from(analytics->getUMSUUID()).get());
  if (adaptor->config) {                                 // 8
    tagOEMInfoObj oem;
    KQCommonString::readOemInfo(oem);
    if (!adaptor->config->IsEqualOEMInfo(&oem)) adaptor->config->WriteOEMInfoParam(&oem);
  }
  m_noneConfStateAdaptor = initWithUICallback<NoneStateAdaptor>(shared_from_this());  // 9
  auto weak = std::weak_ptr<AppDelegate>(std::static_pointer_cast<AppDelegate>(shared_from_this()));
  m_languageObserver = NSNotificationCenter::defaultCenter().addObserverForName(  // 10
      kAppLanguageChanged, nullptr, nullptr, [weak](const NSNotification&) {
        if (auto self = weak.lock()) self->onLanguageChanged();
      });
  m_mainMenu = KQMainMenuController::make();             // 11
  m_mainMenu->initInstance();
  m_mainMenu->initAction();
  m_mainMenu->languageChanged();
  m_mainMenu->setEnabledMeetingMenu(false);
  m_mainMenu->setEnabledLayoutMenu(false);
  m_isLaunchFinished = true;                             // 12
  MeetingFrontManager::instance()->initMeetingManager();  // 13
  defaults.setObject(NSNumber::numberWithBool(false), "openByLink");  // 14
  checkLocalConfig();                                    // 15
  if (analytics) {                                       // 16
    auto key = GlobalMethods::appKey(true);
    auto server = defaults.stringForKey("ANALYSIS_HOMEPAGE");
    // The key is a secret of the build: only whether there is one is logged.
    UiLogLine("appkey = %s", key && !key->utf8().empty() ? "(set)" : "(none)");
    analytics->startWithAppKey(key ? key->utf8() : "", 0, server ? server->utf8() : "",
                               GlobalMethods::productVersion()->utf8(), false);
  }
  m_crashReports = std::make_unique<shell::CrashReports>(m_dataFolder);
  m_crashReports->handlePendingAndEnable();              // 17
  m_crashReports->startUpload();                         // 18
  if (IUploadLogTool* upload = DiagnosticsServices::uploadLogTool())  // 19
    upload->removeLocalReportZipFile();
  if (analytics) analytics->postEvent("launch_Mac");     // 20
  startLogin();                                          // 21
  testUI();                                              // 22
  if (m_surroundings.launched) m_surroundings.launched();
}

bool AppDelegate::initLocalDir() {
  const std::string documents = platform::DocumentsDir();
  if (!platform::EnsureDir(documents)) return false;
  m_dataFolder = documents;
  UiLogLine("dataPath:%s", m_dataFolder.c_str());
  auto* adaptor = ConfDataContainerAdaptor::getInstance();
  adaptor->str_localDirPath = m_dataFolder;
  const ShellFlags& flags = ShellProcessFlags();
  if (flags.resetConfigData) {
    const std::string config = m_dataFolder + "configData.xml";
    UiLogLine("configData path:%s", config.c_str());
    std::error_code error;
    UiLogLine("remove configData:%d", std::filesystem::remove(config, error) ? 1 : 0);
  }
  if (flags.openConfigDataPath && m_surroundings.openFolder) m_surroundings.openFolder(adaptor->str_localDirPath);
  return true;
}

void AppDelegate::initStatusBarLogo() {
  m_statusItem = NSStatusBar::systemStatusBar().statusItemWithLength(NSStatusBar::kVariableStatusItemLength);
  m_statusItem->imageName = "statusBarLogo_b";
  m_statusItem->toolTip = CommonText("ProductName");
  m_statusItem->action = "showApp";
  m_statusItem->highlightMode = true;
}

bool AppDelegate::initLanguage() {
  auto* adaptor = ConfDataContainerAdaptor::getInstance();
  KQCommonString& strings = KQCommonString::instance();
  std::string code;
  SysParamObj system;
  if (adaptor->config && adaptor->config->ReadSysParam(&system) && system.wLanguage != 0) {
    auto entry = std::dynamic_pointer_cast<NSDictionary>(
        strings.languageDictionary()->objectForKey(*NSNumber::numberWithInteger(system.wLanguage)));
    auto lanCode = entry ? std::dynamic_pointer_cast<NSString>(entry->objectForKey("lanCodeString")) : nullptr;
    if (lanCode && !lanCode->utf8().empty()) code = lanCode->utf8();
  }
  if (code.empty()) code = strings.getDefaultLanguage();
  adaptor->setStr_appLanCodeString(code);
  strings.languageChanged();
  return true;
}

void AppDelegate::redirectToDocu() {
  if (m_dataFolder.empty()) return;
  const std::string path =
      m_dataFolder + "log/" + FormatNow("%Y-%m-%d") + "/LocalLog-" + FormatNow("%Y-%m-%d-%H-%M-%S") + ".log";
  // On failure standard error stays where it was.
  if (!platform::RedirectStandardError(path)) UiLogLine("standard error stays: cannot open %s", path.c_str());
}

void AppDelegate::checkLocalConfig() {
  auto& defaults = NSUserDefaults::standardUserDefaults();
  if (!defaults.objectForKey("privateNetworkLogin")) defaults.setObject(NSNumber::numberWithInteger(0), "privateNetworkLogin");
  for (const char* key : {"configRoomSrvAddr", "configLastloginSrvAddr", "configRoomName"}) SeedText(defaults, key, ";");
  for (const char* key : {"configRoomID", "configDataState", "configUserRight"}) SeedText(defaults, key, "0");
  for (const char* key : {"configLastUserID", "configLastUserName"}) SeedText(defaults, key, "");
  const std::string url = analysisUrl();
  auto stored = defaults.stringForKey("ANALYSIS_HOMEPAGE");
  if (!stored || stored->utf8() != url) defaults.setObject(NSString::from(url), "ANALYSIS_HOMEPAGE");
  for (const char* key : {"ServerLoginInfos", "AccountLoginInfos"})
    if (!defaults.objectForKey(key)) defaults.setObject(NSMutableArray::make(), key);
  if (!defaults.objectForKey("config_HasFirstInit")) {
    defaults.setObject(NSString::from("1"), "config_HasFirstInit");
    initPrivateDefaultConfig();
  }
}

std::string AppDelegate::analysisUrl() const {
  // Only an https collector is used; the address itself is never logged.
  std::string url = GlobalMethods::buildSetting(GlobalMethods::isTestApp() ? "AnalyticsUrlTest" : "AnalyticsUrlRelease");
  return url.rfind("https://", 0) == 0 ? url : std::string();
}

void AppDelegate::initPrivateDefaultConfig() {
  const std::string host = GlobalMethods::buildSetting("DefaultMeetingHost");
  if (host.empty()) {
    UiLogLine("no built-in private server");
    return;
  }
  auto* adaptor = ConfDataContainerAdaptor::getInstance();
  LoginParamObj login;
  NetworkParamObj network;
  if (adaptor->config) {
    adaptor->config->ReadLoginParam(&login);
    adaptor->config->ReadNetParam(&network);
  }
  // The built-in server's port is the build's too, the specified 1089 unless it names one.
  const std::string setPort = GlobalMethods::buildSetting("DefaultMeetingPort");
  const std::string port = loginrules::PortValue(setPort) != 0 ? setPort : kDefaultPrivatePort;
  login.bSetServerAddr = 1;
  login.strLastServerAddr = NSMutableString::make(host);
  adaptor->setLoginParamToCache(&login);
  network.bSetServerPort = 1;
  network.dwServerPort = loginrules::PortValue(port);
  adaptor->setLoginNetworkParamToCache(&network);
  auto front = MeetingFrontService::instance();
  front->loginInfo->setAddress(NSString::from(host));
  front->loginInfo->port = NSString::from(port);
  front->loginInfo->customService = 1;
  adaptor->saveLoginInfoCacheToConfigOnLoginAction();
  front->setLoginType(1);
  PrivateServerLoginInfos::sharedInstance().savePrivateServerWithAddress(host, port);
}

std::optional<std::string> AppDelegate::formatUrlParam(const std::string& url) {
  shell::UrlTextError error = shell::UrlTextError::kNone;
  std::optional<std::string> text = shell::FormatUrlParam(url, m_urlSchemes, &error);
  if (error == shell::UrlTextError::kMalformedEscape) UiLogLine("launch link ignored: malformed escape");
  if (error == shell::UrlTextError::kTooManyRounds)
    UiLogLine("launch link ignored: still encoded after %d rounds", shell::kMaxDecodeRounds);
  return text;
}

std::map<std::string, std::string> AppDelegate::GetOperateWithUrlText(const std::string& text) {
  m_urlParam = shell::ParseUrlParams(text);
  return m_urlParam;
}

void AppDelegate::handleURLEvent(const std::string& url) {
  // The open question names the server of the link it asks about; a newer link taking
  // its parameters would be signed in on without being asked about.
  if (m_askingForLink) {
    UiLogLine("launch link ignored: another link is being asked about");
    return;
  }
  std::optional<std::string> text = formatUrlParam(url);
  if (!text || text->empty()) return;
  GetOperateWithUrlText(*text);
  m_urlParam["sType"] = url.rfind("launcher.tovra", 0) == 0 ? "1" : "0";
  NSUserDefaults::standardUserDefaults().setInteger(0, "localFeatureVersion");
  m_isHaveUrlLaunchAction = true;
  if (m_isLaunchFinished) startLogin();
}

void AppDelegate::startLogin() {
  if (!(m_isLaunchFinished && m_isHaveUrlLaunchAction)) {
    if (m_noneConfStateAdaptor) m_noneConfStateAdaptor->StartLoginServer();
    return;
  }
  if (m_askingForLink) return;
  auto weak = std::weak_ptr<AppDelegate>(std::static_pointer_cast<AppDelegate>(shared_from_this()));
  LeaveCurrentStepThen([weak] {
    if (auto self = weak.lock()) self->HandLinkToLoginWindow();
  });
}

std::string AppDelegate::UnknownServerOfLink() const {
  auto found = m_urlParam.find("svrAddress");
  if (found == m_urlParam.end()) return {};
  const std::string server = shell::FirstListPart(found->second);
  if (server.empty() || server == GlobalMethods::buildSetting("DefaultMeetingHost") ||
      PrivateServerLoginInfos::sharedInstance().isContainerObjWithAddress(server))
    return {};
  return server;
}

void AppDelegate::LeaveCurrentStepThen(std::function<void()> then) {
  IShellWindows* windows = m_surroundings.windows;
  const int step = windows ? windows->currentStep() : IShellWindows::kStepLogin;
  if (step == IShellWindows::kStepLogin) {
    KQWndLoginCtrl::instance()->quitLogin();
    then();
    return;
  }
  if (step != IShellWindows::kStepHome && step != IShellWindows::kStepInMeeting) {
    then();
    return;
  }
  // The home window and a meeting are left only when the user agrees.
  auto alert = NSAlert::make();
  alert->setMessageText(CommonText(step == IShellWindows::kStepInMeeting
                                                            ? "urlLaunch_Confirm_LeaveMeeting"
                                                            : "urlLaunch_Confirm_Logout"));
  const std::string server = UnknownServerOfLink();
  if (!server.empty()) {
    alert->setInformativeText(CommonText("urlLaunch_Confirm_UnknownServer") + " " + server);
    alert->setAlertStyle(NSAlertStyle::kWarning);
  }
  alert->addButtonWithTitle(CommonText("urlLaunch_Confirm_OK"));
  alert->addButtonWithTitle(CommonText("urlLaunch_Confirm_Cancel"))->setKeyEquivalent("\x1b");
  std::shared_ptr<NSWindow> parent = step == IShellWindows::kStepInMeeting ? windows->meetingWindow() : windows->homeWindow();
  m_askingForLink = true;
  auto weak = std::weak_ptr<AppDelegate>(std::static_pointer_cast<AppDelegate>(shared_from_this()));
  UiLogLine("launch link: asking before leaving step %d", step);
  alert->beginSheetModalForWindow(parent, [weak, step, then = std::move(then)](long response) {
    auto self = weak.lock();
    if (!self) return;
    self->m_askingForLink = false;
    IShellWindows* shellWindows = self->m_surroundings.windows;
    if (response != NSAlert::kAlertFirstButtonReturn || !shellWindows) {
      UiLogLine("launch link: the user kept step %d", step);
      self->m_isHaveUrlLaunchAction = false;
      return;
    }
    if (step == IShellWindows::kStepHome) {
      shellWindows->quitStartup();
      shellWindows->back2Login();
    } else {
      shellWindows->quitMeetingRoom();
      MeetingFrontService::instance()->kq_logout();
    }
    then();
  });
}

void AppDelegate::HandLinkToLoginWindow() {
  NSUserDefaults::standardUserDefaults().setObject(NSNumber::numberWithBool(true), "openByLink");
  enterIntoLoginView();
  const shell::UrlLoginValues values = shell::LoginValuesFromParams(m_urlParam);
  auto text = [](const std::optional<std::string>& value) { return value ? value->c_str() : nullptr; };
  KQUrlLoginParam param;
  param.nLoginType = values.nLoginType;
  param.sUserName = text(values.sUserName);
  param.sRoomID = text(values.sRoomID);
  param.sRoomPwd = text(values.sRoomPwd);
  param.sUserPwd = text(values.sUserPwd);
  param.sSvr = text(values.sSvr);
  param.sNickName = text(values.sNickName);
  param.nPort = values.nPort;
  param.nAuto = values.nAuto;
  param.sType = values.sType;
  param.bMD5Pwd = values.bMD5Pwd;
  UiLogLine("launch link: to the login window (login type %u)", values.nLoginType);
  KQWndLoginCtrl::instance()->onLoginWithParam(param);
  m_isHaveUrlLaunchAction = false;
}

void AppDelegate::enterIntoLoginView() { KQWndLoginCtrl::instance()->showKQWindow(); }

NSApplicationDelegate::TerminateReply AppDelegate::applicationShouldTerminate(const std::shared_ptr<NSApplication>&) {
  return TerminateReply::kTerminateNow;
}

void AppDelegate::applicationWillTerminate(const std::shared_ptr<NSNotification>&) {
  if (m_crashReports) m_crashReports->cleanUpOnTerminate();
  KQTools::terminateApp();
}

bool AppDelegate::applicationShouldHandleReopen(const std::shared_ptr<NSApplication>& sender, bool hasVisibleWindows) {
  IShellWindows* windows = m_surroundings.windows;
  if (!windows) return hasVisibleWindows;
  UiLogLine("reopen at step %d", windows->currentStep());
  auto key = sender ? sender->keyWindow() : nullptr;
  if (windows->currentStep() == IShellWindows::kStepHome) {
    if (!key || key != windows->homeWindow()) windows->showHomeWindow();
  } else if (windows->currentStep() == IShellWindows::kStepInMeeting) {
    auto meeting = windows->meetingWindow();
    if (meeting && key != meeting) meeting->makeKeyAndOrderFront();
  }
  return hasVisibleWindows;
}

bool AppDelegate::performAction(const std::string& action, const Id&) {
  if (action == "showApp") {
    showApp();
    return true;
  }
  if (action == "onHelp:") {
    onHelp();
    return true;
  }
  return false;
}

void AppDelegate::showApp() {
  auto app = NSApplication::shared();
  std::shared_ptr<NSWindow> target = app ? app->keyWindow() : nullptr;
  if (!target) target = bl_visibleWindow();
  if (!target && m_surroundings.windows) target = m_surroundings.windows->homeWindow();
  // The stand-in has no window levels: bringing the window forward and making it key
  // is what the status window level was for.
  if (!target) return;
  target->makeKeyAndOrderFront();
  UiLogLine("status item: window brought forward");
}

void AppDelegate::onLanguageChanged() {
  KQCommonString::instance().languageChanged();
  if (auto menu = KQMainMenuController::instance()) menu->languageChanged();
  KQWndLoginCtrl::instance()->languageChanged();
  if (m_surroundings.windows) m_surroundings.windows->languageChanged();
}

void AppDelegate::onHelp() {
  tagOEMInfoObj oem;
  KQCommonString::readOemInfo(oem);
  const std::string manual = oem.sManualFile->utf8();
  if (manual.empty() || !m_surroundings.openFile) return;
  auto bundle = NSBundle::mainBundle();
  if (bundle) m_surroundings.openFile(bundle->resourcePath() + "/" + manual);
}
