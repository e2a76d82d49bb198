#pragma once
// Stand-ins around the Multi-AV component and its quality reporter: an access connection
// whose state a test sets and which records what is sent through it, its stream
// business, an owner of the reporter, the socket layer's traffic counters, a component
// factory that hands out the fake A/V environment and the stand-in network and passes
// everything else to the test framework, and a monitor data sink. Any thread.
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Sonvix/wmultiavmp/IMultiAVMP.h"
#include "Sonvix/wmultiavmp/MediaEngineInterfaces.h"
#include "Sonvix/wmultiavmp/jwp_port/IJwpBusinesses.h"
#include "Sonvix/wmultiavmp/jwp_port/IJwpConnection.h"
#include "Sonvix/wmultiavmp/jwp_port/IJwpConnectionListener.h"
#include "Sonvix/WAVDevice/IJwpMds.h"
#include "Sonvix/wmultiavmp/jwp_port/jwp_messages.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "gantrel/wnetwork/iwnetwork.h"
#include "tests/support/FakeMediaEngines.h"
#include "tests/support/NullNetwork.h"

namespace testsupport {

// A list of texts any thread appends to.
class TextLog {
 public:
  void Add(const std::string& text) {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_texts.push_back(text);
  }
  std::vector<std::string> Texts() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_texts;
  }
  void Clear() {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_texts.clear();
  }
  size_t Count(const std::string& prefix) {
    std::lock_guard<std::mutex> hold(m_mutex);
    size_t n = 0;
    for (const std::string& text : m_texts) n += text.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }

 private:
  std::mutex m_mutex;
  std::vector<std::string> m_texts;
};

// The stream business: each call recorded as "Name(arguments)"; requests answer true.
class StandInStreamBusiness final : public IJwpAv {
 public:
  bool HandleBusiness(const char*, int32_t, const rapidjson::Document&) override { return false; }
  void SetListener(IJwpAvListener* l) override { listener.store(l); }
  bool ReportStream(const char*, uint16_t, uint16_t, int32_t, int32_t) override { return true; }
  bool RequestRecv(uint8_t type, const char* id, const char* owner, const char* group, const char* user, bool recv,
                   const char* source) override {
    calls.Add("RequestRecv(" + std::to_string(type) + "," + id + "," + owner + "," + group + "," + user + "," +
              (recv ? "1" : "0") + "," + source + ")");
    return true;
  }
  bool PauseMedia(uint8_t type, const char* id, const char*, const char*, const char* source, bool pause) override {
    calls.Add("PauseMedia(" + std::to_string(type) + "," + id + "," + source + "," + (pause ? "1" : "0") + ")");
    return true;
  }
  bool RequestSend(uint8_t type, const char* id, const char*, const char*, bool send) override {
    calls.Add("RequestSend(" + std::to_string(type) + "," + id + "," + (send ? "1" : "0") + ")");
    return true;
  }
  bool SendResult(uint8_t, const char*, bool) override { return true; }

  std::atomic<IJwpAvListener*> listener{nullptr};
  TextLog calls;
};

