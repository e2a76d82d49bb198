#include "tools/qostool/QosSessionLink.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <chrono>
#include <thread>
#include <vector>

#include "gantrel/sessionmanager/SessionManager.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "gantrel/sessionmanager/SessionTypes.h"
#include "tests/support/SessionEventPump.h"

namespace qostool {

namespace {
constexpr uint16_t kFirstApp = 620;  // stream i is application kFirstApp + i
constexpr auto kSendRetry = std::chrono::milliseconds(20);
using Clock = std::chrono::steady_clock;

// The dotted address of a host name or address; empty when it has none.
std::string Resolve(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return {};
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof(text));
  freeaddrinfo(found);
  return text;
}
}  // namespace

bool ParseQosTransport(const std::string& text, QosTransport* out) {
  if (text == "udp") *out = QosTransport::Udp;
  else if (text == "tcp") *out = QosTransport::Tcp;
  else if (text == "kcp") *out = QosTransport::Kcp;
  else return false;
  return true;
}

QosSessionLink::QosSessionLink(Handler onData, StateHandler onState)
    : m_onData(std::move(onData)), m_onState(std::move(onState)) {}

QosSessionLink::~QosSessionLink() { Close(); }

bool QosSessionLink::StartManager(IUnknown* framework, uint8_t mode, std::string* error) {
  m_manager = new CWSessionManager(nullptr, nullptr);
  m_manager->NonDelegatingAddRef();
  if (FAILED(m_manager->Start(framework, mode))) {
    *error = "cannot start the session manager";
    return false;
  }
  m_pump = std::make_unique<testsupport::SessionEventPump>(
      m_manager, [this](uint32_t tag, SESSION_EVENT2* event) { OnEvent(tag, event); });
  m_started.store(m_manager);
  return true;
}

bool QosSessionLink::Connect(IUnknown* framework, const std::string& host, uint16_t port, QosTransport transport,
                             uint32_t timeoutMs, std::string* error) {
  const std::string address = Resolve(host);
  if (address.empty()) {
    *error = "cannot resolve " + host;
    return false;
  }
  if (!StartManager(framework, 0, error)) return false;
  const char* proto = transport == QosTransport::Tcp ? "TCP" : transport == QosTransport::Kcp ? "KCP" : "UDP";
  // KCP carries streams only; TCP and UDP keep each payload whole as a datagram.
  const int32_t type = transport == QosTransport::Kcp ? SESSION_TYPE_STREAM : SESSION_TYPE_DATAGRAM;
  const std::string link = std::string(proto) + ":" + address + ":" + std::to_string(port) + ";";
  for (int i = 0; i < kStreams; ++i) {
    const WBASE_NOTIFY notify = m_pump->Notify(uint32_t(i));
    if (m_manager->CreateSession(link.c_str(), type, uint16_t(kFirstApp + i), &notify) == 0) {
      *error = "cannot create a session to " + link;
      return false;
    }
  }
  // A create request or its answer lost on the way is sent again a second later.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (int i = 0; i < kStreams; ++i) {
    while (m_ids[i].load() == 0) {
      if (Clock::now() >= deadline) {
        *error = "the sessions did not come up in time";
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  return true;
}

bool QosSessionLink::Listen(IUnknown* framework, uint32_t ip, uint16_t port, std::string* error) {
  if (!StartManager(framework, 1, error)) return false;
  for (int i = 0; i < kStreams; ++i) {
    const WBASE_NOTIFY notify = m_pump->Notify(uint32_t(i));
    if (FAILED(m_manager->RegisterApplication(uint16_t(kFirstApp + i), &notify, SESSION_SECURITY_NONE))) {
      *error = "cannot register the applications";
      return false;
    }
  }
  if (m_manager->AddUdpListen2(ip, port, 0) <= 0 || m_manager->AddTcpListen2(ip, port, 0) <= 0) {
    *error = "cannot listen on port " + std::to_string(port);
    return false;
  }
  return true;
}

void QosSessionLink::OnEvent(uint32_t tag, SESSION_EVENT2* event) {
  if (tag >= uint32_t(kStreams)) return;
  const int stream = int(tag);
  switch (event->type) {
    case SESSION_EVENT_CREATED:
    case SESSION_EVENT_ACCEPTED:
      m_ids[stream].store(event->sessionid);
      if (m_onState) m_onState(stream, true);
      break;
    case SESSION_EVENT_CLOSED:
      if (m_ids[stream].load() == event->sessionid) m_ids[stream].store(0);
      if (m_onState) m_onState(stream, false);
      break;
    case SESSION_EVENT_DATA:
      if (event->length >= 1 && m_onData) m_onData(stream, event->data[0], event->data + 1, event->length - 1);
      break;
    default:
      break;
  }
}

bool QosSessionLink::Send(int stream, uint8_t marker, const uint8_t* data, uint32_t length) {
  CWSessionManager* manager = m_started.load();
  if (stream < 0 || stream >= kStreams || manager == nullptr) return false;
  const uint16_t id = m_ids[stream].load();
  if (id == 0) return false;
  thread_local std::vector<uint8_t> payload;
  payload.resize(size_t(length) + 1);
  payload[0] = marker;
  if (length) std::copy(data, data + length, payload.begin() + 1);
  const auto deadline = Clock::now() + kSendRetry;
  HRESULT hr;
  while ((hr = manager->SendData(id, payload.data(), uint32_t(payload.size()))) == E_PENDING &&
         Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  return hr == S_OK;
}

bool QosSessionLink::Up(int stream) const { return stream >= 0 && stream < kStreams && m_ids[stream].load() != 0; }

void QosSessionLink::StopEvents() {
  if (m_pump) m_pump->Stop();
}

void QosSessionLink::Close() {
  if (m_pump) m_pump->Stop();
  if (!m_manager) return;
  m_started.store(nullptr);
  for (auto& id : m_ids)
    if (const uint16_t open = id.exchange(0)) m_manager->CloseSession(open);
  m_manager->Stop();
  m_pump.reset();
  m_manager->NonDelegatingRelease();
  m_manager = nullptr;
}

}  // namespace qostool
