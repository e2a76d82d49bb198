// Raw applications on a server's listeners, driven by real peers: curl and socat over
// TCP and UDP, and the project's own session client next to them.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gantrel/sessionmanager/SessionSecurity.h"
#include "gantrel/wnetwork/iwnetwork.h"
#include "gantrel/wnetwork/wnetdefine.h"
#include "tests/sessionmanager/SessionPeers.h"
#include "tests/support/FakeServer.h"
#include "tests/support/TempDir.h"

using namespace sessiontest;
using testsupport::FakeServer;
using testsupport::Shell;
using testsupport::ShellOutput;

namespace {

constexpr uint16_t kRawTrafficApp = 610;

struct RawReceived {
  uint32_t rawId;
  uint32_t type;
  uint32_t sock;
  std::string data;
};

// The owner of raw applications: notified by callback, it drains their events on its
// own thread, answers data through `answer` and closes connections whose peer closed.
class RawOwner {
 public:
  using Answer = std::function<void(IWNetwork*, uint32_t rawId, const WNET_EVENT*)>;

  RawOwner(ISessionManager2* manager, Answer answer) : m_manager(manager), m_answer(std::move(answer)) {
    Framework()->QueryInterface(IID_IWNetwork, reinterpret_cast<void**>(&m_network));
    m_notify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
    m_notify.pCallback = &RawOwner::OnNotify;
    m_notify.nUserData = reinterpret_cast<uint64_t>(this);
    m_thread = std::thread([this] { Run(); });
  }
  ~RawOwner() {
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
    for (uint32_t id : Ids()) m_manager->UnregisterRawApplication(int32_t(id));
    if (m_network) m_network->Release();
  }

  uint32_t Register(const std::string& prefix, bool exact, bool tcp, bool udp) {
    RAW_APP_INFO info{};
    std::memcpy(info.prefix, prefix.data(), prefix.size());
    info.prefixLength = uint32_t(prefix.size());
    info.exact = exact;
    info.tcp = tcp;
    info.udp = udp;
    const int32_t id = m_manager->RegisterRawApplication(&info, &m_notify);
    if (id > 0) {
      std::lock_guard<std::mutex> hold(m_mutex);
      m_ids.insert(uint32_t(id));
    }
    return uint32_t(id);
  }
  void Unregister(uint32_t id) {
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      m_ids.erase(id);
    }
    m_manager->UnregisterRawApplication(int32_t(id));
  }
  std::vector<RawReceived> Received() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_received;
  }
  std::vector<RawReceived> DataReceived() {
    std::vector<RawReceived> data;
    for (const RawReceived& r : Received())
      if (r.type == WNET_EVENT_TCP_RECV || r.type == WNET_EVENT_UDP_RECV) data.push_back(r);
    return data;
  }
  bool WaitUntil(const std::function<bool()>& pred, uint32_t timeoutMs = 5000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

 private:
  static int OnNotify(uint32_t, uint64_t, uint64_t, uint32_t, uint64_t user, const WBASE_NOTIFY*) {
    auto* self = reinterpret_cast<RawOwner*>(user);
    {
      std::lock_guard<std::mutex> hold(self->m_mutex);
      self->m_pending = true;
    }
    self->m_wake.notify_all();
    return 1;
  }
  std::set<uint32_t> Ids() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_ids;
  }
  void Run() {
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_stop || m_pending; });
        if (m_stop) return;
        m_pending = false;
      }
      for (uint32_t id : Ids()) {
        while (WNET_EVENT* event = m_manager->GetRawEvent(int32_t(id))) {
          {
            std::lock_guard<std::mutex> hold(m_mutex);
            m_received.push_back({id, event->nEventType, event->dwSockID,
                                  std::string(reinterpret_cast<const char*>(event->pData), event->dwDataLen)});
          }
          if (event->nEventType == WNET_EVENT_TCP_RECV || event->nEventType == WNET_EVENT_UDP_RECV)
            m_answer(m_network, id, event);
          if (event->nEventType == WNET_EVENT_TCP_CLOSED) m_network->CloseTcpSock(event->dwSockID);
          m_manager->FreeRawEvent(int32_t(id), event);
        }
      }
    }
  }

  ISessionManager2* m_manager;
  Answer m_answer;
  IWNetwork* m_network = nullptr;
  WBASE_NOTIFY m_notify;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_stop = false;
  bool m_pending = false;
  std::set<uint32_t> m_ids;
  std::vector<RawReceived> m_received;
  std::thread m_thread;
};

// An HTTP answer whose body names the raw application that took the request.
void AnswerHttp(IWNetwork* network, uint32_t rawId, const WNET_EVENT* event) {
  const std::string body = std::to_string(rawId);
  const std::string reply = "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                            "\r\nConnection: close\r\n\r\n" + body;
  network->SendTcpData(event->dwSockID, reply.data(), uint32_t(reply.size()));
}

std::string Curl(uint16_t port, const std::string& path) {
  return ShellOutput("curl -s --max-time 5 http://127.0.0.1:" + std::to_string(port) + path);
}

class RawApplicationTraffic : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.IsStarted());
    ASSERT_TRUE(server.AddApplication(kRawTrafficApp, SESSION_SECURITY_NONE));
    port = server.ListenTcp();
    ASSERT_NE(port, 0);
  }

  FakeServer server{Framework()};
  uint16_t port = 0;
};

