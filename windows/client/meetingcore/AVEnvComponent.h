#pragma once
// The process's AV environment holder: the "AVEnv" component with its monitor, the
// monitoring data over that monitor, and the process-wide switch that forbids video
// rendering. An empty holder (no component) does nothing.
//
// Threads: the main thread.
#include <memory>

#include "Sonvix/WAVDevice/IAVEnv.h"
#include "gantrel/framework/componentfactory.h"
#include "windows/client/meetingcore/AVMonitorData.h"

namespace meetingcore {

class IAVEnvComponent {
 public:
  virtual ~IAVEnvComponent() = default;
  virtual IAVMonitorData* GetAVMonitorData() = 0;
  virtual void StartMonitorData() = 0;
  virtual void StopMonitorData() = 0;
  virtual void SetForbidRender(bool forbid) = 0;
};

class AVEnvComponent final : public IAVEnvComponent {
 public:
  AVEnvComponent() = default;
  ~AVEnvComponent() override;
  AVEnvComponent(const AVEnvComponent&) = delete;
  AVEnvComponent& operator=(const AVEnvComponent&) = delete;

  // Keeps the factory (not owned) and opens the component; its result.
  HRESULT Init(IComponentFactory* factory);
  IAVMonitorData* GetAVMonitorData() override;
  void StartMonitorData() override;
  void StopMonitorData() override;
  void SetForbidRender(bool forbid) override;

 private:
  HRESULT CreateAVEnvComponent();

  IAVEnv* m_env = nullptr;          // one reference
  IMonitor* m_monitor = nullptr;    // one reference
  std::unique_ptr<AVMonitorData> m_monitorData;
  IComponentFactory* m_factory = nullptr;
};

}  // namespace meetingcore
