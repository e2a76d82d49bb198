/*
 * Builds and tears down the services the conference client shares, and holds the login and network
 * settings used to reach a server. InitConfig loads the configuration; Init then starts the
 * framework, logger, network, session manager, web request, online manager and message handlers,
 * each relying on earlier ones. Release undoes this in an order that keeps every part alive while
 * another still uses it, after which Init may run again. The client configuration is guarded by
 * m_configLock, while login and network parameters are cached without a lock. Login links and
 * proxy settings are derived from those caches and the configuration.
 */
#include "clientcommon/meetingcore/CConfDataContainer.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include "base/charset.h"
#include "base/ipaddr.h"
#include "clientcommon/WebRequest/IWebRequest.h"
#include "clientcommon/meetingcore/AudioEnergy.h"
#include "clientcommon/meetingcore/CAvDataContainer.h"
#include "clientcommon/meetingcore/CConfRecorder.h"
#include "clientcommon/meetingcore/CommonMsgHandler.h"
#include "clientcommon/meetingcore/ConfConfig.h"
#include "clientcommon/meetingcore/ConfStateController.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/FileNotifyDispatcher.h"
#include "clientcommon/meetingcore/MeetingTunnelNotify.h"
#include "clientcommon/meetingcore/PointerReleaseUtil.h"
#include "clientcommon/meetingcore/SessionEventProcessorMap.h"
#include "clientcommon/meetingcore/SessionMsgHandler.h"
#include "clientcommon/meetingcore/TranslateEngine.h"
#include "clientcommon/meetingcore/UserConfigRecords.h"
#include "clientcommon/onlinemanager/IOnlineManager.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/framework/framelogger.h"
#include "gantrel/framework/frameworkapp.h"
#include "gantrel/framework/iwlog.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "gantrel/wnetwork/iwnetwork.h"
#include "gantrel/wnetwork/wnetdefine.h"
#include "platform/main_loop.h"

namespace {

constexpr size_t kMaxFolderChars = 256;
constexpr int kCoreLogLevel = 3;
constexpr int kCoreLogOutput = 7;

// Wide text of a UTF-8 name of at most kMaxFolderChars characters; false when it is
// not UTF-8 or longer.
bool FolderName(const char* text, std::wstring* out) {
  out->clear();
  // A missing name is valid and gives empty text, so false is left for names that cannot be used.
  if (!text || !*text) return true;
  // One slot more than the limit, for the terminator.
  std::wstring wide(kMaxFolderChars + 1, L'\0');
  if (WBASELIB::Utf8ToWide(text, wide.data(), static_cast<uint32_t>(wide.size())) == 0) return false;
  // Cuts the unused zeros off the buffer. Had the conversion filled all 257 slots without a
  // terminator, the length would come out as 257 and the next check would refuse it.
  wide.resize(std::char_traits<wchar_t>::length(wide.c_str()));
  if (wide.size() > kMaxFolderChars) return false;
  *out = wide;
  return true;
}

// A server name that can stand in one "TCP:%s:%d;" entry: no separator of the link, no
// white space or control character. Anything else would add entries to the link.
bool LinkSafeName(const std::string& name) {
  // Read as unsigned char, because the character tests are undefined for negative values, which
  // bytes of a UTF-8 name can have in a plain char. An empty name passes, so callers check for
  // that themselves.
  for (unsigned char c : name)
    if (c == ';' || c == ':' || std::isspace(c) || std::iscntrl(c)) return false;
  return true;
}

// The closing semicolon lets entries be joined by simple appending: hosts a and b with port 80
// give "TCP:a:80;TCP:b:80;".
std::string LinkEntry(const std::string& host, uint32_t port) {
  return "TCP:" + host + ":" + std::to_string(port) + ";";
}

// A port number in the record counts only when its flag is set.
uint32_t LinkPort(const NetworkParam& network) {
  return network.bSetServerPort ? network.dwServerPort : CConfDataContainer::kDefaultServerPort;
}

// The proxy record of the socket layer from the cached network parameters.
WNET_CONFIG ProxyRecord(const NetworkParam& network) {
  WNET_CONFIG config;
  config.nProxyType = static_cast<uint32_t>(network.nProxyType);
  // Each copy takes the full size of the destination, so the cached array must be at least that
  // large. The last byte is then set to zero, which ends the text even if the source filled the
  // whole field.
  std::memcpy(config.szProxyAddr, network.strProxyIP, sizeof config.szProxyAddr);
  config.szProxyAddr[sizeof config.szProxyAddr - 1] = '\0';
  config.wProxyPort = network.wProxyPort;
  std::memcpy(config.szUserName, network.strUserName, sizeof config.szUserName);
  config.szUserName[sizeof config.szUserName - 1] = '\0';
  std::memcpy(config.szPassword, network.strPassword, sizeof config.szPassword);
  config.szPassword[sizeof config.szPassword - 1] = '\0';
  return config;
}

// Takes the pointer by reference and clears it, so releasing twice does nothing and a later Init
// sees that the part is absent.
template <class T>
void ReleaseInterface(T*& pointer) {
  if (!pointer) return;
  pointer->Release();
  pointer = nullptr;
}

}  // namespace