// An access connection in whatever state the test sets. SendBusinessData records the
// compact JSON text of each message.
class StandInConnection final : public sonvix::IJwpConnection {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  uint32_t AddRef() override { return uint32_t(++refs); }
  uint32_t Release() override { return uint32_t(--refs); }
  HRESULT AddListener(sonvix::IJwpConnectionListener* l) override {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_listeners.push_back(l);
    return S_OK;
  }
  HRESULT RemoveListener(sonvix::IJwpConnectionListener* l) override {
    std::lock_guard<std::mutex> hold(m_mutex);
    for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it) {
      if (*it == l) {
        m_listeners.erase(it);
        break;
      }
    }
    return S_OK;
  }
  HRESULT Login(const char*, sonvix::IJwpHttpClient*, const char*, const char*, const char*, const char*,
                const char*, const char*, const char*, bool, bool) override {
    return kNotCalled;
  }
  HRESULT LoginOldGw(const char*, const char*, uint32_t, uint16_t, const char*) override { return kNotCalled; }
  HRESULT Logout() override { return S_OK; }
  int32_t GetStatus() override { return status.load(); }
  int32_t GetServerType() override { return serverType.load(); }
  WBASELIB::TStringBase<char> GetServerAddr() override { return Field(serverAddr); }
  WBASELIB::TStringBase<char> GetAppId() override { return Field(appId); }
  WBASELIB::TStringBase<char> GetUserId() override { return Field(userId); }
  WBASELIB::TStringBase<char> GetGroupId() override { return Field(groupId); }
  uint16_t GetSessionAppId() override { return 1; }
  WBASELIB::TStringBase<char> GetMixerUserId() override { return {}; }
  WBASELIB::TStringBase<char> GetDeviceId() override { return Field(deviceId); }
  int32_t JoinGroup(const char*) override { return 0; }
  HRESULT LeaveGroup() override { return S_OK; }
  HRESULT AddBusiness(sonvix::IJwpBusinessBase* handler) override {
    business.store(handler);
    return S_OK;
  }
  HRESULT RemoveBusiness(sonvix::IJwpBusinessBase*) override {
    business.store(nullptr);
    return S_OK;
  }
  HRESULT QueryBusiness(REFIID iid, void** out) override {
    if (std::memcmp(&iid, &IID_IJwpAv, sizeof(IID)) != 0) return kNotCalled;
    *out = static_cast<IJwpAv*>(&av);
    return S_OK;
  }
  HRESULT SendBusinessData(const rapidjson::Document& document) override {
    sent.Add(jwp_port::WriteJson(document));
    return S_OK;
  }
  HRESULT SendProtocol(const uint8_t*, uint32_t) override { return E_FAIL; }
  HRESULT PreLogin(const char*, sonvix::IJwpHttpClient*, const char*, const char*, const char*) override {
    return kNotCalled;
  }

  std::vector<sonvix::IJwpConnectionListener*> Listeners() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_listeners;
  }
  void Set(std::string* field, const std::string& value) {
    std::lock_guard<std::mutex> hold(m_mutex);
    *field = value;
  }

  std::atomic<int32_t> refs{0};
  std::atomic<int32_t> status{2};
  std::atomic<int32_t> serverType{2};
  std::string serverAddr = "TCP:127.0.0.1:1;";  // guarded by m_mutex (Set)
  std::string appId = "app";
  std::string userId = "1001";
  std::string groupId = "5005";
  std::string deviceId = "dev-1";
  std::atomic<sonvix::IJwpBusinessBase*> business{nullptr};
  StandInStreamBusiness av;
  TextLog sent;

 private:
  WBASELIB::TStringBase<char> Field(const std::string& field) {
    std::lock_guard<std::mutex> hold(m_mutex);
    return WBASELIB::TStringBase<char>(field.c_str());
  }
  std::mutex m_mutex;
  std::vector<sonvix::IJwpConnectionListener*> m_listeners;  // guarded by m_mutex
};

// The reporter's owner: records the calls the reporter and the monitor make and answers
// the statistic queries with fixed values.
class StandInOwner final : public IMultiAVMP {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT Initialize(sonvix::IJwpConnection*, IUnknown*, IUnknown*, IUnknown*, void*) override { return kNotCalled; }
  HRESULT AddSourceDefault(uint8_t, const char*, IUnknown*) override { return kNotCalled; }
  HRESULT AddSource(uint8_t, const char*, IUnknown*, int32_t) override { return kNotCalled; }
  HRESULT RemoveSource(uint8_t, const char*) override { return kNotCalled; }
  HRESULT RemoveAllSources() override { return kNotCalled; }
  HRESULT EnableWinSizeAdaptive(uint8_t, const char*, uint8_t) override { return kNotCalled; }
  HRESULT EnableSend(uint8_t, const char*, uint8_t) override { return kNotCalled; }
  HRESULT StartRecvMediaDefault(const char*, uint8_t, const char*, uint32_t) override { return kNotCalled; }
  HRESULT StartRecvMedia(const char*, uint8_t, const char*, uint32_t, int32_t) override { return kNotCalled; }
  HRESULT StopRecvMedia(const char*, uint8_t, const char*) override { return kNotCalled; }
  HRESULT PauseRecvMedia(const char*, uint8_t, const char*, uint8_t) override { return kNotCalled; }
  HRESULT SetDataSink(const char*, uint64_t, uint8_t, const char*, wmultiavmp::IMediaDataSink*) override {
    return kNotCalled;
  }
  HRESULT GetMediaStatistic(MediaStatistic*) override { return kNotCalled; }
  HRESULT EnableReuseUdpPort(uint8_t) override { return kNotCalled; }
  HRESULT WriteMediaSample(const char*, uint8_t, const char*, const uint8_t*, uint32_t) override { return kNotCalled; }
  HRESULT SimulationLogin(const char*, uint8_t, const char*) override { return kNotCalled; }
  HRESULT FlushRecvReport(const char* streamId) override {
    calls.Add(std::string("FlushRecvReport(") + streamId + ")");
    return S_OK;
  }
  HRESULT GetSenderNetState(uint8_t type, const char* id, int32_t* loss, int32_t* rtt, int32_t* jitter) override {
    calls.Add("GetSenderNetState(" + std::to_string(type) + "," + id + ")");
    *loss = 3;
    *rtt = 40;
    *jitter = 5;
    return S_OK;
  }
  HRESULT GetReceiverStatistic(const char* user, uint8_t type, const char* id, int32_t* loss, int32_t* rtt,
                               int32_t* jitter, int32_t* frameRate, int32_t* kbps) override {
    calls.Add(std::string("GetReceiverStatistic(") + user + "," + std::to_string(type) + "," + id + ")");
    *loss = 1;
    *rtt = 20;
    *jitter = 2;
    *frameRate = 15;
    *kbps = 800;
    return S_OK;
  }
  HRESULT RestartRecvMedia(const char* streamId, const char* server) override {
    calls.Add(std::string("RestartRecvMedia(") + streamId + "," + server + ")");
    return S_OK;
  }
  HRESULT RerequestAllRecv(uint32_t a, uint32_t b) override {
    calls.Add("RerequestAllRecv(" + std::to_string(a) + "," + std::to_string(b) + ")");
    return S_OK;
  }
  HRESULT StartRecvMediaByStream(const char*, uint8_t, const char*, const char*, uint32_t, int32_t) override {
    return kNotCalled;
  }

