#include "tools/qostool/V0LoopLink.h"

#include <arpa/inet.h>

#include <chrono>
#include <random>
#include <thread>

#include "gantrel/sessionmanager/SessionManager.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "gantrel/sessionmanager/SessionTypes.h"
#include "tests/support/SessionEventPump.h"

namespace qostool {

namespace {
constexpr uint16_t kFirstApp = 600;  // stream i is application kFirstApp + i
constexpr uint32_t kPortAttempts = 64;
constexpr auto kSendRetry = std::chrono::milliseconds(20);
using Clock = std::chrono::steady_clock;
}  // namespace

V0LoopLink::V0LoopLink(int streams, Handler atClient, Handler atServer)
    : m_streams(streams), m_handlers{std::move(atClient), std::move(atServer)} {
  for (auto& ids : m_ids) {
    ids = std::make_unique<std::atomic<uint16_t>[]>(size_t(streams));
    for (int i = 0; i < streams; ++i) ids[i].store(0);
  }
}

V0LoopLink::~V0LoopLink() { Close(); }

bool V0LoopLink::Open(IUnknown* framework, const testsupport::ImpairmentConfig& impairment, uint32_t timeoutMs,
                      std::string* error) {
  for (int side = kClient; side <= kServer; ++side) {
    m_managers[side] = new CWSessionManager(nullptr, nullptr);
    m_managers[side]->NonDelegatingAddRef();
    if (FAILED(m_managers[side]->Start(framework, uint8_t(side)))) {
      *error = "cannot start a session manager";
      return false;
    }
    m_pumps[side] = std::make_unique<testsupport::SessionEventPump>(
        m_managers[side], [this, side](uint32_t tag, SESSION_EVENT2* event) { OnEvent(Side(side), tag, event); });
  }
  CWSessionManager* server = m_managers[kServer];
  for (int i = 0; i < m_streams; ++i) {
    const WBASE_NOTIFY notify = m_pumps[kServer]->Notify(uint32_t(i));
    if (FAILED(server->RegisterApplication(uint16_t(kFirstApp + i), &notify, SESSION_SECURITY_NONE))) {
      *error = "cannot register the applications";
      return false;
    }
  }
  std::mt19937 random(std::random_device{}());
  uint16_t port = 0;
  for (uint32_t i = 0; i < kPortAttempts && port == 0; ++i) {
    const uint16_t tryPort = uint16_t(20000 + random() % 40000);
    if (server->AddUdpListen2(inet_addr("127.0.0.1"), tryPort, 0) > 0) port = tryPort;
  }
  if (port == 0) {
    *error = "no free UDP port";
    return false;
  }
  for (int i = 0; i < m_streams; ++i) {
    testsupport::ImpairmentConfig config = impairment;
    config.seed = impairment.seed + uint64_t(i) * 1000;
    m_relays.push_back(
        std::make_unique<testsupport::ImpairmentRelay>(testsupport::ImpairmentRelay::Proto::Udp, port, config));
    if (!m_relays.back()->Start()) {
      *error = "cannot start the relay";
      return false;
    }
    const std::string link = "UDP:127.0.0.1:" + std::to_string(m_relays.back()->port()) + ";";
    const WBASE_NOTIFY notify = m_pumps[kClient]->Notify(uint32_t(i));
    if (m_managers[kClient]->CreateSession(link.c_str(), SESSION_TYPE_DATAGRAM, uint16_t(kFirstApp + i), &notify) ==
        0) {
      *error = "cannot create a session";
      return false;
    }
  }
  // A create request or its answer lost on the way is sent again a second later. The
  // server side's session begins at the first datagram that follows.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (int i = 0; i < m_streams; ++i) {
    while (m_ids[kClient][i].load() == 0) {
      if (Clock::now() >= deadline) {
        *error = "the sessions did not come up in time";
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  return true;
}

void V0LoopLink::OnEvent(Side side, uint32_t tag, SESSION_EVENT2* event) {
  if (tag >= uint32_t(m_streams)) return;
  const int stream = int(tag);
  switch (event->type) {
    case SESSION_EVENT_CREATED:
    case SESSION_EVENT_ACCEPTED:
      m_ids[side][stream].store(event->sessionid);
      break;
    case SESSION_EVENT_DATA:
      if (m_handlers[side]) m_handlers[side](stream, event->data, event->length);
      break;
    default:
      break;
  }
}

bool V0LoopLink::Send(Side from, int stream, const uint8_t* data, uint32_t length) {
  if (stream < 0 || stream >= m_streams || !m_managers[from]) return false;
  // Before the server side has its session (its first datagram is still on the way)
  // there is nothing to answer on: lost, as on a path not yet open.
  const uint16_t id = m_ids[from][stream].load();
  if (id == 0) return true;
  // A full send queue empties within milliseconds; past that the message is lost, as on
  // any datagram path.
  const auto deadline = Clock::now() + kSendRetry;
  HRESULT hr;
  while ((hr = m_managers[from]->SendData(id, data, length)) == E_PENDING && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  return hr == S_OK;
}

testsupport::ImpairmentStats V0LoopLink::Forward(int stream) const {
  if (stream < 0 || size_t(stream) >= m_relays.size()) return {};
  return m_relays[size_t(stream)]->toTarget();
}

void V0LoopLink::Close() {
  for (auto& pump : m_pumps)
    if (pump) pump->Stop();
  for (int side = kClient; side <= kServer; ++side) {
    if (!m_managers[side]) continue;
    for (int i = 0; i < m_streams; ++i) {
      const uint16_t id = m_ids[side][i].exchange(0);
      if (id) m_managers[side]->CloseSession(id);
    }
  }
  for (auto& relay : m_relays) relay->Stop();
  for (int side = kClient; side <= kServer; ++side) {
    if (!m_managers[side]) continue;
    m_managers[side]->Stop();
    m_pumps[side].reset();
    m_managers[side]->NonDelegatingRelease();
    m_managers[side] = nullptr;
  }
}

}  // namespace qostool
