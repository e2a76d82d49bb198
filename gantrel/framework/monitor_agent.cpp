#include "gantrel/framework/monitor_agent.h"

#include <arpa/inet.h>
#include <rapidjson/document.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "base/WClock.h"
#include "base/log/LogJson.h"
#include "gantrel/framework/framelog.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "gantrel/wnetwork/iwnetwork.h"
#include "gantrel/wnetwork/wnetdefine.h"

namespace {

constexpr uint32_t kMsgAddressRequest = 1;
constexpr uint32_t kMsgLogin = 2;
constexpr uint32_t kMsgReply = 4;
constexpr uint32_t kMsgData = 5;
constexpr uint32_t kMsgLogout = 8;
constexpr uint32_t kMsgHeartbeat = 9;
constexpr int kClientType = 3;
constexpr uint32_t kReplyAddress = 1;
constexpr uint32_t kReplyLogin = 2;
constexpr uint32_t kReplyHeartbeat = 9;
constexpr size_t kDestBytes = 512;
constexpr uint32_t kWaitSliceMs = 1000;

void PutBigEndian(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value >> 24);
  out[1] = static_cast<uint8_t>(value >> 16);
  out[2] = static_cast<uint8_t>(value >> 8);
  out[3] = static_cast<uint8_t>(value);
}

uint32_t GetBigEndian(const uint8_t* in) {
  return (uint32_t(in[0]) << 24) | (uint32_t(in[1]) << 16) | (uint32_t(in[2]) << 8) | uint32_t(in[3]);
}

// A missing or non-integer member reads as 0.
int IntMember(const rapidjson::Value& object, const char* name) {
  const auto it = object.FindMember(name);
  return it != object.MemberEnd() && it->value.IsInt() ? it->value.GetInt() : 0;
}

}  // namespace

MonitorAgent::MonitorAgent(IUnknown* outer, IComponentFactory* factory) : CFrameUnknown("MonitorAgent", outer, factory) {}

MonitorAgent::~MonitorAgent() { Stop(); }

HRESULT MonitorAgent::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (WBASELIB::IsEqualGuid(iid, IID_IMonitorAgent)) return FrameGetInterface(static_cast<IMonitorAgent*>(this), out);
  return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
}

void MonitorAgent::SetOwner(IUnknown* owner) {
  WBASELIB::WAutoLock guard(&m_agentLock);
  m_pOwner = owner;
}

uint32_t MonitorAgent::GetState() {
  WBASELIB::WAutoLock guard(&m_agentLock);
  return m_state;
}

bool MonitorAgent::Start(const char* host, int port, const char* appId, const char* token, const char* userId) {
  bool started = false;
  {
    WBASELIB::WAutoLock guard(&m_agentLock);
    if (!m_pOwner || !host || !appId || !token || !userId) return false;
    if (IsRunning()) return false;

    const auto failed = [](const char* text) {
      FRAME_LOG("%s", text);
      return false;
    };
    started = [&] {
      if (FAILED(m_pOwner->QueryInterface(IID_IWNetwork, reinterpret_cast<void**>(&m_pNetwork)))) {
        m_pNetwork = nullptr;
        return failed("QueryInterface IWNetwork Component failed.\n");
      }
      if (FAILED(m_pOwner->QueryInterface(IID_ISessionManager2, reinterpret_cast<void**>(&m_pSessionManager)))) {
        m_pSessionManager = nullptr;
        return failed("QueryInterface ISessionManager2 Component failed.\n");
      }
      if (FAILED(m_pOwner->QueryInterface(IID_IJwTimerManager, reinterpret_cast<void**>(&m_pTimerManager)))) {
        m_pTimerManager = nullptr;
        return failed("QueryInterface ITimerManager Component failed.\n");
      }
      m_timer = m_pTimerManager->CreateTimer();
      if (!m_timer) return failed("MallocTimer failed.\n");
      m_sendBuffer.reset(new (std::nothrow) uint8_t[kBufferSize]);
      if (!m_sendBuffer) return failed("new m_sendbuff failed.\n");
      m_recvBuffer.reset(new (std::nothrow) uint8_t[kBufferSize]);
      if (!m_recvBuffer) return failed("new m_recvbuff failed.\n");
      if (!StartThread()) return failed("StartThread failed.\n");
      GetThreadNotify(&m_timerNotify.Notify, kTimerMessage);
      m_timerNotify.nParam = 0;
      GetThreadNotify(&m_netNotify, kNetworkMessage);
      return true;
    }();
    if (started) {
      char portText[16];
      std::snprintf(portText, sizeof portText, ":%d", port);
      m_addrLink = std::string("TCP:") + host + portText;
      m_appId = appId;
      m_token = token;
      m_userId = userId;
      m_recvLength = 0;
    }
  }
  if (!started) {
    Stop();
    return false;
  }
  Connect();
  return true;
}