CConfDataContainer* CConfDataContainer::GetInstance() {
  static CConfDataContainer container;
  return &container;
}

// Creates the parts that live as long as the container, then registers it twice: as the global
// instance and as the container behind the device store, which CAvDeviceManager asks for on each
// call. The framework services are left to Init.
CConfDataContainer::CConfDataContainer() : m_pConfConfig(new CConfConfig) {
  // The configuration calls back into this container; that holds because the destructor deletes
  // the configuration before the container is gone.
  m_pConfConfig->SetFeatureCheck([this](const char* name, bool defaultValue) { return FeatureSwitch(name, defaultValue); });
  m_pStateController = new ConfStateController();
  // Lives with the container: Release may run many times in one process.
  m_pAudioEnergy = new AudioEnergy();
  m_pFileNotifyDispatcher = new FileNotifyDispatcher(this);
  m_pMeetingTunnelNotify = new MeetingTunnelNotify();
  m_recorder = new CConfRecorder();
  IConfDataContainer::SetInstance(this);
  CAvDataContainer::GetInstance()->SetConfDataContainer(this);
}

CConfDataContainer::~CConfDataContainer() {
  // Withdrawn only if this container is still the registered one, so another that has taken its
  // place is not unhooked.
  if (IConfDataContainer::GetInstance() == this) IConfDataContainer::SetInstance(nullptr);
  // Runs while the store is still bound to this container.
  ReleaseDeviceComponents();
  if (CAvDataContainer::GetInstance()->GetConfDataContainer() == this)
    CAvDataContainer::GetInstance()->SetConfDataContainer(nullptr);
  // Puts the main room's engines back into the two members, so that the deletes below free them as
  // well; the group room's engines are freed inside the call.
  ExitGroupRoomEngines();
  delete m_pRolePermissionEngine;
  m_pRolePermissionEngine = nullptr;
  delete m_pTranslateEngine;
  m_pTranslateEngine = nullptr;
  delete m_recorder;
  m_recorder = nullptr;
  delete m_pMeetingTunnelNotify;
  m_pMeetingTunnelNotify = nullptr;
  delete m_pFileNotifyDispatcher;
  m_pFileNotifyDispatcher = nullptr;
  delete m_pAudioEnergy;
  m_pAudioEnergy = nullptr;
  delete m_pStateController;
  m_pStateController = nullptr;
  delete m_pConfConfig;
  m_pConfConfig = nullptr;
}

// The paths have to be set before anything is loaded. Only a failed client configuration makes
// this return false; a device priority list that cannot be loaded is just logged.
bool CConfDataContainer::InitConfig(const char* configPath, const char* dataFolder) {
  m_pConfConfig->SetConfigPath(configPath, dataFolder);
  {
    // The same lock GetClientConfig takes, so no reader sees a half loaded configuration. It is
    // dropped before the user configuration is read.
    std::lock_guard<std::mutex> hold(m_configLock);
    if (!m_pConfConfig->LoadConfigXml()) return false;
  }
  m_pConfConfig->LoadUserConfig();
  std::string devices;
  m_pConfConfig->GetUserDataPath(&devices);
  devices += "/DevPriorlist.xml";
  // A missing list is created empty, so that the user finds the file to edit.
  if (!m_devPriority.Load(devices.c_str())) meetingcore::CoreLog("Cannot load %s.\n", devices.c_str());
  return true;
}

