#include "tests/sessionmanager/SessionPeers.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "gantrel/sessionmanager/SessionManager.h"
#include "gantrel/sessionmanager/SessionPacket.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"

namespace sessiontest {

IComponentFactory* Framework() { return testsupport::Framework(); }
ISessionManager2* ClientManager() { return testsupport::ClientManager(); }

PrivateManager::PrivateManager(uint8_t serverMode) : m_manager(new CWSessionManager(nullptr, nullptr)) {
  m_manager->NonDelegatingAddRef();
  m_started = SUCCEEDED(m_manager->Start(Framework(), serverMode));
}

PrivateManager::~PrivateManager() {
  m_manager->Stop();
  m_manager->NonDelegatingRelease();
}

ClientRecorder::ClientRecorder(ISessionManager2* manager)
    : m_pump(manager, [this](uint32_t, SESSION_EVENT2* event) {
        {
          std::lock_guard<std::mutex> hold(m_mutex);
          m_events[event->sessionid].push_back(
              {event->type, std::vector<uint8_t>(event->data, event->data + event->length)});
        }
        m_changed.notify_all();
      }) {}

ClientRecorder::~ClientRecorder() { m_pump.Stop(); }

std::vector<RecordedEvent> ClientRecorder::Events(uint16_t id) {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_events[id];
}

std::vector<uint32_t> ClientRecorder::Codes(uint16_t id) {
  std::vector<uint32_t> codes;
  for (const RecordedEvent& e : Events(id)) codes.push_back(e.code);
  return codes;
}

size_t ClientRecorder::Count(uint16_t id, uint32_t code) {
  size_t n = 0;
  for (const RecordedEvent& e : Events(id)) n += e.code == code;
  return n;
}

bool ClientRecorder::WaitForCount(uint16_t id, uint32_t code, size_t count, uint32_t timeoutMs) {
  std::unique_lock<std::mutex> hold(m_mutex);
  return m_changed.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] {
    size_t n = 0;
    for (const RecordedEvent& e : m_events[id]) n += e.code == code ? 1 : 0;
    return n >= count;
  });
}

bool ClientRecorder::WaitForCode(uint16_t id, uint32_t code, uint32_t timeoutMs) {
  return WaitForCount(id, code, 1, timeoutMs);
}

