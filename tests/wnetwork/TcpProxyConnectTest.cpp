// TCP sockets connecting through a configured proxy: a connect that must not wait
// returns before the handshake and learns its outcome from the socket's events, a
// close or a stop during the handshake ends it at once, a timed connect keeps to its
// time-out over the whole handshake, and Stop waits for a create still connecting.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "platform/clock.h"
#include "tests/wnetwork/NetTestSupport.h"
#include "tests/wnetwork/ScriptedProxy.h"

using namespace WNET_NETWORK;
using namespace nettest;
using proxytest::Bytes;
using proxytest::Peer;
using proxytest::ScriptedProxy;

namespace {

const std::string kGrant = Bytes({0x00, 0x5A, 0, 0, 0, 0, 0, 0});
const std::string kRefusal = Bytes({0x00, 0x5B, 0, 0, 0, 0, 0, 0});

void UseSocks4(uint16_t port) {
  WNET_CONFIG config;
  config.nProxyType = WNET_PROXY_SOCKS4;
  std::strcpy(config.szProxyAddr, "127.0.0.1");
  config.wProxyPort = port;
  WNET_SetConfig(&config);
}

// A SOCKS4 proxy that holds its answer to each request until the test releases it, then
// grants (and echoes what comes through the tunnel) or refuses.
class GatedSocks4 {
 public:
  explicit GatedSocks4(bool grant)
      : m_proxy([this, grant](Peer& peer, int) {
          if (peer.Read(9).size() != 9) return;
          ++m_requests;
          if (!WaitUntil([&] { return m_released.load(); }, 5000)) return;
          peer.Write(grant ? kGrant : kRefusal);
          if (grant) peer.Write(peer.Read(5));
          m_closedByClient = peer.ReadToEnd(3000).empty();
        }) {}
  uint16_t port() const { return m_proxy.port(); }
  bool WaitRequest() {
    return WaitUntil([&] { return m_requests.load() > 0; });
  }
  void Release() { m_released = true; }
  void Join() { m_proxy.Join(); }
  bool ClosedByClient() const { return m_closedByClient.load(); }

 private:
  std::atomic<int> m_requests{0};
  std::atomic<bool> m_released{false};
  std::atomic<bool> m_closedByClient{false};
  ScriptedProxy m_proxy;
};

TEST(TcpProxyConnect, TimeOutZeroReturnsBeforeTheHandshakeAndReportsConnected) {
  GatedSocks4 proxy(true);
  Owner owner;  // outlives the sockets that notify it
  NetLayer net;
  UseSocks4(proxy.port());
  const uint32_t id = net.tcp().CreateSock(Loopback(9), 4321, 0, owner.notify(), 77);
  ASSERT_NE(id, 0u);  // the proxy has not answered yet
  ASSERT_TRUE(proxy.WaitRequest());
  EXPECT_EQ(net.tcp().SendData(id, "early", 5, false), 16u);
  EXPECT_EQ(owner.Total(), 0);

  proxy.Release();
  ASSERT_TRUE(owner.WaitFor(WNET_EVENT_TCP_CONNECTED));
  const auto events = net.DrainSock(id);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, uint32_t(WNET_EVENT_TCP_CONNECTED));
  EXPECT_EQ(events[0].user, 77u);
  EXPECT_EQ(events[0].remoteIP, Loopback(9));
  EXPECT_EQ(events[0].remotePort, 4321);
  ASSERT_EQ(net.tcp().SendData(id, "hello", 5, false), 0u);
  std::string echoed;
  ASSERT_TRUE(net.CollectData(id, 5, &echoed));
  EXPECT_EQ(echoed, "hello");
}

