// Server selection inside the running session manager (the framework's, client mode):
// the server list it hands out is ordered by ping, and a connecting session goes to the
// server that answers rather than to a dead one written first in its link. Peers are a
// server-mode session manager (the fake server) and scripted ping responders on
// 127.0.0.x; the clock hook stands in for the two-second ping time-out.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "tests/sessionmanager/DnsPeers.h"
#include "tests/sessionmanager/PingResponder.h"
#include "tests/sessionmanager/SessionPeers.h"
#include "tests/support/FakeServer.h"

namespace {

using sessiontest::ClientManager;
using sessiontest::ClientRecorder;
using sessiontest::Framework;
using sessiontest::PingResponder;
using testsupport::FakeServer;

constexpr uint16_t kSelectionApp = 57;

std::string Link(const char* protocol, const PingResponder& peer) {
  in_addr a{};
  a.s_addr = peer.ip();
  char text[INET_ADDRSTRLEN];
  inet_ntop(AF_INET, &a, text, sizeof text);
  return std::string(protocol) + ":" + text + ":" + std::to_string(peer.port()) + ";";
}

// A TCP listener that completes handshakes in the kernel and never reads: a server that
// is up but dead.
class DeadServer {
 public:
  explicit DeadServer(const char* ip) {
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = Ip(ip);
    socklen_t length = sizeof address;
    if (bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(m_fd, 8) != 0 ||
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    m_port = ntohs(address.sin_port);
  }
  ~DeadServer() { close(m_fd); }
  uint16_t port() const { return m_port; }

 private:
  int m_fd = -1;
  uint16_t m_port = 0;
};

class SessionSelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(ClientManager(), nullptr);
    platform::AdvanceClockForTest(0);
  }
  void TearDown() override {
    ClientManager()->SetPreferAddr(0);
    platform::ResetClockForTest();
  }
};

TEST_F(SessionSelectionTest, ServerListIsOrderedByPingAndPreference) {
  PingResponder slow("127.0.0.21", 100);
  PingResponder fast("127.0.0.22", 0);
  PingResponder silent("127.0.0.23", 0, PingResponder::Mode::Silent);
  ASSERT_TRUE(slow.ok() && fast.ok() && silent.ok());
  const std::string link = Link("UDP", silent) + Link("UDP", slow) + Link("TCP", fast) + Link("UDP", fast);

  // The manager's list waits for every address: the silent one settles when the clock
  // passes the two seconds. The clock moves only once the others have answered and the
  // selector has had time to read them, or their round trips would take the jump in.
  std::thread clock([&] {
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((fast.replies() == 0 || slow.replies() == 0) && std::chrono::steady_clock::now() < bound)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    platform::AdvanceClockForTest(2'100'000);
  });
  ServerAddrItem* list = nullptr;
  const int32_t count = ClientManager()->GetServerPingList(link.c_str(), SERVER_ADDR_UDP | SERVER_ADDR_TCP, 0,
                                                           nullptr, &list);
  clock.join();
  ASSERT_EQ(count, 4);
  const ServerAddrItem expected[] = {{fast.ip(), fast.port(), SERVER_ADDR_UDP},
                                     {slow.ip(), slow.port(), SERVER_ADDR_UDP},
                                     {silent.ip(), silent.port(), SERVER_ADDR_UDP},
                                     {fast.ip(), fast.port(), SERVER_ADDR_TCP}};
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(list[i].ip, expected[i].ip) << i;
    EXPECT_EQ(list[i].port, expected[i].port) << i;
    EXPECT_EQ(list[i].addrType, expected[i].addrType) << i;
  }
  EXPECT_EQ(ClientManager()->FreeServerPingList(list), 0);

  // The preferred address leads; the values come from the cache, nothing is pinged.
  const int pings = fast.pings() + slow.pings() + silent.pings();
  ASSERT_EQ(ClientManager()->SetPreferAddr(silent.ip()), S_OK);
  ASSERT_EQ(ClientManager()->GetServerPingList(link.c_str(), SERVER_ADDR_UDP | SERVER_ADDR_TCP, 0, nullptr, &list),
            4);
  EXPECT_EQ(list[0].ip, silent.ip());
  EXPECT_EQ(list[1].ip, fast.ip());
  EXPECT_EQ(ClientManager()->FreeServerPingList(list), 0);
  EXPECT_EQ(pings, fast.pings() + slow.pings() + silent.pings());
}

TEST_F(SessionSelectionTest, ConnectsToTheServerThatAnswersNotTheDeadOneWrittenFirst) {
  FakeServer server{Framework()};
  ASSERT_TRUE(server.IsStarted());
  ASSERT_TRUE(server.AddApplication(kSelectionApp, 0));
  const uint16_t port = server.ListenTcp();
  ASSERT_NE(port, 0);
  // The server answers pings on its port, as one listening for UDP sessions would.
  PingResponder pinged("127.0.0.1", 0, PingResponder::Mode::Answer, port);
  ASSERT_TRUE(pinged.ok());
  DeadServer dead("127.0.0.31");
  ASSERT_NE(dead.port(), 0);

  // In link order the dead server would hold the session for its 10 s reply time-out.
  const std::string link =
      "TCP:127.0.0.31:" + std::to_string(dead.port()) + ";TCP:127.0.0.1:" + std::to_string(port) + ";";
  ClientRecorder client;
  const WBASE_NOTIFY notify = client.Notify();
  const auto start = std::chrono::steady_clock::now();
  const uint16_t id = ClientManager()->CreateSession(link.c_str(), SESSION_TYPE_RELIABLE, kSelectionApp, &notify);
  ASSERT_NE(id, 0);
  // Well below the dead server's 10 s, with room for a slow run (ThreadSanitizer, load).
  ASSERT_TRUE(client.WaitForCode(id, SESSION_EVENT_CREATED, 8000));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(8000));
  EXPECT_GE(pinged.pings(), 1);
  EXPECT_EQ(ClientManager()->CloseSession(id), S_OK);
}

}  // namespace