// What was built before a failure stays in its members, where Release finds it. The web request
// and online manager may fail without failing Init.
bool CConfDataContainer::Init(const char* subFolder, const char* dataFolder) {
  // The bridge passes UTF-8 names; a name that is not UTF-8 or too long starts nothing.
  std::wstring sub;
  std::wstring data;
  if (!FolderName(subFolder, &sub) || !FolderName(dataFolder, &data)) {
    meetingcore::CoreLog("CConfDataContainer::Init bad folder name.\n");
    return false;
  }
  IComponentFactory* factory = nullptr;
  const HRESULT started = InitFrameWorkForApp(false, sub.c_str(), data.c_str(), &factory);
  // A framework already started by someone else gives no factory: nothing to build on.
  if (FAILED(started) || !factory) return false;
  // Set this early because the component creation and the feature switches below work through this
  // member.
  m_pComponentFactory = factory;

  // A logger is made only if there is none yet. If another one is in use m_pLog stays null, and
  // Release then leaves that logger alone.
  if (!meetingcore::GetCoreLog() &&
      SUCCEEDED(FrameCreateLogger(factory, L"KQDeskTop", kCoreLogLevel, kCoreLogOutput, &m_pLog)))
    meetingcore::SetCoreLog(m_pLog);

  ClientConfig client;
  GetClientConfig(&client);
  meetingcore::CoreLog("CConfDataContainer::Init\xEF\xBC\x8C" "ClientVision: %s,ClientProductID: %s,lsDefServer:%d. \n",
                       client.strClientVersion.c_str(), client.strProductID.c_str(),
                       static_cast<int>(client.lsDefServer.size()));

  HRESULT hr = factory->QueryInterface(IID_IWNetwork, reinterpret_cast<void**>(&m_pNetwork));
  if (FAILED(hr) || !m_pNetwork) {
    // Cleared so that Release does not call into whatever the failed query left in the pointer.
    m_pNetwork = nullptr;
    meetingcore::CoreLog("QueryInterface IID_IWNetwork failed,hr = %08x.\n", static_cast<uint32_t>(hr));
    return false;
  }
  hr = factory->QueryInterface(IID_ISessionManager2, reinterpret_cast<void**>(&m_pSessionMgr));
  if (FAILED(hr) || !m_pSessionMgr) {
    m_pSessionMgr = nullptr;
    meetingcore::CoreLog("CreateComponent CLSID_SessionManager2 failed,hr = %08x.\n", static_cast<uint32_t>(hr));
    return false;
  }
  // Comes before the online manager, which is handed the web request when it is initialised.
  InitWebRequestComponent();
  InitOnlineManagerComponent();
  InitMsgHandler();
  return true;
}

// False also means that the component already exists, so the result does not tell whether
// m_pWebRequest can be used.
bool CConfDataContainer::InitWebRequestComponent() {
  if (!m_pComponentFactory || m_pWebRequest) return false;
  void* out = nullptr;
  if (FAILED(m_pComponentFactory->CreateComponent(webrequest::CLSID_WebRequest, webrequest::IID_IWebRequest, nullptr,
                                                  &out)) ||
      !out)
    return false;
  m_pWebRequest = static_cast<webrequest::IWebRequest*>(out);
  m_pWebRequest->Init(nullptr);
  meetingcore::CoreLog("Init WebRequest Component Success.\n");
  return true;
}