TEST(TcpProxyConnect, TimeOutZeroRefusedByTheProxyReportsConnectFailed) {
  GatedSocks4 proxy(false);
  Owner owner;  // outlives the sockets that notify it
  NetLayer net;
  UseSocks4(proxy.port());
  const uint32_t id = net.tcp().CreateSock(Loopback(9), 4321, 0, owner.notify(), 5);
  ASSERT_NE(id, 0u);
  proxy.Release();
  ASSERT_TRUE(owner.WaitFor(WNET_EVENT_TCP_CONNECT_FAILED));
  const auto events = net.DrainSock(id);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, uint32_t(WNET_EVENT_TCP_CONNECT_FAILED));
  EXPECT_EQ(events[0].user, 5u);
  EXPECT_EQ(owner.Count(WNET_EVENT_TCP_CONNECTED), 0);
  EXPECT_EQ(net.tcp().SendData(id, "x", 1, false), 16u);
  EXPECT_TRUE(net.log().Contains("proxy connect failed,sock = " + std::to_string(id)));
  EXPECT_EQ(net.tcp().CloseSock(id), 0u);
}

// Closing the socket, or stopping the manager, while the proxy has not answered ends
// the handshake at once: no event follows and the proxy sees the connection go.
TEST(TcpProxyConnect, CloseOrStopDuringTheHandshakeEndsItAtOnce) {
  for (bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stop" : "close");
    GatedSocks4 proxy(true);
    Owner owner;  // outlives the sockets that notify it
    NetLayer net;
    UseSocks4(proxy.port());
    const uint32_t id = net.tcp().CreateSock(Loopback(9), 4321, 0, owner.notify(), 0);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(proxy.WaitRequest());
    const auto start = std::chrono::steady_clock::now();
    if (stop) {
      net.tcp().Stop();
    } else {
      EXPECT_EQ(net.tcp().CloseSock(id), 0u);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
    proxy.Release();
    proxy.Join();
    EXPECT_TRUE(proxy.ClosedByClient());
    EXPECT_EQ(owner.Total(), 0);
    EXPECT_EQ(net.tcp().GetLiveCount(), 0u);
  }
}

// A timed connect through a silent proxy gives up at its own time-out, although each
// step of the handshake may wait 15 s.
TEST(TcpProxyConnect, TimedConnectKeepsToItsTimeOutOverTheWholeHandshake) {
  ScriptedProxy proxy([](Peer& peer, int) { peer.ReadToEnd(10000); });
  Owner owner;  // outlives the sockets that notify it
  NetLayer net;
  UseSocks4(proxy.port());
  platform::AdvanceClockForTest(0);  // waits from now on notice a moved clock
  auto created = std::async(std::launch::async,
                            [&] { return net.tcp().CreateSock(Loopback(9), 4321, 2000, owner.notify(), 0); });
  EXPECT_EQ(created.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  platform::AdvanceClockForTest(3'000'000);
  ASSERT_EQ(created.wait_for(std::chrono::seconds(3)), std::future_status::ready);
  EXPECT_EQ(created.get(), 0u);
  EXPECT_TRUE(net.log().Contains("failed to connect ip : 127.0.0.9, port = 4321"));
}

// Stop waits for a create that is still connecting outside the table lock (its object
// belongs to the pool that Stop frees); the create then answers 0.
TEST(TcpProxyConnect, StopWaitsForACreateStillConnecting) {
  GatedSocks4 proxy(true);
  Owner owner;  // outlives the sockets that notify it
  NetLayer net;
  UseSocks4(proxy.port());
  std::atomic<int> order{0};
  std::atomic<int> createdAt{0}, stoppedAt{0};
  std::thread creator([&] {
    EXPECT_EQ(net.tcp().CreateSock(Loopback(9), 4321, -1, owner.notify(), 0), 0u);
    createdAt = ++order;
  });
  ASSERT_TRUE(proxy.WaitRequest());
  std::thread stopper([&] {
    net.tcp().Stop();
    stoppedAt = ++order;
  });
  // Stop cannot end while the create still holds its socket object: once it has begun,
  // it is given time to end too early.
  EXPECT_TRUE(WaitUntil([&] { return !net.tcp().IsStarted(); }, 10000));
  WaitUntil([&] { return stoppedAt.load() != 0; }, 300);
  proxy.Release();
  creator.join();
  stopper.join();
  EXPECT_EQ(createdAt.load(), 1);
  EXPECT_EQ(stoppedAt.load(), 2);
}

}  // namespace