RawTcpPeer::RawTcpPeer() {
  m_listen = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = inet_addr("127.0.0.1");
  socklen_t len = sizeof(addr);
  if (bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || listen(m_listen, 4) != 0 ||
      getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    return;
  m_port = ntohs(addr.sin_port);
}

RawTcpPeer::~RawTcpPeer() {
  if (m_conn >= 0) close(m_conn);
  if (m_listen >= 0) close(m_listen);
}

bool RawTcpPeer::AcceptRequest(uint16_t* srcSessionId, uint32_t timeoutMs) {
  pollfd p{m_listen, POLLIN, 0};
  if (poll(&p, 1, int(timeoutMs)) != 1) return false;
  m_conn = accept(m_listen, nullptr, nullptr);
  if (m_conn < 0) return false;
  std::vector<uint8_t> request;
  uint8_t chunk[64];
  while (request.size() < kSessionRequestFixedLen || request.size() < ReadBe16(request.data())) {
    pollfd c{m_conn, POLLIN, 0};
    if (poll(&c, 1, int(timeoutMs)) != 1) return false;
    const ssize_t n = read(m_conn, chunk, sizeof(chunk));
    if (n <= 0) return false;
    request.insert(request.end(), chunk, chunk + n);
  }
  SessionRequestView view;
  if (!ParseSessionRequest(request.data(), uint32_t(request.size()), &view)) return false;
  *srcSessionId = view.wSrcSessionID;
  return true;
}

bool RawTcpPeer::Write(const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = send(m_conn, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

namespace {

// Takes one whole packet from `pending`, reading more from `fd` as needed.
bool ReadPacketFrom(int fd, std::vector<uint8_t>* pending, std::vector<uint8_t>* packet, uint32_t timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (pending->size() >= kSessionHeadLen) {
      const uint16_t size = ReadBe16(pending->data());
      if (size < kSessionHeadLen) return false;
      if (pending->size() >= size) {
        packet->assign(pending->begin(), pending->begin() + size);
        pending->erase(pending->begin(), pending->begin() + size);
        return true;
      }
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (fd < 0 || left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, int(left.count())) != 1) return false;
    uint8_t chunk[4096];
    const ssize_t n = read(fd, chunk, sizeof(chunk));
    if (n <= 0) return false;
    pending->insert(pending->end(), chunk, chunk + n);
  }
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

}  // namespace

bool RawTcpPeer::ReadPacket(std::vector<uint8_t>* packet, uint32_t timeoutMs) {
  return ReadPacketFrom(m_conn, &m_pending, packet, timeoutMs);
}

void RawTcpPeer::Drop() {
  if (m_conn >= 0) close(m_conn);
  m_conn = -1;
  m_pending.clear();
}

bool RawTcpPeer::AcceptReconnect(SessionReconnectView* reconnect, uint32_t timeoutMs) {
  Drop();
  pollfd p{m_listen, POLLIN, 0};
  if (poll(&p, 1, int(timeoutMs)) != 1) return false;
  m_conn = accept(m_listen, nullptr, nullptr);
  std::vector<uint8_t> packet;
  return m_conn >= 0 && ReadPacket(&packet, timeoutMs) &&
         ParseSessionReconnect(packet.data(), uint32_t(packet.size()), reconnect);
}

RawTcpClient::~RawTcpClient() {
  if (m_fd >= 0) close(m_fd);
}

bool RawTcpClient::Connect(uint16_t port) {
  m_fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = inet_addr("127.0.0.1");
  addr.sin_port = htons(port);
  return m_fd >= 0 && connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
}

bool RawTcpClient::Write(const std::vector<uint8_t>& bytes) { return WriteAll(m_fd, bytes); }

bool RawTcpClient::ReadPacket(std::vector<uint8_t>* packet, uint32_t timeoutMs) {
  return ReadPacketFrom(m_fd, &m_pending, packet, timeoutMs);
}

bool RawTcpClient::WaitClosed(uint32_t timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{m_fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, int(left.count())) != 1) return false;
    uint8_t chunk[4096];
    const ssize_t n = read(m_fd, chunk, sizeof(chunk));
    if (n <= 0) return true;
  }
}

RawUdpPeer::RawUdpPeer(const char* address) {
  m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = inet_addr(address);
  socklen_t len = sizeof addr;
  if (m_fd >= 0 && bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    m_port = ntohs(addr.sin_port);
}

RawUdpPeer::~RawUdpPeer() {
  if (m_fd >= 0) close(m_fd);
}

bool RawUdpPeer::SendTo(uint16_t port, const std::vector<uint8_t>& bytes) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = inet_addr("127.0.0.1");
  to.sin_port = htons(port);
  return sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
         ssize_t(bytes.size());
}

std::vector<uint8_t> RawUdpPeer::Receive(int timeoutMs, uint16_t* from) {
  pollfd p{m_fd, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) != 1) return {};
  std::vector<uint8_t> bytes(65536);
  sockaddr_in source{};
  socklen_t len = sizeof source;
  const ssize_t n = recvfrom(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&source), &len);
  bytes.resize(n > 0 ? size_t(n) : 0);
  if (from) *from = ntohs(source.sin_port);
  return bytes;
}

std::vector<uint8_t> ReplyPacket(uint16_t dst, uint16_t own, uint8_t result, uint8_t security) {
  std::vector<uint8_t> out(kSessionReplyLen);
  EncodeSessionReply(out.data(), dst, own, result, security, 0);
  return out;
}

std::vector<uint8_t> DataPacket(uint16_t dst, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> out(kSessionHeadLen);
  EncodeSessionHead(out.data(), uint16_t(kSessionHeadLen + payload.size()), dst, kSessionProtocolVersion,
                    SESSION_PACKET_DATA);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

std::vector<uint8_t> ReliableDataPacket(uint16_t dst, uint16_t seq, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> out(kSessionReliableHeadLen);
  EncodeSessionHead(out.data(), uint16_t(kSessionReliableHeadLen + payload.size()), dst, kSessionProtocolVersion,
                    SESSION_PACKET_DATA);
  WriteBe16(out.data() + kSessionHeadLen, seq);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

std::vector<uint8_t> RequestPacket(uint16_t appId, uint16_t src, uint8_t sessionType) {
  std::vector<uint8_t> out(kSessionRequestFixedLen + 1);
  EncodeSessionHead(out.data(), uint16_t(out.size()), 0, kSessionProtocolVersion, SESSION_PACKET_REQUEST);
  out[5] = uint8_t((1 << 4) | sessionType);
  WriteBe16(out.data() + 6, appId);
  WriteBe16(out.data() + 8, src);
  out[10] = SESSION_SECURITY_NONE;
  return out;
}

std::vector<uint8_t> ReconnectPacket(uint16_t dst, uint16_t appId, uint16_t src, uint8_t sessionType,
                                     uint8_t securityType, uint16_t lastRecvSeq) {
  std::vector<uint8_t> out(kSessionReconnectLen);
  EncodeSessionReconnect(out.data(), dst, kSessionProtocolVersion, appId, src, sessionType, securityType, lastRecvSeq);
  return out;
}

std::vector<uint8_t> BytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

uint16_t FreePort() { return testsupport::FreePort(); }

}  // namespace sessiontest