bool MonitorAgent::Stop() {
  {
    WBASELIB::WAutoLock guard(&m_agentLock);
    // A connection attempt still resolving the server's name drops its result.
    ++m_attempts;
    if (IsRunning()) Disconnect();
  }
  // The handlers take the lock: the thread is joined without it.
  StopThread();
  WBASELIB::WAutoLock guard(&m_agentLock);
  if (m_timer) {
    m_timer->Stop();
    m_timer.reset();
  }
  CloseSocket();
  m_state = kStopped;
  m_recvLength = 0;
  ReleaseAll();
  return true;
}

void MonitorAgent::ReleaseAll() {
  if (m_pSessionManager) m_pSessionManager->Release();
  if (m_pNetwork) m_pNetwork->Release();
  if (m_pTimerManager) m_pTimerManager->Release();
  m_pSessionManager = nullptr;
  m_pNetwork = nullptr;
  m_pTimerManager = nullptr;
  m_sendBuffer.reset();
  m_recvBuffer.reset();
}

bool MonitorAgent::Send(const char* payload, const char* service) {
  if (!payload || !service) return false;
  WBASELIB::WAutoLock guard(&m_agentLock);
  if (m_state != kLoggedIn) return false;
  char dest[kDestBytes];
  std::snprintf(dest, sizeof dest, "/service/analysis/%s", service);
  Corvalink::LogJson json;
  json.StartObject();
  json.AddInt("msgId", kMsgData);
  json.AddString("dest", dest);
  json.AddString("payload", payload);
  json.EndObject();
  return SendFrame(kMsgData, json.ToString(), json.Length());
}

void MonitorAgent::Connect() {
  // The name resolution may take seconds: it runs without the lock, on a reference of
  // its own to the session manager, and its result counts only if no Stop came since.
  ISessionManager2* sessions = nullptr;
  std::string link;
  uint64_t attempt = 0;
  {
    WBASELIB::WAutoLock guard(&m_agentLock);
    if (!m_pSessionManager || !m_pNetwork) return;
    sessions = m_pSessionManager;
    sessions->AddRef();
    link = m_addrLink;
    attempt = m_attempts;
  }
  ServerAddrItem* list = nullptr;
  const int32_t count = sessions->GetServerPingList(link.c_str(), 1, 0, nullptr, &list);
  const bool resolved = count > 0 && list;
  const ServerAddrItem first = resolved ? list[0] : ServerAddrItem{};
  if (list) sessions->FreeServerPingList(list);
  sessions->Release();

  WBASELIB::WAutoLock guard(&m_agentLock);
  if (attempt != m_attempts) return;
  if (!resolved) {
    SetState(kWaitReconnect);
    return;
  }
  CloseSocket();
  m_recvLength = 0;
  m_sockId = m_pNetwork->CreateTcpSock(first.ip, first.port, 0, &m_netNotify, 0);
  SetState(m_sockId != 0 ? kConnecting : kWaitReconnect);
}

void MonitorAgent::ConnectTo(uint32_t ip, uint16_t port) {
  CloseSocket();
  // Whatever the first server still sent belongs to a connection that is gone.
  m_recvLength = 0;
  m_sockId = m_pNetwork->CreateTcpSock(ip, port, 0, &m_netNotify, 0);
  SetState(m_sockId != 0 ? kConnectingLogin : kWaitReconnect);
}

void MonitorAgent::CloseSocket() {
  if (m_sockId != 0 && m_pNetwork) m_pNetwork->CloseTcpSock(m_sockId);
  m_sockId = 0;
}

