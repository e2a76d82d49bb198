#include "gantrel/wnetwork/wnetwork.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <new>

#include "base/WClock.h"
#include "base/WRWLock.h"
#include "base/log/LogMessage.h"
#include "gantrel/wnetwork/eventtcpmanager.h"
#include "gantrel/wnetwork/globalconfig.h"
#include "gantrel/wnetwork/listenmanager.h"
#include "gantrel/wnetwork/ping.h"
#include "gantrel/wnetwork/proxyconnect.h"
#include "gantrel/wnetwork/udpmanager.h"

using namespace WNET_NETWORK;

namespace {

constexpr uint32_t kLastListenId = 255;
constexpr uint32_t kStatisticsWindow = 1000000;

// The managers, present from WNET_Init to WNET_Release. Written only on that path, read
// by every other entry function (which must not run concurrently with it).
std::unique_ptr<IListenManager> g_listenManager;
std::unique_ptr<ITcpManager> g_tcpManager;
std::unique_ptr<IUdpManager> g_udpManager;
std::unique_ptr<CPing> g_pingManager;
bool g_pingStarted = false;

// UDP send statistics; a lost count under concurrent senders is acceptable.
std::atomic<uint32_t> g_udpStatStart{0};
std::atomic<uint32_t> g_udpSendSucceeded{0};
std::atomic<uint32_t> g_udpSendFailed{0};
std::atomic<int32_t> g_param{0};

// The layer's lines into the "Network" stream logger. The pair is read under the read
// lock for every line, so once DropLogger returns no line uses the old logger.
class NetworkLogSink final : public INetLogSink {
 public:
  bool Enabled(int level) override {
    m_pairLock.ReadLock();
    const bool enabled =
        m_mgr && m_handle && m_mgr->GetLogLevel(m_handle) <= static_cast<Corvalink::LogLevel>(level);
    m_pairLock.ReadUnLock();
    return enabled;
  }
  void Write(int level, const char* file, int line, const char* text) override {
    m_pairLock.ReadLock();
    if (m_mgr && m_handle) {
      Corvalink::LogMessageGuard guard(m_mgr, m_handle, static_cast<Corvalink::LogLevel>(level), file, line);
      guard.Printf("%s", text);
    }
    m_pairLock.ReadUnLock();
  }
  void Set(Corvalink::ILogMgr* mgr, uint64_t handle) {
    m_pairLock.WriteLock();
    m_mgr = mgr;
    m_handle = handle;
    m_pairLock.WriteUnLock();
  }

 private:
  WBASELIB::WRWLock m_pairLock;
  Corvalink::ILogMgr* m_mgr = nullptr;  // guarded by m_pairLock
  uint64_t m_handle = 0;                // guarded by m_pairLock
};
NetworkLogSink g_networkSink;

void DropLogger() {
  g_networkSink.Set(nullptr, 0);
  // Another sink (a test's) stays where it is.
  if (GetNetLogSink() == &g_networkSink) SetNetLogSink(nullptr);
}

// Destroys every manager without stopping it (a failed start) and the global state.
uint32_t FailInit(uint32_t code) {
  WNET_LOG(kNetLogInfo, "WNET_Init failed.\n");
  g_listenManager.reset();
  g_tcpManager.reset();
  g_udpManager.reset();
  g_pingManager.reset();
  g_pingStarted = false;
  CGlobalConfig::Release();
  DropLogger();
  return code;
}

bool IsListenId(uint32_t id) { return id >= 1 && id <= kLastListenId; }

}  // namespace