bool CConfDataContainer::InitOnlineManagerComponent() {
  meetingcore::CoreLog("InitOnlineManagerComponent. 1 \n");
  if (m_pOnlineManager || !m_pComponentFactory) return false;
  meetingcore::CoreLog("InitOnlineManagerComponent. 2 \n");
  void* out = nullptr;
  if (FAILED(m_pComponentFactory->CreateComponent(onlinemanager::CLSID_OnlineManager,
                                                  onlinemanager::IID_IOnlineManager, nullptr, &out)) ||
      !out)
    return false;
  m_pOnlineManager = static_cast<onlinemanager::IOnlineManager*>(out);
  // Zero means success here. On failure the component is destroyed and released again, which
  // leaves the pointer null so that a later call can try anew.
  if (m_pOnlineManager->Initialize(reinterpret_cast<IUnknown*>(m_pWebRequest)) == 0) return true;
  meetingcore::CoreLog("InitOnlineManagerComponent. 3 \n");
  m_pOnlineManager->Destroy();
  ReleaseInterface(m_pOnlineManager);
  return false;
}

// Runs after the session manager has been obtained, since the message processor is given that
// pointer. Handlers that already exist are kept.
void CConfDataContainer::InitMsgHandler() {
  m_dwErrorCode = 0;
  m_msgProcessor.Init(m_pSessionMgr);
  if (!m_pSessionEventProcessorMap) m_pSessionEventProcessorMap = new SessionEventProcessorMap();
  if (!m_pSessionMsgHandler) m_pSessionMsgHandler = new SessionMsgHandler();
  if (!m_pCommonMsgHandler) m_pCommonMsgHandler = new CommonMsgHandler(this);
  // The caches start from the saved settings. The later setters change the caches only and do not
  // write to the configuration.
  m_pConfConfig->GetLoginInfo(&m_loginParamCache);
  m_pConfConfig->GetNetworkParam(&m_netParamCache);
}

// Each step relies on the ones before it. The configuration, recorder, audio energy and notifiers
// made in the constructor survive, which is what lets Init run again on the same container.
void CConfDataContainer::Release() {
  // The update check's worker uses the session manager and the logger: it ends first.
  m_clientUpdate.Stop();
  ExitRoom();
  // The entrance request lives with the container but its processor goes below.
  m_entranceConfig.Detach();
  // The states' actions hold session processors and bus handlers: they go while those
  // still exist; a fresh controller serves the next Init.
  delete m_pStateController;
  m_pStateController = new ConfStateController();
  // Stopped early but released only further down, because the message processor still holds the
  // pointer until its Uninit.
  if (m_pSessionMgr) m_pSessionMgr->Stop();
  // Goes before the web request it was initialised with.
  if (m_pOnlineManager) {
    m_pOnlineManager->Destroy();
    ReleaseInterface(m_pOnlineManager);
  }
  if (m_pWebRequest) {
    m_pWebRequest->Uninit();
    ReleaseInterface(m_pWebRequest);
  }
  m_msgProcessor.Uninit();
  ReleaseInterface(m_pSessionMgr);
  ReleaseInterface(m_pNetwork);
  delete m_pTranslateEngine;
  m_pTranslateEngine = nullptr;
  meetingcore::PointerReleaseUtil::GetInstance()->OnDestroy();
  // The centre is the framework's: let it go before the framework stops.
  m_configChannel.Uninit();
  if (m_pLog) {
    // Unhooked before the logger is freed, otherwise the next CoreLog call would use a dead
    // object.
    meetingcore::SetCoreLog(nullptr);
    FrameReleaseLogger(m_pLog);
    m_pLog = nullptr;
  }
  if (m_pComponentFactory) {
    m_pComponentFactory->Release();
    // Cleared, so nothing reaches the stopped framework; the next Init sets it again.
    m_pComponentFactory = nullptr;
    UnloadFrameWork();
  }
  // Deleted only after the session manager has been stopped and released.
  delete m_pCommonMsgHandler;
  m_pCommonMsgHandler = nullptr;
  delete m_pSessionMsgHandler;
  m_pSessionMsgHandler = nullptr;
  delete m_pSessionEventProcessorMap;
  m_pSessionEventProcessorMap = nullptr;
}

int32_t CConfDataContainer::GetCurStateType() {
  return m_pStateController ? m_pStateController->GetCurStateType() : 0;
}

