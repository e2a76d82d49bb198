/*
 * Brings up the application's shared services, hands them out and takes them down again.
 * StartFramework obtains the component factory, Init uses it to get the network, session manager,
 * database and message pumps, and InitDeviceFeature and EnableDevice then build the device layer
 * on the pump. ReloadFeature and the device updates go through the configuration channel, so they
 * need InitDeviceFeature first. The int methods answer 1 for success and 0 for failure. Release
 * undoes the work in an order that lets users of the pump and the factory go before these do.
 */
#include "windows/client/meetingcore/AppComponent.h"

#include <algorithm>
#include <string>
#include <vector>

#include "clientcommon/WebRequest/IWebRequest.h"
#include "gantrel/framework/configcenter.h"
#include "gantrel/framework/framelogger.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "gantrel/wnetwork/iwnetwork.h"
#include "windows/client/base/FrameworkLoader.h"
#include "windows/client/base/LogStatement.h"
#include "windows/client/base/MsgPump.h"
#include "windows/client/meetingcore/EntranceServer.h"
#include "windows/client/meetingcore/MeetingCoreUtil.h"

namespace meetingcore {

namespace {

template <typename T>
void ReleaseAndForget(T*& object) {
  // The pointer is taken by reference so that the caller's member itself becomes null and a later
  // release passes it by.
  if (object) object->Release();
  object = nullptr;
}

// A default feature text as a log line may show it: a text that names a secret is
// masked whole.
std::string LoggableFeature(const std::wstring& text) {
  std::string utf8;
  if (!WStringToUtf8(text, &utf8)) return "******";
  return configcenter::LoggableValue(utf8.c_str(), utf8.c_str());
}

// The buffer size for a feature text's UTF-8 form: a size counted in characters would
// refuse a text whose characters take several bytes each.
int FeatureBytes(const std::wstring& text) {
  // One character of three UTF-8 bytes gives 3 + 8 = 11 here, where a count of characters would
  // give 1.
  std::string utf8;
  WStringToUtf8(text, &utf8);
  return int(utf8.size()) + 8;
}

// The stored text of a setting, empty when it has none; false when it is too long to
// read, which is not the same as empty.
bool StoredText(ISettingsStore* store, const wchar_t* key, std::wstring* out) {
  wchar_t text[kSettingTextChars] = {};
  int32_t length = kSettingTextChars;
  const bool read = store->GetString(key, text, &length);
  *out = read ? std::wstring(text) : std::wstring();
  // A length of -1 after a failed read marks a setting without a value, which counts as success
  // with an empty text. Other failures answer false.
  return read || length == -1;
}

}  // namespace

AppComponent::AppComponent(IAppConfig* config) : m_config(config) {}

AppComponent::~AppComponent() { Release(); }

int AppComponent::StartFramework(const wchar_t* searchPath, const wchar_t* dataFolder) {
  IComponentFactory* factory = nullptr;
  const HRESULT started = WBASELIB::InitFrameWorkFromFolder(false, searchPath, dataFolder, &factory);
  if (FAILED(started)) return 0;
  // A start that succeeds without giving a factory keeps the earlier one. If there is none, the
  // method still answers 1 and Init is the one to refuse.
  if (factory) m_factory = factory;
  // A logger is opened here just when the client has no binding yet. m_ownLogger remembers it, so
  // Release does not close a logger that came from elsewhere.
  if (!HasClientLogBinding() && m_factory) {
    Corvalink::ILogMgr* manager = nullptr;
    uint64_t logger = 0;
    if (SUCCEEDED(FrameOpenLogCenterLogger(m_factory, "Corvalink", Corvalink::LOG_WRITER_FILE, &manager, &logger)) &&
        manager && logger) {
      m_ownLogger = logger;
      SetClientLogBinding(manager, logger);
    }
  }
  std::string path, data;
  if (searchPath) WStringToUtf8(searchPath, &path);
  if (dataFolder) WStringToUtf8(dataFolder, &data);
  KQ_LOG("FWInitFrameWorkFromPath %s, %s.\n", path.c_str(), data.c_str());
  return 1;
}

// A failing step returns at once and leaves what was already obtained in the members, where
// Release finds it and lets it go.
int AppComponent::Init() {
  if (!m_factory) return 0;
  HRESULT hr = m_factory->QueryInterface(IID_IWNetwork, reinterpret_cast<void**>(&m_network));
  if (FAILED(hr) || !m_network) {
    KQ_LOG("QueryInterface IID_IWNetwork failed,hr = %08x.\n", unsigned(hr));
    return 0;
  }
  hr = m_factory->QueryInterface(IID_ISessionManager2, reinterpret_cast<void**>(&m_sessionManager));
  if (FAILED(hr) || !m_sessionManager) {
    KQ_LOG("CreateComponent CLSID_SessionManager2 failed,hr = %08x.\n", unsigned(hr));
    return 0;
  }
  hr = m_factory->CreateComponent(CLSID_DatabaseManager, IID_IDatabaseManager, nullptr,
                                  reinterpret_cast<void**>(&m_database));
  if (FAILED(hr) || !m_database) {
    KQ_LOG("CreateComponent CLSID_DatabaseManager failed,hr = %08x.\n", unsigned(hr));
    return 0;
  }
  const ProductInfo* product = m_config ? m_config->GetProductInfoRef() : nullptr;
  hr = m_database->Start(m_config ? m_config->GetDocFolder() : L"", product ? product->strVersion.c_str() : L"");
  if (FAILED(hr)) {
    KQ_LOG("Start database manager failed,hr=%08x.\n", unsigned(hr));
    return 0;
  }
  hr = m_factory->CreateComponent(CLSID_MsgPumpFactory, IID_IMsgPumpFactory, nullptr,
                                  reinterpret_cast<void**>(&m_pumpFactory));
  if (FAILED(hr) || !m_pumpFactory) {
    KQ_LOG("CreateComponent CLSID_MsgPumpFactory failed,hr = %08x.\n", unsigned(hr));
    return 0;
  }
  return CreateAppMsgPump();
}

int AppComponent::CreateAppMsgPump() {
  if (!m_pumpFactory) return 0;
  if (!m_pumpFactory->Create(kMsgPumpHost, &m_pumpHost) || !m_pumpHost) {
    KQ_LOG("Create app msg pump failed\n");
    return 0;
  }
  void* pump = nullptr;
  if (!m_pumpFactory->Create(kMsgPumpMain, &pump) || !pump) return 0;
  m_appPump = std::make_unique<commonutil::AppMsgPump>();
  if (!m_appPump->Attach(static_cast<commonutil::IMsgPump*>(pump), m_pumpHost)) {
    // m_mainPump is set after Attach succeeds, so Release would not find this pump; it has to be
    // destroyed here.
    m_pumpFactory->Destroy(&pump);
    return 0;
  }
  m_mainPump = pump;
  return 1;
}

// May be called again: a part that exists is kept and not initialised a second time.
int AppComponent::InitDeviceFeature() {
  KQ_LOG("%s()\n", "meetingcore::AppComponent::InitDeviceFeature");
  if (!m_appPump) return 0;
  if (!m_configChannel) {
    // A channel whose centre cannot be reached is kept: its operations then answer 0.
    m_configChannel = std::make_unique<ConfigChannel>(m_config);
    m_configChannel->Init(m_factory);
  }
  if (!m_avEnv) {
    m_avEnv = std::make_unique<AVEnvComponent>();
    m_avEnv->Init(m_factory);
  }
  if (!m_avDevice) {
    m_avDevice = std::make_unique<AppAVDevice>(this, m_config);
    m_avDevice->PreInit();
  }
  // A layer whose components were not made stays failed on later calls too.
  return m_avDevice->PreInitResult() == S_OK ? 1 : 0;
}

// Clears the chosen features, then loads the application's default text before the one stored for
// the entrance address. A null store leaves just the defaults. A failed clear is logged and
// loading goes on.
int AppComponent::ReloadFeature(ISettingsStore* store, uint8_t reloadLocal, uint8_t reloadNet) {
  if (!m_configChannel || (!reloadLocal && !reloadNet)) return 0;
  if (m_configChannel->Clear(reloadLocal != 0, reloadNet != 0) == 0)
    KQ_LOG("AppComponent::ReloadFeature clear feature failed.\n");

  const std::wstring localDefault = m_config ? m_config->GetCustomParam(L"DefaultLocalFeature") : std::wstring();
  if (reloadLocal && !localDefault.empty()) {
    KQ_LOG("AppComponent::ReloadFeature load app default local feature : %s.\n",
           LoggableFeature(localDefault).c_str());
    m_configChannel->LoadLocalFeature(localDefault.c_str(), FeatureBytes(localDefault));
  }
  std::wstring entrance;
  if (store && !StoredText(store, kSettingEntranceAddr, &entrance)) {
    // The entries stored for the empty address belong to no entrance of this one.
    KQ_LOG("AppComponent::ReloadFeature the entrance address is too long to read.\n");
    // Dropping the store skips both stored features below, while the application's defaults are
    // still loaded.
    store = nullptr;
  }
  if (reloadLocal && store) {
    if (SettingsEntry* entry = store->GetLocalFeature(entrance.c_str())) {
      m_configChannel->LoadLocalFeature(entry->second.c_str(), FeatureBytes(entry->second));
      store->FreeLocalFeature(entry, 0);
    }
  }
  const std::wstring netDefault = m_config ? m_config->GetCustomParam(L"DefaultNetFeature") : std::wstring();
  if (reloadNet) {
    if (!netDefault.empty()) {
      KQ_LOG("AppComponent::ReloadFeature load app default net feature : %s.\n",
             LoggableFeature(netDefault).c_str());
      m_configChannel->LoadNetFeature(netDefault.c_str(), FeatureBytes(netDefault));
    }
    if (store) {
      int32_t companyId = 0;
      // Without a stored company the net feature is looked up under company 0.
      if (!store->GetInt(kSettingNetFeatureCompanyId, &companyId)) companyId = 0;
      if (SettingsEntry* entry = store->GetNetFeature(entrance.c_str(), companyId)) {
        m_configChannel->LoadNetFeature(entry->second.c_str(), FeatureBytes(entry->second));
        store->FreeNetFeature(entry, 0);
      }
    }
  }
  return 1;
}

// Needs the pump from Init. The result of the device layer's Init is not passed on, so 1 does not
// mean that the devices work.
int AppComponent::EnableDevice(const AppDeviceInfo& info) {
  KQ_LOG("%s()\n", "meetingcore::AppComponent::EnableDevice");
  if (!m_appPump) return 0;
  if (!m_audioTest) {
    m_audioTest = std::make_unique<AudioTestImpl>(m_config);
    m_audioTest->Init(m_appPump.get());
  }
  if (m_avDevice) m_avDevice->Init(m_appPump.get());
  UpdateDeviceInfo(info);
  return 1;
}

// info is taken by value because the names are filled into it; the channel and the configuration
// then receive the same completed record.
bool AppComponent::UpdateDeviceInfo(AppDeviceInfo info) {
  if (!m_configChannel) return false;
  CollectDeviceNames(&info);
  m_configChannel->SetDeviceProperties(info);
  if (m_config) m_config->SetDeviceInfo(info);
  return true;
}

void AppComponent::CollectDeviceNames(AppDeviceInfo* info) {
  if (!m_avDevice || !info) return;
  constexpr int kMaxCameras = 64;
  constexpr int kNameChars = 256;
  std::vector<VideoCaptureDeviceInfo> cameras(kMaxCameras);
  int count = 0;
  m_avDevice->GetLocalVideoDevice(cameras.data(), &count);
  // The three name fields are rebuilt and the rest of info is left alone. Each name is followed by
  // a semicolon, so two cameras A and B give "A;B;".
  info->camaraModel.clear();
  for (int i = 0; i < std::min(count, kMaxCameras); ++i) info->camaraModel += CameraNameOf(cameras[size_t(i)]) + L";";
  const auto join = [&](int n, bool play) {
    std::wstring joined;
    for (int i = 0; i < n; ++i) {
      // Cleared for each device, so one whose name is not written adds just a semicolon and not
      // the previous name.
      wchar_t name[kNameChars] = {};
      if (play)
        m_avDevice->GetPlayDeviceInfo(i, name, kNameChars);
      else
        m_avDevice->GetCapDeviceInfo(i, name, kNameChars);
      name[kNameChars - 1] = L'\0';
      joined += std::wstring(name) + L";";
    }
    return joined;
  };
  info->microphone = join(m_avDevice->GetCapDeviceCount(), false);
  info->speaker = join(m_avDevice->GetPlayDeviceCount(), true);
}

bool AppComponent::OnDeviceChanged(void* /*unused*/, int checkVideo) {
  if (!m_avDevice) return false;
  if (!m_avDevice->OnDeviceChange(checkVideo != 0)) return false;
  AppDeviceInfo info;
  // Starts from the stored record, so the fields that CollectDeviceNames does not fill keep their
  // values.
  if (m_config && m_config->GetDeviceInfoRef()) info = *m_config->GetDeviceInfoRef();
  UpdateDeviceInfo(info);
  return true;
}

webrequest::IWebRequest* AppComponent::GetWebRequest() {
  if (m_webRequest || !m_factory) return m_webRequest;
  webrequest::IWebRequest* made = nullptr;
  const HRESULT hr = m_factory->CreateComponent(webrequest::CLSID_WebRequest, webrequest::IID_IWebRequest, nullptr,
                                                reinterpret_cast<void**>(&made));
  if (FAILED(hr) || !made) return nullptr;
  // The member is set after Init returned 0. A failed object is released and not remembered, so
  // the next call tries again.
  if (made->Init(nullptr) != 0) {
    made->Release();
    return nullptr;
  }
  m_webRequest = made;
  return m_webRequest;
}

EntranceServer* AppComponent::GetEntranceServer() {
  // Its session runs on these components' manager and pump factory, also when they are
  // not the application's own.
  if (!m_entranceServer && m_appPump)
    m_entranceServer = std::make_unique<EntranceServer>(m_appPump.get(), m_sessionManager, m_pumpFactory);
  return m_entranceServer.get();
}

ISettingsStore* AppComponent::GetLocalSettings() { return m_database ? m_database->GetStore() : nullptr; }

int AppComponent::Release() {
  KQ_LOG("%s()\n", "meetingcore::AppComponent::Release");
  // The factory marks whether there is something to undo. It is null after the first run, so the
  // destructor's call after an explicit Release does nothing more.
  if (!m_factory) return 1;
  m_configChannel.reset();
  // Its session processor leaves the pump before the pump goes.
  m_entranceServer.reset();
  // The device objects leave the pump before it goes, the environment last.
  m_audioTest.reset();
  if (m_avDevice) m_avDevice->Release();
  m_avDevice.reset();
  m_avEnv.reset();
  if (m_appPump) {
    // The wrapper works on both pumps, so it lets go of them before the factory destroys them.
    m_appPump->Detach();
    m_appPump->Release();
    m_appPump.reset();
  }
  if (m_pumpFactory) {
    if (m_mainPump) m_pumpFactory->Destroy(&m_mainPump);
    if (m_pumpHost) m_pumpFactory->Destroy(&m_pumpHost);
    m_mainPump = nullptr;
    m_pumpHost = nullptr;
  }
  if (m_webRequest) m_webRequest->Uninit();
  ReleaseAndForget(m_webRequest);
  ReleaseAndForget(m_database);
  ReleaseAndForget(m_pumpFactory);
  if (m_sessionManager) m_sessionManager->Stop();
  ReleaseAndForget(m_sessionManager);
  ReleaseAndForget(m_network);
  ReleaseAndForget(m_factory);
  KQ_LOG("AppComponent Will Release Log And Release Framework.\n");
  // The binding goes before the logger is closed, so that later log lines do not reach a closed
  // logger.
  ClearClientLogBinding();
  if (m_ownLogger) FrameCloseLogCenterLogger(m_ownLogger);
  m_ownLogger = 0;
  // Unloading comes last, after the components obtained through the factory, and the factory
  // itself, are released.
  WBASELIB::UnloadFrameWork();
  return 1;
}

}  // namespace meetingcore