uint32_t WNET_Init(bool useTcp, bool useUdp, uint32_t maxTcp, uint32_t maxUdp, void* /*reserved*/) {
  g_udpStatStart.store(WBASELIB::WGetTickCount());
  uint32_t code = CGlobalConfig::Initialized();
  if (code != WNET_OK) return FailInit(code);

  if (useTcp && !g_tcpManager) {
    g_tcpManager.reset(new (std::nothrow) CEventTcpManager);
    if (!g_tcpManager) return FailInit(WNET_NO_MEMORY);
    code = g_tcpManager->Start(CGlobalConfig::GetMemoryAllocator(), maxTcp);
    if (code != WNET_OK) {
      WNET_LOG(kNetLogInfo, "Start tcp manager failed.\n");
      return FailInit(code);
    }
    g_listenManager.reset(new (std::nothrow) CListenManager);
    if (!g_listenManager) return FailInit(WNET_NO_MEMORY);
    code = g_listenManager->Start(g_tcpManager.get());
    if (code != WNET_OK) {
      WNET_LOG(kNetLogInfo, "Start listen manager failed.\n");
      return FailInit(code);
    }
  }

  if (useUdp && !g_udpManager) {
    g_udpManager = CreateEventUdpManager();
    if (!g_udpManager) return FailInit(WNET_NO_MEMORY);
    code = g_udpManager->Start(CGlobalConfig::GetMemoryAllocator(), CGlobalConfig::GetTimerManager(), maxUdp);
    if (code != WNET_OK) {
      WNET_LOG(kNetLogInfo, "Start udp manager failed.\n");
      return FailInit(code);
    }
  }

  if (!g_pingManager) {
    g_pingManager.reset(new (std::nothrow) CPing);
    if (!g_pingManager) return FailInit(WNET_NO_MEMORY);
    g_pingStarted = g_pingManager->Start();
    if (!g_pingStarted) WNET_LOG(kNetLogInfo, "Start ping manager failed.\n");
  }

  WNET_LOG(kNetLogInfo, "Init network library success,tcp = %d,udp = %d,max tcp count = %d,max udp count = %d.\n",
           useTcp ? 1 : 0, useUdp ? 1 : 0, static_cast<int>(maxTcp), static_cast<int>(maxUdp));
  return WNET_OK;
}

uint32_t WNET_Release() {
  if (g_listenManager) {
    g_listenManager->Stop();
    g_listenManager.reset();
    WNET_LOG(kNetLogInfo, "WNET_Release::Stoped listen manager.\n");
  }
  if (g_tcpManager) {
    g_tcpManager->Stop();
    g_tcpManager.reset();
    WNET_LOG(kNetLogInfo, "WNET_Release::Stoped tcp manager.\n");
  }
  if (g_udpManager) {
    g_udpManager->Stop();
    g_udpManager.reset();
    WNET_LOG(kNetLogInfo, "WNET_Release::Stoped udp manager.\n");
  }
  if (g_pingManager) {
    if (g_pingStarted) g_pingManager->Stop();
    g_pingManager.reset();
    g_pingStarted = false;
    WNET_LOG(kNetLogInfo, "WNET_Release::Stoped ping manager.\n");
  }
  CGlobalConfig::Release();
  DropLogger();
  return WNET_OK;
}

uint32_t WNET_SetParam(int32_t value) {
  g_param.store(value);
  return 0;
}

uint32_t WNET_SetLogger(Corvalink::ILogMgr* mgr, uint64_t handle) {
  DropLogger();
  if (!mgr || handle == 0) return 0;
  g_networkSink.Set(mgr, handle);
  SetNetLogSink(&g_networkSink);
  return 0;
}

uint32_t WNET_TestProxy(const WNET_CONFIG* config, const char* destination, uint16_t destinationPort) {
  return TestProxy(config, destination, destinationPort);
}

uint32_t WNET_AddTcpListen(uint32_t localIp, uint16_t port, const WBASE_NOTIFY* owner) {
  return g_listenManager ? g_listenManager->AddListen(localIp, port, owner) : 0;
}

uint32_t WNET_RemoveTcpListen(uint32_t listenId) {
  return g_listenManager ? g_listenManager->RemoveListen(listenId) : WNET_NO_MANAGER;
}

uint32_t WNET_CreateTcpSock(uint32_t remoteIp, uint16_t remotePort, uint32_t timeoutMs, const WBASE_NOTIFY* owner,
                            uint64_t userValue) {
  if (!g_tcpManager) return 0;
  return g_tcpManager->CreateSock(remoteIp, remotePort, static_cast<int32_t>(timeoutMs), owner, userValue);
}