// The default applies before Init, after Release, when the configuration channel cannot be set up
// and when the key has no boolean value.
bool CConfDataContainer::FeatureSwitch(const char* name, bool defaultValue) {
  if (!m_pComponentFactory || !m_configChannel.Init(this)) return defaultValue;
  bool value = defaultValue;
  return m_configChannel.GetBool(name, &value) ? value : defaultValue;
}

bool CConfDataContainer::CheckNewFeatureSupported(int32_t kind, bool defaultValue) {
  // Two kinds have a key; any other number leaves name null and gets the default.
  const char* name = kind == 2 ? "sonvix.video.svc2.onoff" : kind == 1 ? "howlingcheck.enable" : nullptr;
  if (!name || !m_pComponentFactory || !m_configChannel.Init(this)) return defaultValue;
  bool value = true;
  if (m_configChannel.GetBool(name, &value)) return value;
  // A key that is there but holds no boolean reads as on; only a missing key leaves the
  // caller's default.
  char text[512];
  // Only whether the read succeeds matters, the text itself is not looked at. With a default of
  // false, a key holding a word gives true and a missing key gives false.
  uint32_t length = sizeof text;
  return m_configChannel.Get(name, text, &length) ? true : defaultValue;
}

// Fills the caller's record under the lock, so callers can go on with it unlocked. The mutex is
// not recursive: calling this, or a method built on it such as DefaultServers, while holding
// m_configLock would deadlock.
void CConfDataContainer::GetClientConfig(ClientConfig* out) {
  std::lock_guard<std::mutex> hold(m_configLock);
  m_pConfConfig->GetClientConfig(out);
}

std::vector<std::string> CConfDataContainer::DefaultServers() {
  ClientConfig client;
  GetClientConfig(&client);
  return client.lsDefServer;
}

void CConfDataContainer::GetBundleConfig(BundleConfig* out) {
  ClientConfig client;
  GetClientConfig(&client);
  out->strProductID = client.strProductID;
  out->strVersion = client.strClientVersion;
}

void CConfDataContainer::SetLoginInfoToCache(const LoginParam& login) {
  meetingcore::CoreLog("SetLoginInfoToCache %d %s.\n", login.nUserLoginType, login.strLoginAddrLink.c_str());
  m_loginParamCache = login;
}

void CConfDataContainer::GetLoginInfoFromCache(LoginParam* out) {
  meetingcore::CoreLog("GetLoginInfoFromCache.\n");
  *out = m_loginParamCache;
}

void CConfDataContainer::GetLoginNetworkParamFromCache(NetworkParam* out) {
  meetingcore::CoreLog("GetLoginNetworkParamFromCache.\n");
  *out = m_netParamCache;
}

// Besides caching the record it passes the proxy on at once. The strProxyIP that arrives is used
// as it stands; looking the proxy's name up is left to SetNetworkProxy and SetNetworkProxyThen.
void CConfDataContainer::SetLoginNetworkParamToCache(const NetworkParam& network) {
  meetingcore::CoreLog("SetLoginNetworkParamToCache %d %d.\n", network.bSetServerPort,
                       static_cast<int>(network.dwServerPort));
  // A link built for the old port is not reused.
  if (network.bSetServerPort != m_netParamCache.bSetServerPort || network.dwServerPort != m_netParamCache.dwServerPort)
    m_loginParamCache.strLoginAddrLink.clear();
  // Must follow the port comparison, which needs the previous values.
  m_netParamCache = network;
  // With the proxy switched off the type is forced to none, whatever type the record names; its
  // address and port stay cached.
  if (!m_netParamCache.bUserProxy && m_netParamCache.nProxyType != kNoProxy) m_netParamCache.nProxyType = kNoProxy;
  ApplyProxy();
}

// Zero is success, as with SetConfig itself; 1 stands for having no network component yet.
uint32_t CConfDataContainer::ApplyProxy() {
  if (!m_pNetwork) return 1;
  const WNET_CONFIG config = ProxyRecord(m_netParamCache);
  return m_pNetwork->SetConfig(&config);
}

