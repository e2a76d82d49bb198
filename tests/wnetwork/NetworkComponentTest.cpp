// The socket layer through its framework component: every IWNetwork slot goes to the
// manager its id range names (listen 1-63, TCP from 256, UDP and ping their own), a
// missing manager gives the fixed answer, and the layer starts and stops cleanly.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "gantrel/wnetwork/globalconfig.h"
#include "gantrel/wnetwork/wnetwork.h"
#include "tests/wnetwork/NetTestSupport.h"

using namespace nettest;
using WNET_NETWORK::WNET_NO_MANAGER;

namespace {

// Binding with port 0 left in the address makes the kernel choose a free UDP port, which
// getsockname then reads back. The socket is closed before returning, so the port is only free at
// that moment and not reserved: callers pass it to a create straight away. The result is in host
// order.
uint16_t FreeUdpPortNow() {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = kLoopback;
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

// Gives each test a freshly started layer with TCP and UDP on and a maximum of 100 sockets each.
// The calls go through net, the interface pointer to the same object as component, so that the
// interface's slots are what is tested.
class NetworkComponentTest : public ::testing::Test {
 protected:
  // The reference taken here is the one TearDown gives back. The log sink is set before
  // InitNetwork because the start itself writes a line that a test looks for.
  void SetUp() override {
    component->NonDelegatingAddRef();
    WNET_NETWORK::SetNetLogSink(&log);
    ASSERT_TRUE(component->InitNetwork(true, true, 100, 100, nullptr));
  }
  // Runs even when the ASSERT in SetUp or in the test body failed. The network is released while
  // the sink is still set, so its stop lines reach the log. One test has already released the
  // network by then, so a second ReleaseNetwork has to be harmless.
  void TearDown() override {
    component->ReleaseNetwork();
    WNET_NETWORK::SetNetLogSink(nullptr);
    component->NonDelegatingRelease();
  }
  std::vector<Event> DrainTcp(uint32_t id) { return Drain([&] { return net->PopTcpMsg(id, 0); }); }
  // Pops the socket's events until `bytes` data bytes arrived.
  bool Collect(uint32_t id, size_t bytes, std::string* data, std::vector<Event>* others) {
    // TCP keeps no message boundaries, so one send may arrive as several RECV events. The data is
    // therefore appended across polls until enough bytes are there, and everything that is not
    // data is kept in others. The data may end up longer than asked for, and the wait ends after
    // WaitUntil's default of 10 seconds.
    return WaitUntil([&] {
      for (const Event& e : DrainTcp(id)) {
        if (e.type == WNET_EVENT_TCP_RECV) {
          data->append(e.data);
        } else {
          others->push_back(e);
        }
      }
      return data->size() >= bytes;
    });
  }

  LogCapture log;
  // Owners outlive the layer: sockets still open at the end notify them while it stops.
  Owner owner;
  Owner listenOwner;
  Owner clientOwner;
  // A plain pointer because the object lives by its reference count: TearDown releases it and
  // nothing here deletes it.
  CFWNetwork* component = new CFWNetwork(nullptr, nullptr);
  IWNetwork* net = component;
};

TEST_F(NetworkComponentTest, EchoesThroughTcpSocketIdsFrom256) {
  EchoPeer echo;
  ASSERT_TRUE(echo.ok());
  const uint32_t id = net->CreateTcpSock(kLoopback, echo.port(), 3000, owner.notify(), 42);
  ASSERT_GE(id, 256u);

  // Sent right after the create, without waiting for the connection: the layer has to accept the
  // data already and deliver it later.
  ASSERT_EQ(net->SendTcpData(id, "hello ", 6), 0u);
  // The two ways of sending must keep their order on one socket: 6 bytes and then 5 have to come
  // back as the 11 bytes of "hello world".
  ASSERT_EQ(net->ForceSendTcpData(id, "world", 5), 0u);
  std::string data;
  std::vector<Event> others;
  ASSERT_TRUE(Collect(id, 11, &data, &others));
  EXPECT_EQ(data, "hello world");

  // Replaces the 42 given at creation. The first echo has been popped by now, so the event for "!"
  // is the one that must carry the 7.
  ASSERT_EQ(net->SetTcpSockUserData(id, 7), 0u);
  ASSERT_EQ(net->SendTcpData(id, "!", 1), 0u);
  std::vector<Event> events;
  ASSERT_TRUE(WaitUntil([&] {
    for (const Event& e : DrainTcp(id)) events.push_back(e);
    return !events.empty();
  }));
  EXPECT_EQ(events.back().data, "!");
  EXPECT_EQ(events.back().user, 7u);

  uint32_t tcp[4] = {}, udp[4] = {};
  EXPECT_EQ(net->GetStatistics(tcp, udp), 0u);
  // Three sends were made, of 6 + 5 + 1 = 12 bytes in all.
  EXPECT_EQ(tcp[0], 3u);
  EXPECT_EQ(tcp[2], 12u);
  // A null array is answered with an error code instead of being written to.
  EXPECT_EQ(net->GetStatistics(nullptr, udp), 1u);

  EXPECT_EQ(net->CloseTcpSock(id), 0u);
  EXPECT_NE(net->SendTcpData(id, "x", 1), 0u);
}

TEST_F(NetworkComponentTest, ListenIdsRouteToTheListenManager) {
  const uint16_t port = FreePort();
  const uint32_t listenId = net->AddTcpListen(kLoopback, port, listenOwner.notify());
  ASSERT_GE(listenId, 1u);
  ASSERT_LE(listenId, 63u);

  // Options of ids below 256 are the listen socket's.
  uint32_t timeout = 5000, length = sizeof timeout;
  EXPECT_EQ(net->SetTcpSockOpt(listenId, WNET_OPT_ACCEPT_TIMEOUT, &timeout, &length), 0u);
  uint32_t read = 0;
  length = sizeof read;
  EXPECT_EQ(net->GetTcpSockOpt(listenId, WNET_OPT_ACCEPT_TIMEOUT, &read, &length), 0u);
  EXPECT_EQ(read, 5000u);

  // A client through the same layer; its first data announces it on the listen id.
  const uint32_t client = net->CreateTcpSock(kLoopback, port, 3000, clientOwner.notify(), 0);
  ASSERT_GE(client, 256u);
  ASSERT_EQ(net->SendTcpData(client, "hi", 2), 0u);
  std::vector<Event> announced;
  ASSERT_TRUE(WaitUntil([&] {
    for (const Event& e : DrainTcp(listenId)) announced.push_back(e);
    return !announced.empty();
  }));
  ASSERT_EQ(announced[0].type, static_cast<uint32_t>(WNET_EVENT_TCP_ACCEPTED));
  // The event is popped from the listen id, but its sock field names the new connection. Both ends
  // of that connection live in this one layer, so the accepted end must have an id of its own,
  // different from the client's.
  EXPECT_GE(announced[0].sock, 256u);
  EXPECT_NE(announced[0].sock, client);

  // The TCP slots refuse listen ids, which stay open.
  EXPECT_EQ(net->CloseTcpSock(listenId), 3u);
  EXPECT_EQ(net->GetTcpSockOpt(listenId, WNET_OPT_ACCEPT_TIMEOUT, &read, &length), 0u);
  EXPECT_EQ(net->PopTcpMsg(0, 0), nullptr);

  EXPECT_EQ(net->RemoveTcpListen(listenId), 0u);
  EXPECT_NE(net->RemoveTcpListen(listenId), 0u);
}

TEST_F(NetworkComponentTest, UdpSlotsRouteToTheUdpManagerWithIdsFromOne) {
  // A plain system socket plays the peer, so what the layer sends and receives is checked from
  // outside it. Port 0 lets the kernel choose, and getsockname fetches the choice.
  const int peer = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in peerAddr{};
  peerAddr.sin_family = AF_INET;
  peerAddr.sin_addr.s_addr = kLoopback;
  ASSERT_EQ(bind(peer, reinterpret_cast<sockaddr*>(&peerAddr), sizeof peerAddr), 0);
  socklen_t len = sizeof peerAddr;
  getsockname(peer, reinterpret_cast<sockaddr*>(&peerAddr), &len);

  const uint16_t localPort = FreeUdpPortNow();
  const uint32_t id = net->CreateUdpSock(kLoopback, localPort, false, owner.notify(), 9);
  // The layer is new for each test, so the first UDP socket gets id 1. UDP ids have their own
  // numbering and do not start at 256 as those of TCP do.
  ASSERT_EQ(id, 1u);
  ASSERT_EQ(net->SendUdpData(id, "to peer", 7, kLoopback, ntohs(peerAddr.sin_port)), 0u);
  char buffer[64];
  sockaddr_in from{};
  // recvfrom reads this as the size of the address buffer and overwrites it with the size used,
  // which the sendto below then passes on.
  len = sizeof from;
  pollfd entry{peer, POLLIN, 0};
  // Bounds the wait to 3 seconds. Without it, a lost datagram would leave the blocking recvfrom
  // hanging.
  ASSERT_EQ(poll(&entry, 1, 3000), 1);
  const ssize_t got = recvfrom(peer, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
  EXPECT_EQ(std::string(buffer, size_t(got)), "to peer");
  // Answers to the address the datagram came from, so the reply arrives only if the layer sent
  // from the socket it also reads.
  ASSERT_EQ(sendto(peer, "back", 4, 0, reinterpret_cast<sockaddr*>(&from), len), 4);
  std::vector<Event> events;
  ASSERT_TRUE(WaitUntil([&] {
    for (const Event& e : Drain([&] { return net->PopUdpMsg(id, 0); })) events.push_back(e);
    return !events.empty();
  }));
  EXPECT_EQ(events[0].type, static_cast<uint32_t>(WNET_EVENT_UDP_RECV));
  EXPECT_EQ(events[0].data, "back");
  EXPECT_EQ(events[0].user, 9u);

  uint32_t limit = 100000, length = sizeof limit;
  EXPECT_EQ(net->SetUdpSockOpt(id, WNET_OPT_SEND_QUEUE_LIMIT, &limit, &length), 0u);
  EXPECT_EQ(net->SetUdpSockUserData(id, 5), 0u);
  EXPECT_EQ(net->SetUdpSockNotify(id, owner.notify()), 0u);
  EXPECT_EQ(net->SetUdpPacedSend(false, 1000000), 0u);
  uint32_t tcp[4] = {}, udp[4] = {};
  EXPECT_EQ(net->GetStatistics(tcp, udp), 0u);
  // One datagram went out and one came in.
  EXPECT_EQ(udp[0], 1u);
  EXPECT_EQ(udp[1], 1u);
  EXPECT_EQ(net->CloseUdpSock(id), 0u);
  // An id that was valid but is closed gives 1, while id 0, which is never handed out, gives 3.
  EXPECT_EQ(net->CloseUdpSock(id), 1u);
  EXPECT_EQ(net->SendUdpData(id, "x", 1, kLoopback, 9), 1u);
  EXPECT_EQ(net->CloseUdpSock(0), 3u);
  close(peer);

  // The event pool serves both kinds.
  WNET_EVENT* event = net->AllocUdpMsg();
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(net->FreeUdpMsg(0, event), 0u);
}

TEST_F(NetworkComponentTest, PingSlotsRouteToThePingManager) {
  uint32_t minimum = 0, maximum = 0, average = 0;
  // This call is also the ping under test. Whether an ICMP socket may be opened depends on the
  // rights of the user, so a missing manager skips the test instead of failing it.
  if (net->Ping(kLoopback, owner.notify()) == WNET_NO_MANAGER) GTEST_SKIP() << "no ICMP socket for this user";
  // The result can be read only after this notification, since the ping runs in the background.
  ASSERT_TRUE(owner.WaitFor(WNET_EVENT_PING_RESULT));
  EXPECT_EQ(net->GetPingResult(kLoopback, &minimum, &maximum, &average), 0u);
  EXPECT_LE(minimum, maximum);
  EXPECT_LT(maximum, 1000u);
  EXPECT_EQ(net->CancelPing(kLoopback, owner.notify()), 0u);
  EXPECT_EQ(net->GetPingResult(0x0200007F, &minimum, &maximum, &average), 1u);  // never pinged
}

TEST_F(NetworkComponentTest, ConfigurationAndProxyTrial) {
  WNET_CONFIG socks;
  socks.nProxyType = WNET_PROXY_SOCKS5;
  std::strcpy(socks.szProxyAddr, "127.0.0.1");
  socks.wProxyPort = 1080;
  std::strcpy(socks.szUserName, "user");
  std::strcpy(socks.szPassword, "pass");
  EXPECT_EQ(net->SetConfig(&socks), 0u);
  WNET_CONFIG read;
  ASSERT_EQ(net->GetConfig(&read), 0u);
  // Field by field: the record's trailing padding is not part of it.
  EXPECT_EQ(read.nProxyType, socks.nProxyType);
  EXPECT_STREQ(read.szProxyAddr, socks.szProxyAddr);
  EXPECT_EQ(read.wProxyPort, socks.wProxyPort);
  EXPECT_STREQ(read.szUserName, socks.szUserName);
  EXPECT_STREQ(read.szPassword, socks.szPassword);

  // Null resets only the kind.
  EXPECT_EQ(net->SetConfig(nullptr), 0u);
  ASSERT_EQ(net->GetConfig(&read), 0u);
  EXPECT_EQ(read.nProxyType, static_cast<uint32_t>(WNET_PROXY_NONE));
  EXPECT_STREQ(read.szUserName, "user");
  EXPECT_EQ(read.wProxyPort, 1080);
  EXPECT_EQ(net->GetConfig(nullptr), 5u);

  // The trial takes its own record, apart from the configuration stored with SetConfig.
  WNET_CONFIG trial;
  EXPECT_EQ(net->TestProxy(nullptr, "127.0.0.1", 80), 5u);
  EXPECT_EQ(net->TestProxy(&trial, "127.0.0.1", 80), 0u);  // no proxy: nothing to try
  trial.nProxyType = 0x4004;
  EXPECT_EQ(net->TestProxy(&trial, "127.0.0.1", 80), 1u);
  trial.nProxyType = WNET_PROXY_SOCKS5;
  std::strcpy(trial.szProxyAddr, "127.0.0.1");
  // FreePort returns a port it found unused, so the connection to the proxy fails and the target
  // on port 80 never matters.
  trial.wProxyPort = FreePort();  // nobody listens
  EXPECT_EQ(net->TestProxy(&trial, "127.0.0.1", 80), 1u);
}

TEST_F(NetworkComponentTest, LocalAddressTowardARemote) {
  uint32_t ip = 0xDEADBEEF;
  uint16_t port = 7;
  const uint32_t none = 0;
  // The outputs are filled with marker values first, so that a written 0 can be told from an
  // untouched variable. A remote address of 0 succeeds and clears both. The port variable serves
  // as output and as remote port in the same call.
  EXPECT_EQ(net->GetLocalAddress(&ip, &port, &none, &port), 0u);
  EXPECT_EQ(ip, 0u);
  EXPECT_EQ(port, 0);

  ip = 0xDEADBEEF;
  port = 7;
  const uint32_t broadcast = 0xFFFFFFFF;
  const uint16_t remotePort = 9;
  // Here the markers must survive: no local address is found, and the outputs stay as they were.
  EXPECT_EQ(net->GetLocalAddress(&ip, &port, &broadcast, &remotePort), 1u);
  EXPECT_EQ(ip, 0xDEADBEEF);
  EXPECT_EQ(port, 7);

  // The return value is 1 as in the broadcast case, so only the outputs show that an address was
  // found.
  EXPECT_EQ(net->GetLocalAddress(&ip, &port, &kLoopback, &remotePort), 1u);
  EXPECT_EQ(ip, kLoopback);
  EXPECT_NE(port, 0);
}

TEST_F(NetworkComponentTest, ReleaseStopsEveryManagerAndLeavesFixedAnswers) {
  EXPECT_TRUE(log.Contains(
      "Init network library success,tcp = 1,udp = 1,max tcp count = 100,max udp count = 100.\n"));
  component->ReleaseNetwork();
  const std::vector<std::string> lines = log.Lines();
  const std::vector<std::string> expected = {"WNET_Release::Stoped listen manager.\n",
                                             "WNET_Release::Stoped tcp manager.\n",
                                             "WNET_Release::Stoped udp manager.\n",
                                             "WNET_Release::Stoped ping manager.\n"};
  // Each search starts just behind the previous match, so the four lines must appear in this
  // order, though others may stand between them. If the listen line is at index 3, the TCP line is
  // looked for from index 4 on.
  size_t from = 0;
  for (const std::string& text : expected) {
    auto it = std::find(lines.begin() + static_cast<long>(from), lines.end(), text);
    ASSERT_NE(it, lines.end()) << text;
    from = static_cast<size_t>(it - lines.begin()) + 1;
  }

  // Calls that create something answer 0, meaning no id, calls that return an event answer null,
  // and the others give WNET_NO_MANAGER. Ids 1 and 256 are both used so that the listen route and
  // the TCP route are each covered.
  EXPECT_EQ(net->CreateTcpSock(kLoopback, 9, 0, owner.notify(), 0), 0u);
  EXPECT_EQ(net->AddTcpListen(kLoopback, FreePort(), owner.notify()), 0u);
  EXPECT_EQ(net->SendTcpData(256, "x", 1), WNET_NO_MANAGER);
  EXPECT_EQ(net->CloseTcpSock(256), WNET_NO_MANAGER);
  EXPECT_EQ(net->RemoveTcpListen(1), WNET_NO_MANAGER);
  EXPECT_EQ(net->SetTcpSockNotify(1, owner.notify()), WNET_NO_MANAGER);
  EXPECT_EQ(net->PopTcpMsg(1, 0), nullptr);
  EXPECT_EQ(net->PopTcpMsg(256, 0), nullptr);
  EXPECT_EQ(net->AllocTcpMsg(), nullptr);
  EXPECT_EQ(net->CreateUdpSock(kLoopback, 4000, false, owner.notify(), 0), 0u);
  EXPECT_EQ(net->SendUdpData(1, "x", 1, kLoopback, 9), WNET_NO_MANAGER);
  EXPECT_EQ(net->PopUdpMsg(1, 0), nullptr);
  EXPECT_EQ(net->Ping(kLoopback, owner.notify()), WNET_NO_MANAGER);
}

TEST(NetworkComponent, AnswersOnlyItsInterface) {
  CFWNetwork* component = new CFWNetwork(nullptr, nullptr);
  component->NonDelegatingAddRef();
  void* out = nullptr;
  EXPECT_EQ(component->NonDelegatingQueryInterface(IID_IWNetwork, nullptr), E_POINTER);
  ASSERT_EQ(component->NonDelegatingQueryInterface(IID_IWNetwork, &out), S_OK);
  EXPECT_EQ(out, static_cast<IWNetwork*>(component));
  // Gives back the reference the successful query added. The one taken at the top keeps the object
  // alive for the logger checks.
  component->NonDelegatingRelease();
  // The framework's logger pair is kept until the network is released.
  component->SetLogger(nullptr, 77);
  EXPECT_EQ(component->GetLogger(), 77u);
  // The network was never started here, yet the release must still clear the logger pair.
  component->ReleaseNetwork();
  EXPECT_EQ(component->GetLogger(), 0u);
  component->NonDelegatingRelease();
}

// A start whose UDP manager (maximum 0) or TCP manager cannot start fails with that
// code and leaves nothing behind: every entry gives its missing-manager answer, and a
// later start works.
TEST(NetworkComponent, InitFailingMidwayLeavesTheLayerStopped) {
  LogCapture log;
  WNET_NETWORK::SetNetLogSink(&log);
  Owner owner;
  const struct {
    bool tcp;
    uint32_t maxTcp, maxUdp;
    const char* line;
  } cases[] = {
      {true, 100, 0, "Start udp manager failed.\n"},
      {true, 0, 100, "Start tcp manager failed.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(WNET_Init(c.tcp, true, c.maxTcp, c.maxUdp, nullptr), 5u);
    EXPECT_TRUE(log.Contains(c.line));
    EXPECT_TRUE(log.Contains("WNET_Init failed.\n"));
    EXPECT_EQ(WNET_AddTcpListen(kLoopback, FreePort(), owner.notify()), 0u);
    EXPECT_EQ(WNET_CreateTcpSock(kLoopback, 9, 0, owner.notify(), 0), 0u);
    EXPECT_EQ(WNET_CreateUdpSock(kLoopback, FreeUdpPortNow(), false, owner.notify(), 0), 0u);
    EXPECT_EQ(WNET_SendUdpData(1, "x", 1, kLoopback, 9), WNET_NO_MANAGER);
    EXPECT_EQ(WNET_Ping(kLoopback, owner.notify()), WNET_NO_MANAGER);
    EXPECT_EQ(WNET_AllocTcpMsg(), nullptr);  // the global state went too
  }
  // Started again in the same process, after both failed starts. The listen id of 1 shows that
  // they left no listen socket behind.
  ASSERT_EQ(WNET_Init(true, true, 100, 100, nullptr), 0u);
  const uint32_t listenId = WNET_AddTcpListen(kLoopback, FreePort(), owner.notify());
  EXPECT_EQ(listenId, 1u);
  EXPECT_NE(WNET_CreateUdpSock(kLoopback, FreeUdpPortNow(), false, owner.notify(), 0), 0u);
  // Must come before the sink is reset and before log and owner go out of scope, as the layer
  // still uses them while it stops.
  WNET_Release();
  WNET_NETWORK::SetNetLogSink(nullptr);
}

// Started without UDP: TCP and listen sockets work, every UDP entry answers 17 (0 for
// the create), and the statistics report the missing manager.
TEST(NetworkComponent, StartWithoutUdpServesTcpOnly) {
  LogCapture log;
  WNET_NETWORK::SetNetLogSink(&log);
  Owner owner;
  ASSERT_EQ(WNET_Init(true, false, 100, 100, nullptr), 0u);
  EXPECT_TRUE(log.Contains("Init network library success,tcp = 1,udp = 0,max tcp count = 100,max udp count = 100.\n"));
  EXPECT_EQ(WNET_CreateUdpSock(kLoopback, FreeUdpPortNow(), false, owner.notify(), 0), 0u);
  EXPECT_EQ(WNET_SendUdpData(1, "x", 1, kLoopback, 9), WNET_NO_MANAGER);
  EXPECT_EQ(WNET_SetUdpPacedSend(true, 1000000), WNET_NO_MANAGER);
  EXPECT_EQ(WNET_CloseUdpSock(1), WNET_NO_MANAGER);
  EXPECT_EQ(WNET_PopUdpMsg(1, 0), nullptr);
  uint32_t tcp[4], udp[4];
  EXPECT_EQ(WNET_GetStatistics(tcp, udp), 1u);

  const uint16_t port = FreePort();
  const uint32_t listenId = WNET_AddTcpListen(kLoopback, port, owner.notify());
  ASSERT_EQ(listenId, 1u);
  const int client = ConnectClient(kLoopback, port);
  ASSERT_GE(client, 0);
  // An accepted connection is announced only once its first data arrives, so without this write
  // the wait below would time out.
  WriteAll(client, "tcp only");
  ASSERT_TRUE(owner.WaitFor(WNET_EVENT_TCP_ACCEPTED));
  const auto accepted = Drain([&] { return WNET_PopTcpMsg(listenId, 0); });
  ASSERT_EQ(accepted.size(), 1u);
  std::string data;
  // The data is read from the accepted socket's id, not the listen id, and may come in pieces
  // until all 8 bytes are there.
  ASSERT_TRUE(WaitUntil([&] {
    for (const Event& e : Drain([&] { return WNET_PopTcpMsg(accepted[0].sock, 0); })) data += e.data;
    return data.size() >= 8;
  }));
  EXPECT_EQ(data, "tcp only");
  close(client);
  // The listen socket and the accepted one are still open, so the release has to close them
  // itself.
  WNET_Release();
  WNET_NETWORK::SetNetLogSink(nullptr);
}

}  // namespace