uint32_t WNET_SetTcpSockNotify(uint32_t id, const WBASE_NOTIFY* notify) {
  if (IsListenId(id)) return g_listenManager ? g_listenManager->SetSockNotify(id, notify) : WNET_NO_MANAGER;
  return g_tcpManager ? g_tcpManager->SetSockNotify(id, notify) : WNET_NO_MANAGER;
}

uint32_t WNET_PauseTcpRecv(uint32_t id, bool pause) {
  return g_tcpManager ? g_tcpManager->PauseRecv(id, pause ? 1 : 0) : WNET_NO_MANAGER;
}

uint32_t WNET_HoldTcpSend(uint32_t id, bool hold) {
  return g_tcpManager ? g_tcpManager->HoldSend(id, hold ? 1 : 0) : WNET_NO_MANAGER;
}

uint32_t WNET_SetTcpSockUserData(uint32_t id, uint64_t value) {
  return g_tcpManager ? g_tcpManager->SetSockUserData(id, value) : WNET_NO_MANAGER;
}

uint32_t WNET_SendTcpData(uint32_t id, const void* data, uint32_t length) {
  return g_tcpManager ? g_tcpManager->SendData(id, data, length, false) : WNET_NO_MANAGER;
}

uint32_t WNET_ForceSendTcpData(uint32_t id, const void* data, uint32_t length) {
  return g_tcpManager ? g_tcpManager->SendData(id, data, length, true) : WNET_NO_MANAGER;
}

WNET_EVENT* WNET_PopTcpMsg(uint32_t id, uint32_t reserved) {
  if (IsListenId(id)) return g_listenManager ? g_listenManager->PopupMsg(id, reserved) : nullptr;
  return g_tcpManager ? g_tcpManager->PopupMsg(id, reserved) : nullptr;
}

uint32_t WNET_SetTcpSockOpt(uint32_t id, uint32_t option, const void* value, uint32_t* length) {
  if (IsListenId(id)) {
    if (!g_listenManager) return WNET_NO_MANAGER;
    return g_listenManager->SetSockOpt(id, option, static_cast<const uint32_t*>(value), length);
  }
  return g_tcpManager ? g_tcpManager->SetSockOpt(id, option, value, length) : WNET_NO_MANAGER;
}

uint32_t WNET_GetTcpSockOpt(uint32_t id, uint32_t option, void* value, uint32_t* length) {
  if (IsListenId(id)) {
    if (!g_listenManager) return WNET_NO_MANAGER;
    return g_listenManager->GetSockOpt(id, option, static_cast<uint32_t*>(value), length);
  }
  return g_tcpManager ? g_tcpManager->GetSockOpt(id, option, value, length) : WNET_NO_MANAGER;
}

uint32_t WNET_CloseTcpSock(uint32_t id) { return g_tcpManager ? g_tcpManager->CloseSock(id) : WNET_NO_MANAGER; }

uint32_t WNET_CreateUdpSock(uint32_t localIp, uint16_t localPort, bool asyncSend, const WBASE_NOTIFY* owner,
                            uint64_t userValue) {
  return g_udpManager ? g_udpManager->CreateSock(localIp, localPort, asyncSend, owner, userValue) : 0;
}

uint32_t WNET_SetUdpSockNotify(uint32_t id, const WBASE_NOTIFY* notify) {
  return g_udpManager ? g_udpManager->SetSockNotify(id, notify) : WNET_NO_MANAGER;
}

uint32_t WNET_SetUdpSockUserData(uint32_t id, uint64_t value) {
  return g_udpManager ? g_udpManager->SetSockUserData(id, value) : WNET_NO_MANAGER;
}

uint32_t WNET_JoinUdpGroup(uint32_t id, uint32_t groupIp) {
  return g_udpManager ? g_udpManager->JoinGroup(id, groupIp) : WNET_NO_MANAGER;
}

uint32_t WNET_LeaveUdpGroup(uint32_t id, uint32_t groupIp) {
  return g_udpManager ? g_udpManager->LeaveGroup(id, groupIp) : WNET_NO_MANAGER;
}

