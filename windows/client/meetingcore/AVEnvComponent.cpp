/*
 * Creates the AV environment component through a factory and holds it together with its monitor
 * and the data object built over that monitor. Init does the creation; until it has succeeded, the
 * other calls pass over their null pointers and do nothing.
 */
#include "windows/client/meetingcore/AVEnvComponent.h"

#include "base/wtypes.h"
#include "windows/client/base/LogStatement.h"

namespace meetingcore {

AVEnvComponent::~AVEnvComponent() {
  // The sink leaves the monitor before it goes.
  if (m_monitorData) m_monitorData->StopMonitor();
  // The data object was given the bare monitor pointer, so it is destroyed before the monitor's
  // reference is released.
  m_monitorData.reset();
  if (m_monitor) m_monitor->Release();
  m_monitor = nullptr;
  if (m_env) m_env->Release();
  m_env = nullptr;
}

HRESULT AVEnvComponent::Init(IComponentFactory* factory) {
  KQ_LOG("%s()\n", "meetingcore::AVEnvComponent::Init");
  m_factory = factory;
  return CreateAVEnvComponent();
}

HRESULT AVEnvComponent::CreateAVEnvComponent() {
  // A repeated Init replaces the stored factory but keeps the component already made.
  if (m_env) return S_OK;
  void* made = nullptr;
  const HRESULT hr = m_factory ? m_factory->CreateComponent(CLSID_AVEnv, IID_IAVEnv, nullptr, &made) : E_FAIL;
  if (FAILED(hr) || !made) {
    KQ_LOG("Create AVEnv Component Failed.\n");
    // A success code that came without an object is turned into E_FAIL, so success always means
    // m_env is set.
    return FAILED(hr) ? hr : E_FAIL;
  }
  m_env = static_cast<IAVEnv*>(made);
  void* monitor = nullptr;
  // QueryInterface adds a reference of its own, which the destructor releases apart from m_env's.
  // A component without this interface is still accepted, with m_monitor left null.
  if (SUCCEEDED(m_env->QueryInterface(IID_IMonitor, &monitor)) && monitor) m_monitor = static_cast<IMonitor*>(monitor);
  m_monitorData = std::make_unique<AVMonitorData>(m_monitor);
  return hr;
}

// The holder keeps ownership, so the pointer is valid only as long as the holder; it is null
// before the component exists.
IAVMonitorData* AVEnvComponent::GetAVMonitorData() {
  KQ_LOG("%s()\n", "meetingcore::AVEnvComponent::GetAVMonitorData");
  return m_monitorData.get();
}

void AVEnvComponent::StartMonitorData() {
  KQ_LOG("%s()\n", "meetingcore::AVEnvComponent::StartMonitorData");
  if (m_monitorData) m_monitorData->StartMonitor();
}

void AVEnvComponent::StopMonitorData() {
  KQ_LOG("%s()\n", "meetingcore::AVEnvComponent::StopMonitorData");
  if (m_monitorData) m_monitorData->StopMonitor();
}

void AVEnvComponent::SetForbidRender(bool forbid) {
  KQ_LOG("%s()\n", "meetingcore::AVEnvComponent::SetForbidRender");
  if (m_env) m_env->SetForbidRender(forbid);
}

}  // namespace meetingcore
