#include "tests/onlinemanager/OnlineFixture.h"

#include "clientcommon/onlinemanager/OnlineLog.h"

namespace onlinetest {

ConnectionFactory::~ConnectionFactory() {
  for (auto* connection : made) connection->NonDelegatingRelease();
}

HRESULT ConnectionFactory::CreateComponent(REFCLSID /*clsid*/, REFIID iid, IUnknown* /*outer*/, void** out) {
  const std::string name = "JwpConnection#" + std::to_string(m_created++);
  trace.Add("Factory.Create(" + name + ")");
  if (refused.count(name)) return E_FAIL;
  auto* connection = new testsupport::FakeJwpConnection(name);
  connection->SetOwnedByReferences();
  connection->SetTrace(&trace);
  connection->SetScript(script);
  connection->NonDelegatingAddRef();
  made.push_back(connection);
  return connection->NonDelegatingQueryInterface(iid, out);
}

OnlineRig::OnlineRig() { onlinemanager::SetOnlineLogForTest(&log); }

OnlineRig::~OnlineRig() {
  if (manager) {
    manager->Destroy();
    manager->Release();
  }
  for (auto* connection : factory.made) connection->WaitIdle();
  onlinemanager::SetOnlineLogForTest(nullptr);
}

int32_t OnlineRig::Start(IUnknown* webRequest) {
  HRESULT hr = E_FAIL;
  auto* made = onlinemanager::OnlineManager::CreateInstance(nullptr, &factory, &hr);
  if (!made) return hr;
  void* out = nullptr;
  made->NonDelegatingQueryInterface(onlinemanager::IID_IOnlineManager, &out);
  manager = static_cast<onlinemanager::IOnlineManager*>(out);
  const int32_t result = manager->Initialize(webRequest);
  if (onlinemanager::IPaasOnline* paas = Paas()) paas->AddNotify(&paasNotify);
  return result;
}

onlinemanager::IPaasOnline* OnlineRig::Paas() {
  onlinemanager::IPaasOnline* paas = nullptr;
  return manager && manager->GetPaasOnline(&paas) == 0 ? paas : nullptr;
}

onlinemanager::IMeetingTunnel* OnlineRig::Tunnel(int32_t type) {
  onlinemanager::IMeetingTunnel* tunnel = nullptr;
  if (manager->GetMeetingTunnel(type, &tunnel) != 0) return nullptr;
  tunnel->AddNotify(&tunnelNotify);
  return tunnel;
}

onlinemanager::PaasLoginParam OnlineRig::Param(const std::string& server) const {
  onlinemanager::PaasLoginParam param;
  param.userId = 1001;
  param.companyId = 7;
  param.mutexTerminal = "pc";
  param.terminalType = 3;
  param.deviceId = "device-1";
  param.appId = "app";
  param.token = "secret-token-123";
  param.serverAddrLink = server;
  return param;
}

bool OnlineRig::SignIn(const std::string& server) {
  const bool sent = Paas()->Login(Param(server), false);
  Online().WaitIdle();
  return sent;
}

}  // namespace onlinetest