uint32_t WNET_SendUdpData(uint32_t id, const void* data, uint32_t length, uint32_t remoteIp, uint16_t remotePort) {
  if (!g_udpManager) return WNET_NO_MANAGER;
  const uint32_t result = g_udpManager->SendData(id, data, length, remoteIp, remotePort);
  if (result == WNET_OK) {
    g_udpSendSucceeded.fetch_add(1, std::memory_order_relaxed);
  } else {
    g_udpSendFailed.fetch_add(1, std::memory_order_relaxed);
  }
  const uint32_t succeeded = g_udpSendSucceeded.load(std::memory_order_relaxed);
  if (succeeded >= kStatisticsWindow) {
    const uint32_t now = WBASELIB::WGetTickCount();
    const uint32_t elapsed = now - g_udpStatStart.load(std::memory_order_relaxed);
    if (elapsed != 0) {
      WNET_LOG(kNetLogInfo, "Send succceed %d packets, failed %d packets, use %d ms, avg %d pps.\n",
               static_cast<int>(succeeded), static_cast<int>(g_udpSendFailed.load(std::memory_order_relaxed)),
               static_cast<int>(elapsed), static_cast<int>(succeeded * 1000u / elapsed));
    }
    g_udpStatStart.store(now, std::memory_order_relaxed);
    g_udpSendSucceeded.store(0, std::memory_order_relaxed);
    g_udpSendFailed.store(0, std::memory_order_relaxed);
  }
  return result;
}

WNET_EVENT* WNET_PopUdpMsg(uint32_t id, uint32_t reserved) {
  return g_udpManager ? g_udpManager->PopupMsg(id, reserved) : nullptr;
}

uint32_t WNET_SetUdpSockOpt(uint32_t id, uint32_t option, const void* value, uint32_t* length) {
  return g_udpManager ? g_udpManager->SetSockOpt(id, static_cast<int32_t>(option), value,
                                                 reinterpret_cast<int32_t*>(length))
                      : WNET_NO_MANAGER;
}

uint32_t WNET_GetUdpSockOpt(uint32_t id, uint32_t option, void* value, uint32_t* length) {
  return g_udpManager ? g_udpManager->GetSockOpt(id, static_cast<int32_t>(option), value,
                                                 reinterpret_cast<int32_t*>(length))
                      : WNET_NO_MANAGER;
}

uint32_t WNET_CloseUdpSock(uint32_t id) { return g_udpManager ? g_udpManager->CloseSock(id) : WNET_NO_MANAGER; }

uint32_t WNET_SetUdpPacedSend(bool paced, uint32_t bitrate) {
  return g_udpManager ? g_udpManager->SetPacedSend(paced, bitrate) : WNET_NO_MANAGER;
}

uint32_t WNET_Ping(uint32_t targetIp, const WBASE_NOTIFY* owner) {
  return g_pingManager ? g_pingManager->Ping(targetIp, owner) : WNET_NO_MANAGER;
}

uint32_t WNET_GetPingResult(uint32_t targetIp, uint32_t* minimum, uint32_t* maximum, uint32_t* average) {
  return g_pingManager ? g_pingManager->GetPingResult(targetIp, minimum, maximum, average) : WNET_NO_MANAGER;
}

uint32_t WNET_CancelPing(uint32_t targetIp, const WBASE_NOTIFY* owner) {
  return g_pingManager ? g_pingManager->CancelPing(targetIp, owner) : WNET_NO_MANAGER;
}

uint32_t WNET_GetLocalAddress(uint32_t* localIp, uint16_t* localPort, const uint32_t* remoteIp,
                              const uint16_t* remotePort) {
  const uint32_t remote = remoteIp ? *remoteIp : 0;
  if (remote == 0) {
    if (localIp) *localIp = 0;
    if (localPort) *localPort = 0;
    return 0;
  }
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    WNET_LOG(kNetLogInfo, "Socket create fail.\n");
    return 0;
  }
  // A datagram connect only picks the route; no packet is sent, and it answers at once.
  if (remote != INADDR_BROADCAST) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = remote;
    to.sin_port = htons(remotePort ? *remotePort : 0);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
      sockaddr_in local{};
      socklen_t len = sizeof local;
      if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0) {
        WNET_LOG(kNetLogInfo, "Get socket name fail.\n");
      } else {
        if (localIp) *localIp = local.sin_addr.s_addr;
        if (localPort) *localPort = ntohs(local.sin_port);
      }
    }
  }
  close(fd);
  return 1;
}

