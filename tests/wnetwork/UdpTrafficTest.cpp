// UDP traffic against real peers: a socat echo inside a namespace of the test (100,000
// datagrams, loss only where the kernel counts it), destinations the kernel refuses
// for good, datagrams a full system buffer holds back, dante's UDP relay, a silent SOCKS5 proxy, multicast across a veth link,
// and the paced rate with the paced threads' CPU time.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

#include "gantrel/wnetwork/globalconfig.h"
#include "platform/clock.h"
#include "tests/support/TempDir.h"
#include "tests/wnetwork/ScriptedProxy.h"
#include "tests/wnetwork/UdpTestSupport.h"

using namespace WNET_NETWORK;
using nettest::kLoopback;
using nettest::Owner;
using nettest::WaitUntil;
using udptest::UdpLayer;

namespace {

constexpr uint32_t kMulticastGroup = 0x030201EF;  // 239.1.2.3

std::string DatagramFor(uint32_t seq, uint32_t size) {
  std::string data = nettest::Pattern(size, seq);
  std::memcpy(data.data(), &seq, 4);
  return data;
}

uint32_t SeqOf(const std::string& data) {
  uint32_t seq = 0;
  if (data.size() >= 4) std::memcpy(&seq, data.data(), 4);
  return seq;
}

double ThreadCpuSeconds(pthread_t thread) {
  clockid_t clock;
  if (pthread_getcpuclockid(thread, &clock) != 0) return -1;
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

TEST(UdpTraffic, HundredThousandDatagramsThroughSocatEcho) {
  testsupport::NetNamespace ns;
  if (!ns.ok()) GTEST_SKIP() << "needs root for a network namespace";
  Owner owner;  // outlives the sockets that notify it
  UdpLayer layer(8);
  const uint16_t ourPort = 40001, echoPort = 40002;
  uint32_t id = 0;
  ASSERT_TRUE(ns.RunInside([&] { id = layer.udp().CreateSock(kLoopback, ourPort, false, owner.notify(), 0); }));
  ASSERT_NE(id, 0u);
  // Each datagram from us is written as one datagram back to our port.
  udptest::Process socat({"ip", "netns", "exec", ns.name(), "socat", "-b", "2048",
                          "UDP4-LISTEN:" + std::to_string(echoPort) + ",bind=127.0.0.1",
                          "UDP4-SENDTO:127.0.0.1:" + std::to_string(ourPort)});
  ASSERT_TRUE(socat.ok());
  ASSERT_TRUE(WaitUntil(
      [&] {
        layer.udp().SendData(id, "probe", 5, kLoopback, echoPort);
        return owner.WaitFor(WNET_EVENT_UDP_RECV, 1, 20);
      },
      5000))
      << "socat echo did not answer";
  const long errorsBefore = udptest::UdpCounter(ns, "InErrors");
  ASSERT_GE(errorsBefore, 0);

  constexpr uint32_t kCount = 100000;
  constexpr uint32_t kWindow = 256;
  std::mt19937 random(7);
  std::uniform_int_distribution<uint32_t> sizes(4, CUdpSock::kMaxDatagram);
  std::vector<uint32_t> sizeOf(kCount);
  std::vector<uint8_t> seen(kCount, 0);
  uint32_t received = 0, corrupt = 0, duplicate = 0, written = 0;
  uint32_t assumedLost = 0;  // in flight when the echo went quiet: the kernel dropped them
  auto consume = [&] {
    bool progress = false;
    for (const auto& e : layer.Drain(id)) {
      if (e.type != WNET_EVENT_UDP_RECV || e.data == "probe") continue;
      const uint32_t seq = SeqOf(e.data);
      if (seq >= written || e.data.size() != sizeOf[seq] || e.data != DatagramFor(seq, sizeOf[seq])) {
        ++corrupt;
        continue;
      }
      if (seen[seq]++) ++duplicate;
      ++received;
      progress = true;
    }
    return progress;
  };
  const auto start = std::chrono::steady_clock::now();
  while (written < kCount && std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
    if (written - received - assumedLost >= kWindow) {
      if (!WaitUntil(consume, 30)) assumedLost = written - received;
      continue;
    }
    sizeOf[written] = sizes(random);
    const std::string data = DatagramFor(written, sizeOf[written]);
    const uint32_t code = layer.udp().SendData(id, data.data(), uint32_t(data.size()), kLoopback, echoPort);
    if (code == WNET_SEND_PENDING) {
      consume();
      continue;
    }
    ASSERT_EQ(code, 0u);
    ++written;
  }
  ASSERT_EQ(written, kCount);
  long dropped = 0;
  WaitUntil(
      [&] {
        consume();
        dropped = udptest::UdpCounter(ns, "InErrors") - errorsBefore;
        return long(received) + dropped >= long(kCount);
      },
      3000);
  EXPECT_EQ(corrupt, 0u);
  EXPECT_EQ(duplicate, 0u);
  EXPECT_EQ(long(received) + dropped, long(kCount)) << "received " << received << ", kernel dropped " << dropped;
  EXPECT_GT(received, kCount * 9 / 10);
  EXPECT_EQ(layer.udp().PeekSock(id)->GetDroppedCount(), 0u);
}

// Routes inside the namespace that make the kernel refuse datagrams at once.
// The three ways a socket's queue is drained.
struct DrainMode {
  const char* name;
  bool async;
  bool paced;
};
constexpr DrainMode kDrainModes[] = {
    {"caller's thread", false, false}, {"send thread", true, false}, {"paced thread", false, true}};

// A socket of the layer and a plain peer socket, both bound inside the namespace; id 0 or
// peer -1 when one could not be made.
struct SocketPair {
  uint32_t id = 0;
  int peer = -1;
  uint16_t peerPort = 0;
};
SocketPair PairInside(testsupport::NetNamespace& ns, UdpLayer& layer, bool async, Owner& owner) {
  SocketPair pair;
  if (!ns.RunInside([&] {
        pair.id = layer.udp().CreateSock(kLoopback, udptest::FreeUdpPort(), async, owner.notify(), 0);
        pair.peer = udptest::BindUdp(kLoopback, 0, &pair.peerPort);
      }))
    pair.id = 0;
  return pair;
}

// A layer of eight sockets, one of them paired inside the namespace with a plain peer
// socket and drained as `mode` says; the peer is closed with it.
struct PairedLayer {
  PairedLayer(testsupport::NetNamespace& ns, const DrainMode& mode) {
    if (mode.paced) layer.udp().SetPacedSend(true, 200'000'000);
    pair = PairInside(ns, layer, mode.async, owner);
  }
  ~PairedLayer() {
    if (pair.peer >= 0) close(pair.peer);
  }
  bool ok() const { return pair.id != 0 && pair.peer >= 0; }

  Owner owner;  // outlives the sockets that notify it
  UdpLayer layer{8};
  SocketPair pair;
};

// The namespace's loopback shaped to 8 Mbit/s with a short burst, so that a small system
// send buffer fills and the system refuses datagrams for a while.
bool ShapeLoopback(testsupport::NetNamespace& ns) {
  return std::system(("ip netns exec " + ns.name() + " tc qdisc add dev lo root tbf rate 8mbit burst 4kb limit 4mb")
                         .c_str()) == 0;
}

// On a shaped loopback: the peer's receive buffer and the socket's queue limit of `room`
// bytes, the socket's system send buffer small, so the system refuses for a while.
bool RefuseForAWhile(UdpLayer& layer, const SocketPair& pair, int32_t room) {
  if (setsockopt(pair.peer, SOL_SOCKET, SO_RCVBUFFORCE, &room, sizeof room) != 0) return false;
  int32_t limit = room, small = 8192, length = 4;
  return layer.udp().SetSockOpt(pair.id, WNET_OPT_SEND_QUEUE_LIMIT, &limit, &length) == 0 &&
         layer.udp().SetSockOpt(pair.id, WNET_OPT_SYS_SNDBUF, &small, &length) == 0;
}

struct Refusal {
  const char* route;
  uint32_t destination;
};
constexpr Refusal kRefusals[] = {
    {"unreachable 203.0.113.0/24", 0x0A7100CB},  // 203.0.113.10: EHOSTUNREACH
    {"prohibit 198.51.100.0/24", 0x0A6433C6},    // 198.51.100.10: EACCES
    {"", 0x0A0200C0},                            // 192.0.2.10, no route: ENETUNREACH
};

TEST(UdpTraffic, RefusedDestinationsAreDroppedWithoutStallingTheRest) {
  testsupport::NetNamespace ns;
  if (!ns.ok()) GTEST_SKIP() << "needs root for a network namespace";
  for (const Refusal& r : kRefusals) {
    if (*r.route) {
      ASSERT_TRUE(ns.Ip(std::string("route add ") + r.route));
    }
  }
  for (const DrainMode& mode : kDrainModes) {
    SCOPED_TRACE(mode.name);
    PairedLayer paired(ns, mode);
    ASSERT_TRUE(paired.ok());
    UdpLayer& layer = paired.layer;
    const SocketPair& pair = paired.pair;
    const uint32_t id = pair.id;
    const int peer = pair.peer;
    const uint16_t peerPort = pair.peerPort;
    constexpr int kGood = 60;
    for (int i = 0; i < kGood; ++i) {
      const std::string good = "good " + std::to_string(i);
      const uint32_t bad = kRefusals[i % 3].destination;
      ASSERT_EQ(layer.udp().SendData(id, "refused", 7, bad, 5000), 0u);
      ASSERT_EQ(layer.udp().SendData(id, good.data(), uint32_t(good.size()), kLoopback, peerPort), 0u);
    }
    int arrived = 0;
    std::string data;
    while (arrived < kGood && udptest::RecvDatagram(peer, &data, 2000)) {
      EXPECT_EQ(data, "good " + std::to_string(arrived));
      ++arrived;
    }
    EXPECT_EQ(arrived, kGood);
    CEventUdpSock* sock = layer.udp().PeekSock(id);
    EXPECT_TRUE(WaitUntil([&] { return sock->GetDroppedCount() == uint32_t(kGood); }));
    EXPECT_EQ(sock->GetQueuedBytes(), 0u);
    EXPECT_TRUE(layer.log().Contains("Udp sock send failed 1 times,sock = 1,error = "));
  }
}

// A shaped loopback (tbf) and a small system send buffer: the system takes a few
// datagrams of each batch and refuses the rest for a while. Every datagram still
// reaches the peer once, whole and in the order it was queued, whichever thread drains.
TEST(UdpTraffic, DatagramsTheSystemRefusesForAWhileLeaveLaterWholeAndInOrder) {
  testsupport::NetNamespace ns;
  if (!ns.ok()) GTEST_SKIP() << "needs root for a network namespace";
  ASSERT_TRUE(ShapeLoopback(ns));
  for (const DrainMode& mode : kDrainModes) {
    SCOPED_TRACE(mode.name);
    PairedLayer paired(ns, mode);
    ASSERT_TRUE(paired.ok());
    UdpLayer& layer = paired.layer;
    const SocketPair& pair = paired.pair;
    const uint32_t id = pair.id;
    const int peer = pair.peer;
    const uint16_t peerPort = pair.peerPort;
    ASSERT_TRUE(RefuseForAWhile(layer, pair, 4 << 20));
    const long refusedBefore = udptest::UdpCounter(ns, "SndbufErrors");
    ASSERT_GE(refusedBefore, 0);

    constexpr uint32_t kCount = 300;
    std::mt19937 random(11);
    std::uniform_int_distribution<uint32_t> sizes(4, CUdpSock::kMaxDatagram);
    std::vector<std::string> sent;
    for (uint32_t i = 0; i < kCount; ++i) {
      sent.push_back(DatagramFor(i, sizes(random)));
      ASSERT_EQ(layer.udp().SendData(id, sent.back().data(), uint32_t(sent.back().size()), kLoopback, peerPort), 0u);
    }
    std::vector<std::string> received;
    std::string data;
    while (received.size() < kCount && udptest::RecvDatagram(peer, &data, 3000)) received.push_back(data);
    EXPECT_EQ(received.size(), sent.size());
    for (size_t i = 0; i < std::min(received.size(), sent.size()); ++i) {
      ASSERT_TRUE(received[i] == sent[i]) << "datagram " << i << " arrived as seq " << SeqOf(received[i]) << ", "
                                          << received[i].size() << " bytes";
    }
    EXPECT_FALSE(udptest::RecvDatagram(peer, &data, 50)) << "one more than was sent";
    EXPECT_GT(udptest::UdpCounter(ns, "SndbufErrors"), refusedBefore) << "the system never refused a datagram";
    CEventUdpSock* sock = layer.udp().PeekSock(id);
    EXPECT_EQ(sock->GetDroppedCount(), 0u);
    EXPECT_TRUE(WaitUntil([&] { return sock->GetQueuedBytes() == 0; }));
  }
}

// Several threads send on one socket drained where it is written, while the system
// refuses for a while: each sender's datagrams still arrive in the order it sent them
// (one drain at a time; a second one would send what lies behind a batch put back).
TEST(UdpTraffic, SendersSharingASocketTheSystemRefusesKeepTheirOrder) {
  testsupport::NetNamespace ns;
  if (!ns.ok()) GTEST_SKIP() << "needs root for a network namespace";
  ASSERT_TRUE(ShapeLoopback(ns));
  PairedLayer paired(ns, kDrainModes[0]);
  ASSERT_TRUE(paired.ok());
  UdpLayer& layer = paired.layer;
  const SocketPair& pair = paired.pair;
  ASSERT_TRUE(RefuseForAWhile(layer, pair, 8 << 20));
  constexpr uint32_t kSenders = 4, kEach = 400;
  std::vector<std::thread> senders;
  std::atomic<int> refusedSends{0};
  for (uint32_t t = 0; t < kSenders; ++t) {
    senders.emplace_back([&, t] {
      for (uint32_t n = 0; n < kEach; ++n) {
        const std::string datagram = DatagramFor(t << 16 | n, 200 + (n * 131) % 1200);
        if (layer.udp().SendData(pair.id, datagram.data(), uint32_t(datagram.size()), kLoopback, pair.peerPort) != 0)
          ++refusedSends;
      }
    });
  }
  for (std::thread& sender : senders) sender.join();
  EXPECT_EQ(refusedSends.load(), 0);
  uint32_t next[kSenders] = {};
  uint32_t arrived = 0;
  std::string data;
  while (arrived < kSenders * kEach && udptest::RecvDatagram(pair.peer, &data, 3000)) {
    const uint32_t seq = SeqOf(data), sender = seq >> 16, n = seq & 0xFFFF;
    ASSERT_LT(sender, kSenders);
    ASSERT_EQ(n, next[sender]) << "sender " << sender << " datagram " << next[sender] << " arrived as " << n;
    ++next[sender];
    ++arrived;
  }
  EXPECT_EQ(arrived, kSenders * kEach);
}

// The direct send past the queue on the same shaped loopback: what it reports as sent
// arrives, and a datagram the system refused is reported as not sent.
TEST(UdpTraffic, ADirectSendTheSystemRefusesIsNotReportedAsSent) {
  testsupport::NetNamespace ns;
  if (!ns.ok()) GTEST_SKIP() << "needs root for a network namespace";
  ASSERT_TRUE(ShapeLoopback(ns));
  PairedLayer paired(ns, kDrainModes[0]);
  ASSERT_TRUE(paired.ok());
  UdpLayer& layer = paired.layer;
  const SocketPair& pair = paired.pair;
  const uint32_t id = pair.id;
  const int peer = pair.peer;
  const uint16_t peerPort = pair.peerPort;
  ASSERT_TRUE(RefuseForAWhile(layer, pair, 4 << 20));
  CEventUdpSock* sock = layer.udp().PeekSock(id);
  int sentCount = 0, refused = 0;
  for (uint32_t i = 0; i < 300; ++i) {
    const std::string datagram = DatagramFor(i, CUdpSock::kMaxDatagram);
    const int32_t result = sock->SendTo(reinterpret_cast<const uint8_t*>(datagram.data()), uint32_t(datagram.size()),
                                        kLoopback, peerPort);
    if (result == 0) ++sentCount;
    if (result == int32_t(WNET_SEND_PENDING)) ++refused;
    ASSERT_TRUE(result == 0 || result == int32_t(WNET_SEND_PENDING)) << result;
  }
  int arrived = 0;
  std::string data;
  while (udptest::RecvDatagram(peer, &data, 1000)) ++arrived;
  EXPECT_GT(refused, 0) << "the system never refused a datagram";
  EXPECT_EQ(arrived, sentCount);
}

TEST(UdpTraffic, DatagramsThroughDanteUdpRelay) {
  if (geteuid() != 0) GTEST_SKIP() << "dante needs root";
  testsupport::TempDir dir;
  const uint16_t proxyPort = nettest::FreePort();
  const std::string config = dir / "danted.conf";
  testsupport::WriteFile(config,
                         "logoutput: " + (dir / "danted.log") + "\n"
                         "internal: 127.0.0.1 port = " + std::to_string(proxyPort) + "\n"
                         "external: 127.0.0.1\n"
                         "clientmethod: none\nsocksmethod: none\n"
                         "user.privileged: root\nuser.unprivileged: nobody\n"
                         "client pass {\n  from: 127.0.0.0/8 to: 0.0.0.0/0\n}\n"
                         "socks pass {\n  from: 127.0.0.0/8 to: 0.0.0.0/0\n  command: udpassociate udpreply\n"
                         "  protocol: tcp udp\n}\n");
  udptest::Process dante({"danted", "-f", config, "-p", dir / "danted.pid"});
  ASSERT_TRUE(nettest::WaitListening(proxyPort)) << testsupport::ReadFile(dir / "danted.log");
  const uint16_t echoPort = udptest::FreeUdpPort();
  udptest::Process echo({"socat", "-T1", "UDP4-RECVFROM:" + std::to_string(echoPort) + ",bind=127.0.0.1,fork", "PIPE"});

  Owner owner;  // outlives the sockets that notify it
  UdpLayer layer(8);
  WNET_CONFIG proxy;
  proxy.nProxyType = WNET_PROXY_SOCKS5;
  std::strcpy(proxy.szProxyAddr, "127.0.0.1");
  proxy.wProxyPort = proxyPort;
  CGlobalConfig::SetConfig(proxy);
  const uint32_t id = layer.udp().CreateSock(kLoopback, udptest::FreeUdpPort(), false, owner.notify(), 0);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(layer.udp().PeekSock(id)->IsRelayed());

  // The header takes 10 of the 1,440 bytes.
  const std::string tooLong(1431, 'x');
  EXPECT_EQ(layer.udp().SendData(id, tooLong.data(), 1431, kLoopback, echoPort), 5u);
  std::vector<std::string> sent;
  for (uint32_t size : {1u, 10u, 300u, 1000u, 1430u}) sent.push_back(nettest::Pattern(size, size));
  std::vector<udptest::Event> back;
  for (const std::string& data : sent) {
    ASSERT_EQ(layer.udp().SendData(id, data.data(), uint32_t(data.size()), kLoopback, echoPort), 0u);
    // One at a time: each echo is a process of its own.
    ASSERT_TRUE(WaitUntil([&] {
      for (auto& e : layer.Drain(id)) back.push_back(e);
      return back.size() >= size_t(&data - &sent[0] + 1);
    }))
        << "no echo of " << data.size() << " bytes";
  }
  ASSERT_EQ(back.size(), sent.size());
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(back[i].data, sent[i]) << i;
    // The sender behind the relay, from the relay header.
    EXPECT_EQ(back[i].remoteIP, kLoopback);
    EXPECT_EQ(back[i].remotePort, echoPort);
  }
}

TEST(UdpTraffic, SilentSocksProxyEndsTheAssociationAfterItsTimeOut) {
  std::atomic<bool> greeted{false};
  proxytest::ScriptedProxy proxy([&](proxytest::Peer& peer, int) {
    if (peer.Read(4, 3000).size() == 4) greeted = true;
    peer.ReadToEnd(5000);  // and never answer
  });
  Owner owner;  // outlives the sockets that notify it
  UdpLayer layer(8);
  WNET_CONFIG config;
  config.nProxyType = WNET_PROXY_SOCKS5;
  std::strcpy(config.szProxyAddr, "127.0.0.1");
  config.wProxyPort = proxy.port();
  CGlobalConfig::SetConfig(config);
  platform::AdvanceClockForTest(0);  // waits now notice a moved clock
  std::atomic<uint32_t> id{0};
  std::atomic<bool> done{false};
  std::thread create([&] {
    id = layer.udp().CreateSock(kLoopback, udptest::FreeUdpPort(), false, owner.notify(), 0);
    done = true;
  });
  ASSERT_TRUE(WaitUntil([&] { return greeted.load(); }));
  const auto start = std::chrono::steady_clock::now();
  while (!done && std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
    platform::AdvanceClockForTest(1'000'000);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  create.join();
  // Without an association the socket works unrelayed.
  ASSERT_NE(id.load(), 0u);
  EXPECT_FALSE(layer.udp().PeekSock(id)->IsRelayed());
}

TEST(UdpTraffic, MulticastAcrossAVethLink) {
  udptest::VethPair net;
  if (!net.ok()) GTEST_SKIP() << "needs root for namespaces and a veth link";
  UdpLayer layer(8);
  Owner receiverOwner, senderOwner;
  const uint16_t groupPort = 41000;
  uint32_t receiver = 0, sender = 0;
  ASSERT_TRUE(net.b().RunInside([&] { receiver = layer.udp().CreateSock(0, groupPort, false, receiverOwner.notify(), 0); }));
  ASSERT_TRUE(net.a().RunInside(
      [&] { sender = layer.udp().CreateSock(udptest::VethPair::kAddressA, 41001, false, senderOwner.notify(), 0); }));
  ASSERT_NE(receiver, 0u);
  ASSERT_NE(sender, 0u);
  int32_t ttl = 1, length = 4;
  ASSERT_EQ(layer.udp().SetSockOpt(sender, WNET_OPT_MULTICAST_TTL, &ttl, &length), 0u);

  ASSERT_EQ(layer.udp().JoinGroup(receiver, kMulticastGroup), 0u);
  EXPECT_EQ(layer.udp().JoinGroup(receiver, kMulticastGroup), 9u);  // already a member
  EXPECT_EQ(layer.udp().JoinGroup(receiver, kLoopback), 9u);        // not a group
  std::vector<udptest::Event> got;
  for (int i = 0; i < 100 && got.empty(); ++i) {
    layer.udp().SendData(sender, "to the group", 12, kMulticastGroup, groupPort);
    WaitUntil([&] {
      for (auto& e : layer.Drain(receiver)) got.push_back(e);
      return !got.empty();
    }, 20);
  }
  ASSERT_FALSE(got.empty()) << "nothing reached the group";
  EXPECT_EQ(got[0].data, "to the group");
  EXPECT_EQ(got[0].remoteIP, udptest::VethPair::kAddressA);
  EXPECT_EQ(got[0].remotePort, 41001);

  ASSERT_EQ(layer.udp().LeaveGroup(receiver, kMulticastGroup), 0u);
  WaitUntil([] { return false; }, 50);
  layer.Drain(receiver);
  for (int i = 0; i < 5; ++i) layer.udp().SendData(sender, "after leaving", 13, kMulticastGroup, groupPort);
  EXPECT_FALSE(WaitUntil([&] { return !layer.Drain(receiver).empty(); }, 300));
  EXPECT_EQ(layer.udp().LeaveGroup(receiver, kMulticastGroup), 9u);
}

TEST(UdpTraffic, PacedRateHoldsAndIdlePacedThreadsSleep) {
  Owner owner;  // outlives the sockets that notify it
  UdpLayer layer(8);
  constexpr uint32_t kBitrate = 4'000'000;  // 500,000 bytes a second
  constexpr uint32_t kSize = 1000;
  constexpr uint32_t kCount = 1000;  // two seconds at the rate
  layer.udp().SetPacedSend(true, kBitrate);
  const uint32_t id = layer.udp().CreateSock(kLoopback, udptest::FreeUdpPort(), false, owner.notify(), 0);
  ASSERT_NE(id, 0u);
  uint16_t port = 0;
  const int peer = udptest::BindUdp(kLoopback, 0, &port);
  int32_t limit = 4 << 20, length = 4;
  ASSERT_EQ(layer.udp().SetSockOpt(id, WNET_OPT_SEND_QUEUE_LIMIT, &limit, &length), 0u);

  std::vector<std::chrono::steady_clock::time_point> arrivals;
  std::thread receive([&] {
    std::string data;
    while (arrivals.size() < kCount && udptest::RecvDatagram(peer, &data, 1000)) {
      arrivals.push_back(std::chrono::steady_clock::now());
    }
  });
  CEpolSendThread* paced = layer.udp().GetPacedThread(0);
  ASSERT_TRUE(paced->IsRunning());
  const double cpuStart = ThreadCpuSeconds(paced->GetThreadHandle());
  const std::string datagram(kSize, 'r');
  for (uint32_t i = 0; i < kCount; ++i) ASSERT_EQ(layer.udp().SendData(id, datagram.data(), kSize, kLoopback, port), 0u);
  receive.join();
  ASSERT_EQ(arrivals.size(), kCount);
  const double seconds = std::chrono::duration<double>(arrivals.back() - arrivals.front()).count();
  const double rate = double(kCount - 1) * kSize * 8 / seconds;
  EXPECT_NEAR(rate, double(kBitrate), kBitrate * 0.05) << "over " << seconds << " s";
  const double cpuBusy = ThreadCpuSeconds(paced->GetThreadHandle()) - cpuStart;
  EXPECT_LT(cpuBusy, seconds * 0.25) << "a paced thread must not spin while it waits for its budget";

  // Nothing queued: the thread sleeps until a datagram is.
  const double idleStart = ThreadCpuSeconds(paced->GetThreadHandle());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_LT(ThreadCpuSeconds(paced->GetThreadHandle()) - idleStart, 0.003);
  EXPECT_TRUE(paced->IsRunning());
  close(peer);
}

}  // namespace