// Waits for the name lookup on the calling thread; SetNetworkProxyThen does the same work without
// waiting. If the lookup fails, the strProxyIP that came with the record stays in use.
bool CConfDataContainer::SetNetworkProxy(const NetworkParam& network) {
  SetLoginNetworkParamToCache(network);
  NetworkParam& cached = m_netParamCache;
  const std::string& address = cached.strProxyAddr;
  if (!address.empty()) {
    char ip[WBASELIB::kIpTextSize] = {};
    if (WBASELIB::ResolveHostToIpString(address.c_str(), ip))
      std::snprintf(cached.strProxyIP, sizeof cached.strProxyIP, "%s", ip);
    else
      meetingcore::CoreLog("SetNetworkProxy proxy %s not resolved.\n", address.c_str());
  } else {
    cached.strProxyIP[0] = '\0';
  }
  // The second time the proxy is applied: the cache setter did so before the address was known.
  return ApplyProxy() == 0;
}

// For an empty address or one that is already an IP, the callback runs before this method returns;
// otherwise it runs later on the main loop. Callers must cope with both.
void CConfDataContainer::SetNetworkProxyThen(const NetworkParam& network, std::function<void(bool)> then) {
  SetLoginNetworkParamToCache(network);
  const std::string address = m_netParamCache.strProxyAddr;
  if (address.empty() || WBASELIB::IpTextToAddress(address.c_str()) != 0) {
    std::snprintf(m_netParamCache.strProxyIP, sizeof m_netParamCache.strProxyIP, "%s", address.c_str());
    then(ApplyProxy() == 0);
    return;
  }
  // A name server may take seconds: the main thread goes on, and the steps after the
  // lookup run on it when the answer is back, in the same order as before.
  meetingcore::CoreLog("SetNetworkProxy looking up proxy %s.\n", address.c_str());
  // A weak reference, so the lookup does not keep the container alive but can tell later whether
  // it still exists.
  std::weak_ptr<int> alive = m_alive;
  // The detached thread works on copies and does not touch the container; this is merely passed
  // through to the posted step, which uses it only after the check there.
  std::thread([this, alive, address, then = std::move(then)]() mutable {
    char ip[WBASELIB::kIpTextSize] = {};
    const bool resolved = WBASELIB::ResolveHostToIpString(address.c_str(), ip) != 0;
    const std::string found = resolved ? ip : "";
    platform::ProcessMainLoop().Post([this, alive, address, resolved, found, then = std::move(then)] {
      // With the container gone the callback is dropped without being called.
      if (!alive.lock()) return;
      // A later call may have named another proxy meanwhile: its own lookup sets the address.
      if (m_netParamCache.strProxyAddr == address) {
        if (resolved)
          std::snprintf(m_netParamCache.strProxyIP, sizeof m_netParamCache.strProxyIP, "%s", found.c_str());
        else
          meetingcore::CoreLog("SetNetworkProxy proxy %s not resolved.\n", address.c_str());
      }
      // Called even if another proxy has been set meanwhile; the result then tells of applying
      // what is cached now.
      then(ApplyProxy() == 0);
    });
  }).detach();
}

// Builds the link from names as they are, without looking them up. A typed server is used alone;
// otherwise every acceptable default server gets an entry, in configuration order.
bool CConfDataContainer::MakeLoginAddrLink(LoginParam* login, const NetworkParam& network) {
  meetingcore::CoreLog("CConfDataContainer::MakeLoginAddrLink.\n");
  if (!login || !m_pConfConfig) return false;
  // Cleared first, so that a refused server does not leave an old link behind.
  login->strLoginAddrLink.clear();
  const uint32_t port = LinkPort(network);
  if (login->bSetServerAddr) {
    const std::string& server = login->strLastServerAddr;
    if (server.empty()) return false;
    // One bad typed name fails the whole call, as there is no other server to use, whereas a bad
    // default below is just skipped.
    if (server.size() > kMaxTypedServer || !LinkSafeName(server)) {
      meetingcore::CoreLog("strLastServerAddr refused:%zu.\n", server.size());
      return false;
    }
    meetingcore::CoreLog("strLastServerAddr:%s.\n", server.c_str());
    login->strLoginAddrLink = LinkEntry(server, port);
  } else {
    meetingcore::CoreLog("!logininfo->bSetServerAddr.\n");
    for (const std::string& server : DefaultServers()) {
      if (server.size() > kMaxDefaultServer || !LinkSafeName(server)) {
        meetingcore::CoreLog("lsDefServer refused:%zu.\n", server.size());
        continue;
      }
      meetingcore::CoreLog("lsDefServer:%s.\n", server.c_str());
      if (!server.empty()) login->strLoginAddrLink += LinkEntry(server, port);
    }
  }
  meetingcore::CoreLog("strLoginAddrLink:%s.\n", login->strLoginAddrLink.c_str());
  return !login->strLoginAddrLink.empty();
}