uint32_t WNET_GetStatistics(uint32_t tcp[4], uint32_t udp[4]) {
  if (!tcp || !udp) return 1;
  for (int i = 0; i < 4; ++i) tcp[i] = udp[i] = 0;
  if (g_tcpManager) g_tcpManager->GetStatistics(&tcp[0], &tcp[1], &tcp[2], &tcp[3]);
  if (g_udpManager) g_udpManager->GetStatistics(&udp[0], &udp[1], &udp[2], &udp[3]);
  return g_tcpManager && g_udpManager ? 0 : 1;
}

CFWNetwork::CFWNetwork(IUnknown* outer, IComponentFactory* factory) : CFrameUnknown("WNetwork", outer, factory) {}

CFWNetwork::~CFWNetwork() = default;

HRESULT CFWNetwork::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (WBASELIB::IsEqualGuid(iid, IID_IWNetwork)) return FrameGetInterface(static_cast<IWNetwork*>(this), out);
  return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
}

void CFWNetwork::SetParam(int32_t value) { WNET_SetParam(value); }

void CFWNetwork::SetLogger(Corvalink::ILogMgr* mgr, uint64_t handle) {
  {
    WBASELIB::WAutoLock guard(&m_lock);
    m_logger = handle;
  }
  WNET_SetLogger(mgr, handle);
}

uint64_t CFWNetwork::GetLogger() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_logger;
}

bool CFWNetwork::InitNetwork(bool useTcp, bool useUdp, uint32_t maxTcp, uint32_t maxUdp, void* reserved) {
  return WNET_Init(useTcp, useUdp, maxTcp, maxUdp, reserved) == WNET_OK;
}

void CFWNetwork::ReleaseNetwork() {
  WNET_Release();
  WBASELIB::WAutoLock guard(&m_lock);
  m_logger = 0;
}

