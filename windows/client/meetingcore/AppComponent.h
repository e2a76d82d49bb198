#pragma once
// Everything the meeting core takes from the framework and the component libraries for
// the whole process: the component factory, the socket layer, the session manager, the
// local settings database, the message-pump factory with the application message pump
// and the main pump, the WebRequest component, the feature configuration channel, the
// AV environment, the AV device layer and the audio test. The entrance server is made
// on first request, on the application pump.
//
// Threads: the main thread, while the process starts and ends and when the shell's
// device-change timers fire. After Release no log line can be written.
#include <cstdint>
#include <memory>

#include "gantrel/framework/componentfactory.h"
#include "windows/client/base/AppMsgPump.h"
#include "windows/client/meetingcore/AVEnvComponent.h"
#include "windows/client/meetingcore/AppAVDevice.h"
#include "windows/client/meetingcore/AppConfig.h"
#include "windows/client/meetingcore/AudioTestImpl.h"
#include "windows/client/meetingcore/ConfigChannel.h"
#include "windows/client/meetingcore/LocalAVDevice.h"
#include "windows/client/meetingcore/LocalSettings.h"

class IWNetwork;
class ISessionManager2;
class IMsgPumpFactory;
namespace webrequest {
class IWebRequest;
}

namespace meetingcore {

class EntranceServer;

class IAppComponent {
 public:
  virtual ~IAppComponent() = default;
  virtual int InitDeviceFeature() = 0;
  virtual int ReloadFeature(ISettingsStore* store, uint8_t reloadLocal, uint8_t reloadNet) = 0;
  virtual int EnableDevice(const AppDeviceInfo& info) = 0;
  virtual IComponentFactory* GetComponentFactory() = 0;
  virtual IWNetwork* GetNetwork() = 0;
  virtual ISessionManager2* GetSessionManager() = 0;
  virtual IMsgPumpFactory* GetMsgPumpFactory() = 0;
  virtual IDatabaseManager* GetDatabaseManager() = 0;
  virtual webrequest::IWebRequest* GetWebRequest() = 0;
  virtual ISettingsStore* GetLocalSettings() = 0;
  virtual ILocalAVDevice* GetAVDevice() = 0;
  virtual AudioTestImpl* GetAudioTest() = 0;
  virtual EntranceServer* GetEntranceServer() = 0;
  virtual void* GetReservedComponent() = 0;
  virtual AVEnvComponent* GetAVEnv() = 0;
  virtual IAVMonitorData* GetAVMonitorData() = 0;
  virtual void* GetAVDeviceExtension() = 0;
  virtual ConfigChannel* GetConfigChannel() = 0;
};

class AppComponent final : public IAppComponent {
 public:
  // config: the application's configuration, which outlives this object.
  explicit AppComponent(IAppConfig* config);
  ~AppComponent() override;
  AppComponent(const AppComponent&) = delete;
  AppComponent& operator=(const AppComponent&) = delete;

  // Makes the feature channel, the AV environment and the AV device layer; 1 once the
  // layer's components were made.
  int InitDeviceFeature() override;
  // Product defaults first, then the stored entries, which win where both set a key.
  int ReloadFeature(ISettingsStore* store, uint8_t reloadLocal, uint8_t reloadNet) override;
  // Makes the audio test, initialises the AV device layer and publishes the machine's
  // information with the device names.
  int EnableDevice(const AppDeviceInfo& info) override;
  IComponentFactory* GetComponentFactory() override { return m_factory; }
  IWNetwork* GetNetwork() override { return m_network; }
  ISessionManager2* GetSessionManager() override { return m_sessionManager; }
  IMsgPumpFactory* GetMsgPumpFactory() override { return m_pumpFactory; }
  IDatabaseManager* GetDatabaseManager() override { return m_database; }
  // Made on first request; one that does not initialise is let go and tried again next
  // time.
  webrequest::IWebRequest* GetWebRequest() override;
  ISettingsStore* GetLocalSettings() override;
  ILocalAVDevice* GetAVDevice() override { return m_avDevice.get(); }
  AudioTestImpl* GetAudioTest() override { return m_audioTest.get(); }
  // Made on first request once the application pump exists; none before.
  EntranceServer* GetEntranceServer() override;
  void* GetReservedComponent() override { return nullptr; }
  AVEnvComponent* GetAVEnv() override { return m_avEnv.get(); }
  IAVMonitorData* GetAVMonitorData() override { return m_avEnv ? m_avEnv->GetAVMonitorData() : nullptr; }
  void* GetAVDeviceExtension() override { return nullptr; }
  ConfigChannel* GetConfigChannel() override { return m_configChannel.get(); }

  // Loads and starts the framework with the data folder as its work folder, then binds
  // the client's log statements to the logger "Corvalink" unless a binding is in force.
  int StartFramework(const wchar_t* searchPath, const wchar_t* dataFolder);
  // The network services, the settings database (in the document folder) and the pumps;
  // each failing step logs its own line and ends the start (Release copes).
  int Init();
  // Copes with any partial state; a second call finds nothing left.
  int Release();
  int CreateAppMsgPump();
  bool OnDeviceChanged(void* unused, int checkVideo);
  bool UpdateDeviceInfo(AppDeviceInfo info);
  void CollectDeviceNames(AppDeviceInfo* info);

  commonutil::AppMsgPump* GetAppMsgPump() { return m_appPump.get(); }
  AppAVDevice* GetAppAVDevice() { return m_avDevice.get(); }
  // The host the application pump is bound to; a meeting's pump is bound to it too.
  void* GetPumpHost() { return m_pumpHost; }

 private:
  IAppConfig* const m_config;
  IComponentFactory* m_factory = nullptr;
  IWNetwork* m_network = nullptr;
  ISessionManager2* m_sessionManager = nullptr;
  IMsgPumpFactory* m_pumpFactory = nullptr;
  IDatabaseManager* m_database = nullptr;
  webrequest::IWebRequest* m_webRequest = nullptr;
  std::unique_ptr<commonutil::AppMsgPump> m_appPump;
  void* m_mainPump = nullptr;
  void* m_pumpHost = nullptr;
  std::unique_ptr<ConfigChannel> m_configChannel;
  std::unique_ptr<EntranceServer> m_entranceServer;
  std::unique_ptr<AudioTestImpl> m_audioTest;
  std::unique_ptr<AppAVDevice> m_avDevice;
  std::unique_ptr<AVEnvComponent> m_avEnv;
  uint64_t m_ownLogger = 0;  // the logger StartFramework opened, 0 when it used a binding in force
};

}  // namespace meetingcore