  TextLog calls;
};

// The socket layer's traffic counters: {packets sent, received, bytes sent, received}
// for TCP and UDP; `result` is what GetStatistics answers (non-zero: nothing written).
class StandInNetwork final : public NullNetwork {
 public:
  uint32_t AddRef() override { return uint32_t(++refs); }
  uint32_t Release() override { return uint32_t(--refs); }
  uint32_t GetStatistics(uint32_t tcpOut[4], uint32_t udpOut[4]) override {
    std::lock_guard<std::mutex> hold(m_mutex);
    if (result != 0) return result;
    for (int i = 0; i < 4; ++i) {
      tcpOut[i] = tcp[i];
      udpOut[i] = udp[i];
    }
    return 0;
  }
  void Set(uint32_t tcpBytesSent, uint32_t tcpBytesRecv, uint32_t udpBytesSent, uint32_t udpBytesRecv) {
    std::lock_guard<std::mutex> hold(m_mutex);
    tcp[2] = tcpBytesSent;
    tcp[3] = tcpBytesRecv;
    udp[2] = udpBytesSent;
    udp[3] = udpBytesRecv;
  }
  void Fail(uint32_t code) {
    std::lock_guard<std::mutex> hold(m_mutex);
    result = code;
  }

  std::atomic<int32_t> refs{0};

 private:
  std::mutex m_mutex;
  uint32_t tcp[4] = {};
  uint32_t udp[4] = {};
  uint32_t result = 0;
};

// A component factory over the test framework that answers IWNetwork with the stand-in
// network (when one is given) and creates the fake A/V environment for CLSID_AVEnv.
class StandInFactory final : public IComponentFactory {
 public:
  StandInFactory(IComponentFactory* framework, StandInNetwork* network) : m_framework(framework), m_network(network) {}
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (std::memcmp(&iid, &IID_IComponentFactory, sizeof(IID)) == 0) {
      *out = static_cast<IComponentFactory*>(this);
      AddRef();
      return S_OK;
    }
    if (sessionManager != nullptr && std::memcmp(&iid, &IID_ISessionManager2, sizeof(IID)) == 0) {
      *out = sessionManager;
      return S_OK;
    }
    if (m_network != nullptr && std::memcmp(&iid, &IID_IWNetwork, sizeof(IID)) == 0) {
      *out = static_cast<IWNetwork*>(m_network);
      m_network->AddRef();
      return S_OK;
    }
    return m_framework->QueryInterface(iid, out);
  }
  uint32_t AddRef() override { return uint32_t(++refs); }
  uint32_t Release() override { return uint32_t(--refs); }
  HRESULT CreateComponent(REFCLSID clsid, REFIID iid, IUnknown* outer, void** out) override {
    if (std::memcmp(&clsid, &wmultiavmp::CLSID_AVEnv, sizeof(CLSID)) == 0) return env.QueryInterface(iid, out);
    if (module != nullptr) return module(clsid, iid, outer, this, out);
    return m_framework->CreateComponent(clsid, iid, outer, out);
  }
  HRESULT EnumComponents(REFGUID category, FrameEnumComponentsCallback callback, void* user) override {
    return m_framework->EnumComponents(category, callback, user);
  }

  std::atomic<int32_t> refs{0};
  FakeAVEnv env;
  // When set, other components are made by this module entry with this factory as
  // theirs, so what they ask of their factory comes here too.
  HRESULT (*module)(REFCLSID, REFIID, IUnknown*, IComponentFactory*, void**) = nullptr;
  // Answers IID_ISessionManager2 when set (it counts no references).
  ISessionManager2* sessionManager = nullptr;

 private:
  IComponentFactory* m_framework;
  StandInNetwork* m_network;
};

// Records every monitor text as "key|json".
class RecordingMonitorSink final : public IMonitorDataSink {
 public:
  void OnMonitorData(const char* json, const char* key, void*) override { texts.Add(std::string(key) + "|" + json); }
  TextLog texts;
};

}  // namespace testsupport
