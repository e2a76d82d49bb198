#include "tests/sessionmanager/SessionPeers.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "gantrel/framework/frameworkapp.h"
#include "gantrel/sessionmanager/SessionPacket.h"
#include "tests/support/TempDir.h"

namespace sessiontest {

namespace {

struct FrameworkHolder {
  FrameworkHolder() {
    setenv("CORVALINK_HOME", home.path().c_str(), 1);
    std::filesystem::create_directories(home / "Documents");
    const std::wstring work(workDir.path().begin(), workDir.path().end());
    if (FAILED(InitFrameWorkForApp(false, L"Corvalink", work.c_str(), &factory))) factory = nullptr;
    if (factory) factory->QueryInterface(IID_ISessionManager2, reinterpret_cast<void**>(&manager));
  }
  testsupport::TempDir home;
  testsupport::TempDir workDir;
  IComponentFactory* factory = nullptr;
  ISessionManager2* manager = nullptr;
};

std::unique_ptr<FrameworkHolder>& HolderSlot() {
  static std::unique_ptr<FrameworkHolder> holder;
  return holder;
}

// Started on first use, released when the test program ends.
FrameworkHolder& Holder() {
  if (!HolderSlot()) HolderSlot() = std::make_unique<FrameworkHolder>();
  return *HolderSlot();
}

class FrameworkEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    auto& holder = HolderSlot();
    if (!holder) return;
    if (holder->manager) holder->manager->Release();
    if (holder->factory) holder->factory->Release();
    UnloadFrameWork();
    holder.reset();
  }
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new FrameworkEnvironment);

}  // namespace

IComponentFactory* Framework() { return Holder().factory; }
ISessionManager2* ClientManager() { return Holder().manager; }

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

std::vector<uint8_t> ReplyPacket(uint16_t dst, uint16_t own, uint8_t result, uint8_t security) {
  std::vector<uint8_t> out(kSessionReplyLen);
  EncodeSessionReply(out.data(), dst, own, result, security, 0xFFFF);
  return out;
}

std::vector<uint8_t> DataPacket(uint16_t dst, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> out(kSessionHeadLen);
  EncodeSessionHead(out.data(), uint16_t(kSessionHeadLen + payload.size()), dst, kSessionProtocolVersion,
                    SESSION_PACKET_DATA);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

uint16_t FreePort() {
  RawTcpPeer probe;
  return probe.Port();
}

}  // namespace sessiontest
