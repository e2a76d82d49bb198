#pragma once
// The online manager made on a component factory of the test's own, which makes fake
// access connections ("JwpConnection#0" the online one, "#1" the gateway's) into one
// trace, and notifies that write every call they get into a trace of their own.
#include <atomic>
#include <set>
#include <string>

#include "clientcommon/onlinemanager/IMeetingTunnel.h"
#include "clientcommon/onlinemanager/IOnlineManager.h"
#include "clientcommon/onlinemanager/IPaasOnline.h"
#include "clientcommon/onlinemanager/OnlineManager.h"
#include "gantrel/framework/componentfactory.h"
#include "tests/support/FakeJwpConnection.h"
#include "tests/support/TextLogRecorder.h"

namespace onlinetest {

// Makes a FakeJwpConnection per request, or refuses the ones named in `refused`.
class ConnectionFactory final : public IComponentFactory {
 public:
  ~ConnectionFactory();
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  uint32_t AddRef() override { return ++m_refs; }
  uint32_t Release() override { return --m_refs; }
  HRESULT CreateComponent(REFCLSID clsid, REFIID iid, IUnknown* outer, void** out) override;
  HRESULT EnumComponents(REFGUID, FrameEnumComponentsCallback, void*) override { return HRESULT(0x80004001); }

  std::set<std::string> refused;
  testsupport::JwpConnectionScript script;
  testsupport::ComponentTrace trace;
  // The connections made, in order; each keeps one reference of the factory's.
  std::vector<testsupport::FakeJwpConnection*> made;
  std::atomic<int> m_refs{0};
  int m_created = 0;
};

// Writes "<tag>.<Operation>(<arguments>)" for every call of both notify interfaces.
class RecordingNotify final : public onlinemanager::IPaasOnlineNotify, public onlinemanager::IMeetingTunnelNotify {
 public:
  RecordingNotify(testsupport::ComponentTrace* trace, std::string tag) : m_trace(trace), m_tag(std::move(tag)) {}
  void OnReadyReconnect(int32_t type) override { Add("OnReadyReconnect", type); }
  void OnReconnectStart(int32_t type) override { Add("OnReconnectStart", type); }
  void OnReconnectSucess(int32_t type) override { Add("OnReconnectSucess", type); }
  void OnReconnectFail(int32_t type, int32_t error) override {
    m_trace->Add(m_tag + ".OnReconnectFail(" + std::to_string(type) + "," + std::to_string(error) + ")");
  }
  void OnOnline() override { m_trace->Add(m_tag + ".OnOnline()"); }
  void OnOffline(int32_t reason) override { Add("OnOffline", reason); }
  void OnJoinMeetingResult(int32_t error) override { Add("OnJoinMeetingResult", error); }
  void OnLeaveMeetingResult(int32_t error) override { Add("OnLeaveMeetingResult", error); }
  void OnMeetingUserJoined(int32_t userId) override { Add("OnMeetingUserJoined", userId); }
  void OnMeetingUserLeaved(int32_t userId) override { Add("OnMeetingUserLeaved", userId); }

 private:
  void Add(const char* operation, int32_t value) {
    m_trace->Add(m_tag + "." + operation + "(" + std::to_string(value) + ")");
  }
  testsupport::ComponentTrace* m_trace;
  std::string m_tag;
};

class Strategy final : public onlinemanager::IReconnectionStrategy {
 public:
  explicit Strategy(int32_t value) : m_value(value) {}
  int32_t GetStrategy() override { return m_value; }

 private:
  int32_t m_value;
};

// One online manager with its connections, the log and the notifications.
struct OnlineRig {
  OnlineRig();
  ~OnlineRig();
  // Initialize with `webRequest`; the result.
  int32_t Start(IUnknown* webRequest = nullptr);
  onlinemanager::IPaasOnline* Paas();
  onlinemanager::IMeetingTunnel* Tunnel(int32_t type);
  testsupport::FakeJwpConnection& Online() { return *factory.made.at(0); }
  testsupport::FakeJwpConnection& Gateway() { return *factory.made.at(1); }
  // Login with a usable record; the connection's outcome follows as scripted.
  bool SignIn(const std::string& server = "TCP:127.0.0.1:1;");
  onlinemanager::PaasLoginParam Param(const std::string& server) const;

  ConnectionFactory factory;
  testsupport::TextLogRecorder log;
  testsupport::ComponentTrace notes;
  RecordingNotify paasNotify{&notes, "Paas"};
  RecordingNotify tunnelNotify{&notes, "Tunnel"};
  onlinemanager::IOnlineManager* manager = nullptr;
};

}  // namespace onlinetest