void MonitorAgent::Disconnect() {
  if (m_state == kLoginSent || m_state == kLoggedIn) SendLogout();
  CloseSocket();
  SetState(kWaitReconnect);
  m_recvLength = 0;
}

void MonitorAgent::SetState(uint32_t state) {
  m_state = state;
  if (!m_timer) return;
  if (state == kLoggedIn) {
    m_timer->Start(0, kHeartbeatMs, &m_timerNotify);
  } else if (state >= kConnecting && state <= kWaitReconnect) {
    m_timer->Start(0, kStepTimeoutMs, &m_timerNotify);
  } else {
    m_timer->Stop();
  }
}

bool MonitorAgent::SendFrame(uint32_t type, const char* text, size_t length) {
  if (!m_sendBuffer || !m_pNetwork || m_sockId == 0) return false;
  // A text that does not fit one frame is refused rather than cut or overrun.
  if (length > kMaxText) {
    FRAME_LOG("Monitor message too long,msgId = %u,length = %zu.\n", type, length);
    return false;
  }
  const uint32_t frameLength = static_cast<uint32_t>(length) + 4;
  PutBigEndian(m_sendBuffer.get(), frameLength);
  PutBigEndian(m_sendBuffer.get() + 4, type);
  std::memcpy(m_sendBuffer.get() + kHeaderSize, text, length);
  // The socket layer refuses data it cannot queue (its send queue is full, the socket
  // is gone): the frame is then not sent.
  const uint32_t result = m_pNetwork->SendTcpData(m_sockId, m_sendBuffer.get(), frameLength + 4);
  if (result != 0) {
    FRAME_LOG("Monitor message refused by the network,msgId = %u,result = %u.\n", type, result);
    return false;
  }
  return true;
}

bool MonitorAgent::SendAddressRequest() {
  Corvalink::LogJson json;
  json.StartObject();
  json.AddInt("msgId", kMsgAddressRequest);
  json.AddString("appid", m_appId.c_str());
  json.AddString("userid", m_userId.c_str());
  json.AddInt("type", kClientType);
  json.EndObject();
  if (!SendFrame(kMsgAddressRequest, json.ToString(), json.Length())) return false;
  SetState(kAddressSent);
  return true;
}

bool MonitorAgent::SendLogin() {
  Corvalink::LogJson json;
  json.StartObject();
  json.AddInt("msgId", kMsgLogin);
  json.AddString("appid", m_appId.c_str());
  json.AddString("token", m_token.c_str());
  json.AddString("userid", m_userId.c_str());
  json.AddInt("type", kClientType);
  json.EndObject();
  if (!SendFrame(kMsgLogin, json.ToString(), json.Length())) return false;
  SetState(kLoginSent);
  return true;
}

bool MonitorAgent::SendHeartbeat() {
  Corvalink::LogJson json;
  json.StartObject();
  json.AddInt("msgId", kMsgHeartbeat);
  json.EndObject();
  const bool sent = SendFrame(kMsgHeartbeat, json.ToString(), json.Length());
  // The next tick comes either way: the alive limit decides when the login is lost.
  SetState(kLoggedIn);
  return sent;
}

bool MonitorAgent::SendLogout() {
  Corvalink::LogJson json;
  json.StartObject();
  json.AddInt("msgId", kMsgLogout);
  json.AddString("appid", m_appId.c_str());
  json.EndObject();
  return SendFrame(kMsgLogout, json.ToString(), json.Length());
}

int MonitorAgent::ThreadProcEx() {
  while (!IsStopSignalled()) {
    WBASE_MSG msg;
    const int got = GetMessage(kWaitSliceMs, &msg);
    if (got == 0) break;
    if (got == 2) continue;
    do {
      if (msg.type == kNetworkMessage) {
        const uint32_t sockId = static_cast<uint32_t>(msg.value);
        while (WNET_EVENT* event = m_pNetwork->PopTcpMsg(sockId, 0)) {
          OnNetEvent(sockId, event);
          m_pNetwork->FreeTcpMsg(sockId, event);
        }
      } else if (msg.type == kTimerMessage) {
        OnTimer();
      }
    } while (PeekMessage(&msg));
  }
  return 0;
}