// Like MakeLoginAddrLink, but with resolved IP texts in the link; the lookups block the calling
// thread. A typed name counts only with bSetServerAddr set; without the flag the default servers
// are used even if a name was typed.
bool CConfDataContainer::MakeLoginDomain(LoginParam* login, const NetworkParam& network) {
  meetingcore::CoreLog("CConfDataContainer::MakeLoginDomain.\n");
  if (!login || !m_pConfConfig) return false;
  const uint32_t port = LinkPort(network);
  const std::string& typed = login->strLastServerAddr;
  if (!typed.empty()) {
    meetingcore::CoreLog("logininfo->strLastServerAddr.\n");
    if (login->bSetServerAddr) {
      meetingcore::CoreLog("logininfo->bSetServerAddr.\n");
      char ip[WBASELIB::kIpTextSize] = {};
      if (typed.size() > kMaxTypedServer || !LinkSafeName(typed) ||
          !WBASELIB::ResolveHostToIpString(typed.c_str(), ip)) {
        meetingcore::CoreLog("DNSToIPString:strLastServerAddr error!:%s.\n", LinkSafeName(typed) ? typed.c_str() : "");
        return false;
      }
      login->strLoginAddrLink = LinkEntry(ip, port);
      return true;
    }
  } else if (login->bSetServerAddr) {
    // The typed server was asked for but none was given; falling back to the defaults would
    // connect to a server the user did not choose.
    return false;
  }
  meetingcore::CoreLog("!logininfo->bSetServerAddr.\n");
  std::string link;
  for (const std::string& server : DefaultServers()) {
    if (server.empty()) continue;
    if (server.size() > kMaxDefaultServer || !LinkSafeName(server)) {
      meetingcore::CoreLog("lsDefServer refused:%zu.\n", server.size());
      continue;
    }
    meetingcore::CoreLog("DNSToIPString:lsDefServer:%s.\n", server.c_str());
    char ip[WBASELIB::kIpTextSize] = {};
    if (!WBASELIB::ResolveHostToIpString(server.c_str(), ip)) {
      meetingcore::CoreLog("DNSToIPString:strLastServerAddr error!:%s.\n", server.c_str());
      continue;
    }
    const std::string entry = LinkEntry(ip, port);
    // An entry that would pass the limit is left out whole rather than cut. The loop goes on,
    // because a shorter entry may still fit: with 20 characters left, one of 25 is skipped and a
    // later one of 18 is taken.
    if (link.size() + entry.size() > kMaxResolvedLink) {
      meetingcore::CoreLog("DNSToIPString:link full, %s left out.\n", server.c_str());
      continue;
    }
    link += entry;
  }
  login->strLoginAddrLink = link;
  meetingcore::CoreLog("!logininfo->strLoginAddrLink: %d, %s.\n", static_cast<int>(link.size()), link.c_str());
  return !link.empty();
}

// The result is true on every path, so it does not tell whether the preference was set.
bool CConfDataContainer::ApplyNetParam(const NetworkParam& network) {
  // The media processor's UDP port reuse comes with room entry.
  if (!m_pSessionMgr) return true;
  uint32_t prefer = 0;
  if (network.bPreferLoginIP) {
    SESSION_INFO info{};
    // Without a login session or its details the previous preference stays in place. With the flag
    // off, 0 is set instead.
    if (m_wLoginSessionID == 0 || m_pSessionMgr->GetSessionInfo(m_wLoginSessionID, &info) != 0) return true;
    prefer = info.remoteAddr;
  }
  m_pSessionMgr->SetPreferAddr(prefer);
  return true;
}