TEST_F(RawApplicationTraffic, AnHttpRequestOnASessionListenerReachesTheRawApplication) {
  RawOwner owner(server.Manager(), AnswerHttp);
  const uint32_t id = owner.Register("get ", false, true, false);
  ASSERT_EQ(id, 65536u) << "the first of this manager";

  EXPECT_EQ(Curl(port, "/index.html"), std::to_string(id));
  // curl closes after the answer; the owner hears of it and closes its side.
  ASSERT_TRUE(owner.WaitUntil([&] {
    const auto got = owner.Received();
    return !got.empty() && got.back().type == WNET_EVENT_TCP_CLOSED;
  }));
  const auto data = owner.DataReceived();
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(data[0].data.rfind("GET /index.html HTTP/1.1\r\n", 0), 0u) << data[0].data;
  EXPECT_TRUE(server.Events().empty()) << "no session saw the request";
}

TEST_F(RawApplicationTraffic, OtherTrafficIsClosedAndSessionRequestsStillMakeSessions) {
  RawOwner owner(server.Manager(), AnswerHttp);
  ASSERT_NE(owner.Register("GET ", true, true, false), 0u);

  // The peer keeps its side open for 3 s: only the server's close ends it sooner.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Shell("bash -c \"timeout 5 socat -t 0.2 - TCP:127.0.0.1:" + std::to_string(port) +
                  " < <(printf 'HELO there'; sleep 3) >/dev/null 2>&1\""),
            0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
  EXPECT_TRUE(owner.Received().empty());

  // Even an application that takes everything never sees a session request.
  ASSERT_NE(owner.Register("", true, true, false), 0u);
  ClientRecorder client;
  const WBASE_NOTIFY notify = client.Notify();
  const uint16_t session = ClientManager()->CreateSession(server.AddrLink().c_str(), SESSION_TYPE_DATAGRAM, kRawTrafficApp,
                                                          &notify);
  ASSERT_NE(session, 0);
  EXPECT_TRUE(client.WaitForCode(session, SESSION_EVENT_CREATED));
  EXPECT_TRUE(owner.Received().empty());
  ClientManager()->CloseSession(session);
}

// A connection taken by a raw application moves to the application's own thread while
// the rest of the stream is still arriving: the owner sees every byte once, in order.
TEST_F(RawApplicationTraffic, AStreamTakenMidFlightReachesTheOwnerWholeAndInOrder) {
  RawOwner owner(server.Manager(), [](IWNetwork*, uint32_t, const WNET_EVENT*) {});
  ASSERT_NE(owner.Register("STREAM ", true, true, false), 0u);
  std::string sent = "STREAM ";
  for (uint32_t i = 0; sent.size() < 2 * 1024 * 1024; ++i) sent += std::to_string(i) + ",";
  RawTcpClient peer;
  ASSERT_TRUE(peer.Connect(port));
  for (size_t at = 0; at < sent.size(); at += 1400)
    ASSERT_TRUE(peer.Write(std::vector<uint8_t>(sent.begin() + at, sent.begin() + std::min(sent.size(), at + 1400))));
  const auto received = [&] {
    std::string all;
    for (const RawReceived& r : owner.DataReceived()) all += r.data;
    return all;
  };
  ASSERT_TRUE(owner.WaitUntil([&] { return received().size() >= sent.size(); }, 10000)) << received().size();
  EXPECT_TRUE(received() == sent) << "bytes lost, doubled or out of order";
}

TEST_F(RawApplicationTraffic, OfTwoMatchingPrefixesTheEarlierRegistrationWinsUntilItIsUnregistered) {
  RawOwner owner(server.Manager(), AnswerHttp);
  const uint32_t any = owner.Register("GET ", false, true, false);
  const uint32_t specific = owner.Register("GET /b", true, true, false);
  ASSERT_LT(any, specific);

  EXPECT_EQ(Curl(port, "/b"), std::to_string(any));
  owner.Unregister(any);
  EXPECT_EQ(Curl(port, "/b"), std::to_string(specific));
  EXPECT_EQ(Curl(port, "/c"), "") << "nobody takes it: closed without an answer";
  owner.Unregister(specific);
  EXPECT_EQ(Curl(port, "/b"), "");
}

TEST_F(RawApplicationTraffic, DatagramsWithThePrefixReachTheRawApplicationAndOthersAreDropped) {
  std::mt19937 random(std::random_device{}());
  uint16_t udpPort = 0;
  for (int i = 0; i < 64 && udpPort == 0; ++i) {
    const uint16_t candidate = uint16_t(20000 + random() % 40000);
    if (server.Manager()->AddUdpListen2(inet_addr("127.0.0.1"), candidate, 0) > 0) udpPort = candidate;
  }
  ASSERT_NE(udpPort, 0);
  RawOwner owner(server.Manager(), [](IWNetwork* network, uint32_t, const WNET_EVENT* event) {
    const std::string reply = "pong:" + std::string(reinterpret_cast<const char*>(event->pData), event->dwDataLen);
    network->SendUdpData(event->dwSockID, reply.data(), uint32_t(reply.size()), event->dwRemoteIP,
                         event->wRemotePort);
  });
  const uint32_t id = owner.Register("PING-RAW", false, false, true);
  ASSERT_NE(id, 0u);
  const auto send = [&](const std::string& text) {
    return ShellOutput("printf '" + text + "' | timeout 5 socat -T 0.5 - UDP:127.0.0.1:" + std::to_string(udpPort));
  };

  EXPECT_EQ(send("nomatch"), "");
  EXPECT_EQ(send("ping-raw 1"), "pong:ping-raw 1");
  const auto data = owner.DataReceived();
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(data[0].data, "ping-raw 1");

  owner.Unregister(id);
  EXPECT_EQ(send("ping-raw 2"), "");
  EXPECT_EQ(owner.DataReceived().size(), 1u);
}

}  // namespace
