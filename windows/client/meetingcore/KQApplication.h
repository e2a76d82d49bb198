#pragma once
// The meeting core's process singleton: it holds the application configuration and the
// application components, which every later part reaches through it. Made lazily on the
// main thread while the process starts (commonutil::SingleObject) and destroyed at exit,
// which releases the components.
#include "windows/client/base/SingleObject.h"
#include "windows/client/meetingcore/AppComponent.h"
#include "windows/client/meetingcore/AppConfig.h"

namespace meetingcore {

class IKQApplication {
 public:
  virtual ~IKQApplication() = default;
  virtual IAppConfig* GetAppConfig() = 0;
  virtual IAppComponent* GetAppComponent() = 0;
};

class KQApplication final : public IKQApplication, public commonutil::SingleObject<KQApplication> {
 public:
  KQApplication() = default;
  ~KQApplication() override { m_component.Release(); }
  KQApplication(const KQApplication&) = delete;
  KQApplication& operator=(const KQApplication&) = delete;

  IAppConfig* GetAppConfig() override { return &m_config; }
  IAppComponent* GetAppComponent() override { return &m_component; }
  AppConfig& Config() { return m_config; }
  AppComponent& Component() { return m_component; }

 private:
  AppConfig m_config;
  AppComponent m_component{&m_config};
};

}  // namespace meetingcore