// The id is forgotten even if closing reports an error, so a second call does nothing and returns
// 0.
int32_t CConfDataContainer::CloseLoginSession() {
  if (m_wLoginSessionID == 0) return 0;
  const int32_t result = m_pSessionMgr ? static_cast<int32_t>(m_pSessionMgr->CloseSession(m_wLoginSessionID)) : 0;
  m_wLoginSessionID = 0;
  return result;
}

// Unlike CloseLoginSession it does not pass on the result of closing; the return value is 0 in
// each case.
int32_t CConfDataContainer::CloseMainSession() {
  if (m_wMainSessionID == 0) return 0;
  if (m_pSessionMgr) m_pSessionMgr->CloseSession(m_wMainSessionID);
  m_wMainSessionID = 0;
  return 0;
}

void CConfDataContainer::CloseMainRoomSession() {
  if (m_wMainRoomSessionID == 0) return;
  if (m_pSessionMgr) m_pSessionMgr->CloseSession(m_wMainRoomSessionID);
  m_wMainRoomSessionID = 0;
}

// Deletes the group room's role and translate engines and moves the main room's back into their
// place. The main slots are then cleared, so each engine has one owner and is not deleted twice.
// Outside group room mode nothing happens.
void CConfDataContainer::ExitGroupRoomEngines() {
  if (!m_bGroupRoomMode) return;
  delete m_pRolePermissionEngine;
  m_pRolePermissionEngine = m_pMainRolePermissionEngine;
  m_pMainRolePermissionEngine = nullptr;
  delete m_pTranslateEngine;
  m_pTranslateEngine = m_pMainTranslateEngine;
  m_pMainTranslateEngine = nullptr;
}

// *out is written only on success, so a caller may put a fallback there beforehand. An enabled
// preference with an empty name counts as none.
bool CConfDataContainer::GetPreferServer(std::string* out) {
  PreferServer prefer;
  if (!m_pConfConfig->ReadPreferServer(&prefer) || !prefer.bPreferServer || prefer.strPreferServer.empty()) return false;
  *out = prefer.strPreferServer;
  return true;
}

int32_t CConfDataContainer::GetLanguageCode() {
  SysParam sys;
  m_pConfConfig->ReadSysParam(&sys);
  return sys.wLanguage;
}

// Takes the configuration back to what a reload gives, while MergeRoomConfig adjusts the current
// one by a room's settings. Both hold the lock, so a reader gets the state before or after, not a
// mixture.
void CConfDataContainer::ResetRoomConfig() {
  std::lock_guard<std::mutex> hold(m_configLock);
  m_pConfConfig->ReloadClientConfig();
}

void CConfDataContainer::MergeRoomConfig(const RoomConfig& config) {
  std::lock_guard<std::mutex> hold(m_configLock);
  m_pConfConfig->AdjustByRoomConfig(config);
}

// Null until the first UpdateTranslateInfo and again after Release, so callers have to check.
ITranslateEngine* CConfDataContainer::GetTranslateEngine() { return m_pTranslateEngine; }

// Turns the table into a list of users with their source and target languages and hands it over
// whole. A null table is passed on as an empty list rather than skipped, and the engine is created
// on first use.
void CConfDataContainer::UpdateTranslateInfo(std::shared_ptr<TranslateTable> table, bool end) {
  if (!m_pTranslateEngine) m_pTranslateEngine = new TranslateEngine();
  std::vector<TranslateInfo> interpreters;
  if (table) {
    for (const auto& [userId, channel] : *table)
      interpreters.push_back({userId, {channel.strSrcCode, channel.strSrcDesc}, {channel.strDstCode, channel.strDstDesc}});
  }
  m_pTranslateEngine->SetTranslateMap(interpreters, end);
}

// Searched with find, so asking about an unknown user gives false without adding an entry to the
// map.
bool CConfDataContainer::GetVideoSupportFlag(uint32_t userId) {
  const auto it = m_mapUserVideoParamReq.find(userId);
  return it != m_mapUserVideoParamReq.end() && it->second != 0;
}