uint32_t CFWNetwork::SetConfig(const WNET_CONFIG* config) { return WNET_SetConfig(config); }
uint32_t CFWNetwork::TestProxy(const WNET_CONFIG* config, const char* destination, uint16_t destinationPort) {
  return WNET_TestProxy(config, destination, destinationPort);
}
uint32_t CFWNetwork::AddTcpListen(uint32_t localIp, uint16_t port, const WBASE_NOTIFY* owner) {
  return WNET_AddTcpListen(localIp, port, owner);
}
uint32_t CFWNetwork::RemoveTcpListen(uint32_t listenId) { return WNET_RemoveTcpListen(listenId); }
uint32_t CFWNetwork::CreateTcpSock(uint32_t remoteIp, uint16_t remotePort, uint32_t timeoutMs,
                                   const WBASE_NOTIFY* owner, uint64_t userValue) {
  return WNET_CreateTcpSock(remoteIp, remotePort, timeoutMs, owner, userValue);
}
uint32_t CFWNetwork::SetTcpSockNotify(uint32_t id, const WBASE_NOTIFY* notify) {
  return WNET_SetTcpSockNotify(id, notify);
}
uint32_t CFWNetwork::PauseTcpRecv(uint32_t id, bool pause) { return WNET_PauseTcpRecv(id, pause); }
uint32_t CFWNetwork::HoldTcpSend(uint32_t id, bool hold) { return WNET_HoldTcpSend(id, hold); }
uint32_t CFWNetwork::SetTcpSockUserData(uint32_t id, uint64_t value) { return WNET_SetTcpSockUserData(id, value); }
uint32_t CFWNetwork::SendTcpData(uint32_t id, const void* data, uint32_t length) {
  return WNET_SendTcpData(id, data, length);
}
WNET_EVENT* CFWNetwork::PopTcpMsg(uint32_t id, uint32_t reserved) { return WNET_PopTcpMsg(id, reserved); }
uint32_t CFWNetwork::FreeTcpMsg(uint32_t id, WNET_EVENT* event) { return WNET_FreeTcpMsg(id, event); }
uint32_t CFWNetwork::SetTcpSockOpt(uint32_t id, uint32_t option, const void* value, uint32_t* length) {
  return WNET_SetTcpSockOpt(id, option, value, length);
}
uint32_t CFWNetwork::GetTcpSockOpt(uint32_t id, uint32_t option, void* value, uint32_t* length) {
  return WNET_GetTcpSockOpt(id, option, value, length);
}
uint32_t CFWNetwork::CloseTcpSock(uint32_t id) { return WNET_CloseTcpSock(id); }
uint32_t CFWNetwork::CreateUdpSock(uint32_t localIp, uint16_t localPort, bool asyncSend, const WBASE_NOTIFY* owner,
                                   uint64_t userValue) {
  return WNET_CreateUdpSock(localIp, localPort, asyncSend, owner, userValue);
}
uint32_t CFWNetwork::SetUdpSockNotify(uint32_t id, const WBASE_NOTIFY* notify) {
  return WNET_SetUdpSockNotify(id, notify);
}
uint32_t CFWNetwork::SetUdpSockUserData(uint32_t id, uint64_t value) { return WNET_SetUdpSockUserData(id, value); }
uint32_t CFWNetwork::JoinUdpGroup(uint32_t id, uint32_t groupIp) { return WNET_JoinUdpGroup(id, groupIp); }
uint32_t CFWNetwork::LeaveUdpGroup(uint32_t id, uint32_t groupIp) { return WNET_LeaveUdpGroup(id, groupIp); }
uint32_t CFWNetwork::SendUdpData(uint32_t id, const void* data, uint32_t length, uint32_t remoteIp,
                                 uint16_t remotePort) {
  return WNET_SendUdpData(id, data, length, remoteIp, remotePort);
}
WNET_EVENT* CFWNetwork::PopUdpMsg(uint32_t id, uint32_t reserved) { return WNET_PopUdpMsg(id, reserved); }
uint32_t CFWNetwork::FreeUdpMsg(uint32_t id, WNET_EVENT* event) { return WNET_FreeUdpMsg(id, event); }
uint32_t CFWNetwork::SetUdpSockOpt(uint32_t id, uint32_t option, const void* value, uint32_t* length) {
  return WNET_SetUdpSockOpt(id, option, value, length);
}
uint32_t CFWNetwork::GetUdpSockOpt(uint32_t id, uint32_t option, void* value, uint32_t* length) {
  return WNET_GetUdpSockOpt(id, option, value, length);
}
uint32_t CFWNetwork::CloseUdpSock(uint32_t id) { return WNET_CloseUdpSock(id); }
uint32_t CFWNetwork::SetUdpPacedSend(bool paced, uint32_t bitrate) { return WNET_SetUdpPacedSend(paced, bitrate); }
uint32_t CFWNetwork::Ping(uint32_t targetIp, const WBASE_NOTIFY* owner) { return WNET_Ping(targetIp, owner); }
uint32_t CFWNetwork::GetPingResult(uint32_t targetIp, uint32_t* minimum, uint32_t* maximum, uint32_t* average) {
  return WNET_GetPingResult(targetIp, minimum, maximum, average);
}
uint32_t CFWNetwork::CancelPing(uint32_t targetIp, const WBASE_NOTIFY* owner) {
  return WNET_CancelPing(targetIp, owner);
}
WNET_EVENT* CFWNetwork::AllocTcpMsg() { return WNET_AllocTcpMsg(); }
WNET_EVENT* CFWNetwork::AllocUdpMsg() { return WNET_AllocUdpMsg(); }
uint32_t CFWNetwork::GetConfig(WNET_CONFIG* out) { return WNET_GetConfig(out); }
uint32_t CFWNetwork::ForceSendTcpData(uint32_t id, const void* data, uint32_t length) {
  return WNET_ForceSendTcpData(id, data, length);
}
uint32_t CFWNetwork::GetLocalAddress(uint32_t* localIp, uint16_t* localPort, const uint32_t* remoteIp,
                                     const uint16_t* remotePort) {
  return WNET_GetLocalAddress(localIp, localPort, remoteIp, remotePort);
}
uint32_t CFWNetwork::GetStatistics(uint32_t tcp[4], uint32_t udp[4]) { return WNET_GetStatistics(tcp, udp); }