void MonitorAgent::OnNetEvent(uint32_t sockId, const WNET_EVENT* event) {
  WBASELIB::WAutoLock guard(&m_agentLock);
  if (sockId != m_sockId || m_sockId == 0) return;
  switch (event->nEventType) {
    case WNET_EVENT_TCP_CONNECTED:
      // A step whose frame was refused starts again after the pause, as a failed one does.
      if (m_state == kConnecting) {
        if (!SendAddressRequest()) Disconnect();
      } else if (m_state == kConnectingLogin) {
        if (!SendLogin()) Disconnect();
      }
      break;
    case WNET_EVENT_TCP_CONNECT_FAILED:
    case WNET_EVENT_TCP_CLOSED:
      // The socket layer keeps a closed socket's slot until it is closed.
      CloseSocket();
      m_recvLength = 0;
      SetState(kWaitReconnect);
      break;
    case WNET_EVENT_TCP_RECV:
      if (!m_recvBuffer || event->dwDataLen > kBufferSize - m_recvLength) {
        Disconnect();
        break;
      }
      std::memcpy(m_recvBuffer.get() + m_recvLength, event->pData, event->dwDataLen);
      m_recvLength += event->dwDataLen;
      ParseFrames();
      break;
    default:
      break;
  }
}

void MonitorAgent::ParseFrames() {
  while (m_recvLength >= kHeaderSize) {
    uint8_t* buffer = m_recvBuffer.get();
    const uint32_t frameLength = GetBigEndian(buffer);
    const uint32_t type = GetBigEndian(buffer + 4);
    // A length that can never fit the buffer is a broken stream, not a long wait.
    if (frameLength < 4 || frameLength > kBufferSize - 4) {
      FRAME_LOG("Monitor frame length %u out of range,dropped the connection.\n", frameLength);
      Disconnect();
      return;
    }
    const uint32_t total = frameLength + 4;
    if (m_recvLength < total) return;
    const std::string text(reinterpret_cast<const char*>(buffer + kHeaderSize), frameLength - 4);
    std::memmove(buffer, buffer + total, m_recvLength - total);
    m_recvLength -= total;
    if (type != kMsgReply) continue;
    const uint32_t sockId = m_sockId;
    OnReply(text.data(), static_cast<uint32_t>(text.size()));
    // The reply moved the agent to another connection: the rest is not for it.
    if (m_sockId != sockId) return;
  }
}

void MonitorAgent::OnReply(const char* text, uint32_t length) {
  rapidjson::Document doc;
  doc.Parse(text, length);
  if (doc.HasParseError() || !doc.IsObject()) return;
  const int action = IntMember(doc, "action");
  const int result = IntMember(doc, "result");
  if (action == static_cast<int>(kReplyAddress)) {
    const auto ip = doc.FindMember("ip");
    in_addr addr{};
    if (result == 0 && ip != doc.MemberEnd() && ip->value.IsString() &&
        inet_pton(AF_INET, ip->value.GetString(), &addr) == 1) {
      ConnectTo(addr.s_addr, static_cast<uint16_t>(IntMember(doc, "port")));
    } else {
      Disconnect();
    }
  } else if (action == static_cast<int>(kReplyLogin)) {
    if (result != 0) {
      Disconnect();
    } else {
      SetState(kLoggedIn);
      m_lastAliveTick = WBASELIB::WGetTickCount();
    }
  } else if (action == static_cast<int>(kReplyHeartbeat)) {
    m_lastAliveTick = WBASELIB::WGetTickCount();
  }
}

void MonitorAgent::OnTimer() {
  {
    WBASELIB::WAutoLock guard(&m_agentLock);
    switch (m_state) {
      case kConnecting:
      case kAddressSent:
      case kConnectingLogin:
      case kLoginSent:
        Disconnect();
        return;
      case kLoggedIn:
        if (WBASELIB::WGetTickCount() - m_lastAliveTick <= kAliveLimitMs) {
          SendHeartbeat();
        } else {
          Disconnect();
        }
        return;
      case kWaitReconnect:
        break;  // connects below, without the lock
      default:
        return;
    }
  }
  Connect();
}
