// The UDP manager and sockets on loopback: ids, codes, options, the send queue limit,
// events and their counters, pacing assignment and the order of Stop.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

#include "gantrel/wnetwork/globalconfig.h"
#include "gantrel/wnetwork/udpsock.h"
#include "platform/clock.h"
#include "tests/wnetwork/UdpTestSupport.h"

using namespace WNET_NETWORK;
using nettest::kLoopback;
using nettest::Owner;
using nettest::WaitUntil;
using udptest::UdpLayer;

namespace {

uint32_t Create(UdpLayer& layer, const Owner& owner, bool async = false, uint64_t user = 0) {
  return layer.udp().CreateSock(kLoopback, udptest::FreeUdpPort(), async, owner.notify(), user);
}

TEST(UdpManager, IdsGoRoundAndComeBackOnlyAfterTheCursorWrapped) {
  Owner owner;  // outlives the sockets that notify it
  UdpLayer layer(4);
  EXPECT_EQ(Create(layer, owner), 1u);
  EXPECT_EQ(Create(layer, owner), 2u);
  EXPECT_EQ(layer.udp().CloseSock(1), 0u);
  EXPECT_EQ(Create(layer, owner), 3u);
  EXPECT_EQ(Create(layer, owner), 4u);
  EXPECT_EQ(Create(layer, owner), 1u);  // wrapped
  // All four in use: the failure line, then the closing line with id 0.
  EXPECT_EQ(Create(layer, owner), 0u);
  EXPECT_TRUE(layer.log().Contains("Created udp sock failed, bindip = 16777343, bindport = "));
  EXPECT_TRUE(layer.log().Contains("Created udp sock 0, bindip = 16777343"));
  EXPECT_EQ(layer.udp().CloseSock(3), 0u);
  EXPECT_EQ(Create(layer, owner), 3u);
}

TEST(UdpManager, WorkThreadsServeSixtyThreeSocketsEach) {
  for (auto [max, threads] : {std::pair{63u, 1u}, std::pair{64u, 2u}, std::pair{127u, 3u}}) {
    UdpLayer layer(max);
    EXPECT_EQ(layer.udp().GetWorkThreadCount(), threads) << max;
  }
}

TEST(UdpManager, CodesForUnknownIdsAndAfterStop) {
  Owner owner;  // outlives the sockets that notify it
  UdpLayer layer(8);
  const uint32_t id = Create(layer, owner);
  ASSERT_EQ(id, 1u);
  auto& udp = layer.udp();
  int32_t value = 4, length = 4;
  const char data[] = "x";
  for (auto [bad, code] : {std::pair{0u, 3u}, std::pair{9u, 3u}, std::pair{5u, 1u}}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(udp.CloseSock(bad), code);
    EXPECT_EQ(udp.SendData(bad, data, 1, kLoopback, 9), code);
    EXPECT_EQ(udp.SetSockOpt(bad, WNET_OPT_SEND_QUEUE_LIMIT, &value, &length), code);
    EXPECT_EQ(udp.JoinGroup(bad, 0x030201EF), code);
    EXPECT_EQ(udp.PopupMsg(bad, 0), nullptr);
  }
  uint32_t counts[4];
  ASSERT_EQ(udp.GetStatistics(&counts[0], &counts[1], &counts[2], &counts[3]), 0u);
  EXPECT_EQ(counts[0], 3u);  // sends to unknown ids are counted all the same
  EXPECT_EQ(counts[2], 3u);
  EXPECT_EQ(udp.GetStatistics(nullptr, &counts[1], &counts[2], &counts[3]), 1u);

  udp.Stop();
  EXPECT_EQ(Create(layer, owner), 0u);
  EXPECT_TRUE(layer.log().Contains("Created udp sock failed,udp manager uninitialized.\n"));
  EXPECT_EQ(udp.CloseSock(id), 1u);
  EXPECT_EQ(udp.SendData(id, data, 1, kLoopback, 9), 1u);
  EXPECT_EQ(udp.PopupMsg(id, 0), nullptr);
  EXPECT_EQ(udp.GetStatistics(&counts[0], &counts[1], &counts[2], &counts[3]), 0u);
  EXPECT_EQ(counts[0], 4u);
  for (const char* line : {"CUdpManagerImp::Stop,freed sock.\n", "CUdpManagerImp::Stop,internalstoped.\n",
                           "CUdpManagerImp::Stop,cleared udp pack allocator.\n"})
    EXPECT_TRUE(layer.log().Contains(line)) << line;
}

TEST(UdpManager, CreateRefusesBadArgumentsAndProxiesWithoutUdp) {
  Owner owner;  // outlives the sockets that notify it
  UdpLayer layer(8);
  EXPECT_EQ(layer.udp().CreateSock(kLoopback, 0, false, owner.notify(), 0), 0u);
  EXPECT_EQ(layer.udp().CreateSock(kLoopback, udptest::FreeUdpPort(), false, nullptr, 0), 0u);
  for (uint32_t type : {WNET_PROXY_HTTP, WNET_PROXY_SOCKS4}) {
    WNET_CONFIG config;
    config.nProxyType = type;
    CGlobalConfig::SetConfig(config);
    EXPECT_EQ(Create(layer, owner), 0u) << type;
  }
  EXPECT_FALSE(layer.log().Contains("Create udp sock success"));
  EXPECT_EQ(layer.udp().GetOpenCount(), 0u);
}

TEST(UdpManager, DatagramsBecomeEventsWithSenderUserValueAndCounts) {
  Owner owner;  // outlives the sockets that notify it
  UdpLayer layer(8);
  const uint16_t port = udptest::FreeUdpPort();
  const uint32_t id = layer.udp().CreateSock(kLoopback, port, false, owner.notify(), 11);
  ASSERT_NE(id, 0u);
  uint16_t peerPort = 0;
  const int peer = udptest::BindUdp(kLoopback, 0, &peerPort);
  ASSERT_TRUE(udptest::SendDatagram(peer, "first", kLoopback, port));
  ASSERT_TRUE(udptest::SendDatagram(peer, "second", kLoopback, port));
  ASSERT_TRUE(owner.WaitFor(WNET_EVENT_UDP_RECV));
  ASSERT_EQ(layer.udp().SetSockUserData(id, 22), 0u);
  std::vector<udptest::Event> events;
  ASSERT_TRUE(WaitUntil([&] {
    for (auto& e : layer.Drain(id)) events.push_back(e);
    return events.size() >= 2;
  }));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].data, "first");
  EXPECT_EQ(events[1].data, "second");
  EXPECT_EQ(events[0].remoteIP, kLoopback);
  EXPECT_EQ(events[0].remotePort, peerPort);
  EXPECT_EQ(events[0].user, 22u);  // stamped at the pop
  uint32_t counts[4];
  layer.udp().GetStatistics(&counts[0], &counts[1], &counts[2], &counts[3]);
  EXPECT_EQ(counts[1], 2u);
  EXPECT_EQ(counts[3], 11u);

  // And back the other way.
  ASSERT_EQ(layer.udp().SendData(id, "reply", 5, kLoopback, peerPort), 0u);
  std::string got;
  ASSERT_TRUE(udptest::RecvDatagram(peer, &got, 2000));
  EXPECT_EQ(got, "reply");
  close(peer);
}

TEST(UdpManager, SendChecksLengthsAndArguments) {
  Owner owner;  // outlives the sockets that notify it
  UdpLayer layer(8);
  const uint32_t id = Create(layer, owner);
  uint16_t port = 0;
  const int peer = udptest::BindUdp(kLoopback, 0, &port);
  const std::string big(1441, 'b');
  struct Case {
    const char* data;
    uint32_t length;
    uint32_t ip;
    uint16_t port;
    uint32_t code;
  } cases[] = {
      {big.data(), 1440, kLoopback, port, 0}, {big.data(), 1441, kLoopback, port, 5},
      {big.data(), 0, kLoopback, port, 5},    {nullptr, 10, kLoopback, port, 5},
      {big.data(), 10, 0, port, 5},           {big.data(), 10, kLoopback, 0, 5},
  };
  for (const Case& c : cases) EXPECT_EQ(layer.udp().SendData(id, c.data, c.length, c.ip, c.port), c.code) << c.length;
  std::string got;
  ASSERT_TRUE(udptest::RecvDatagram(peer, &got, 2000));
  EXPECT_EQ(got.size(), 1440u);
  close(peer);
}

TEST(UdpManager, Options) {
  Owner owner;  // outlives the sockets that notify it
  UdpLayer layer(8);
  const uint32_t id = Create(layer, owner);
  auto& udp = layer.udp();
  int32_t value = 10000, length = 8;
  EXPECT_EQ(udp.SetSockOpt(id, WNET_OPT_SEND_QUEUE_LIMIT, &value, &length), 0u);
  EXPECT_EQ(length, 4);
  value = 0;
  EXPECT_EQ(udp.GetSockOpt(id, WNET_OPT_SEND_QUEUE_LIMIT, &value, &length), 0u);
  EXPECT_EQ(value, 10000);
  length = 2;
  EXPECT_EQ(udp.SetSockOpt(id, WNET_OPT_SEND_QUEUE_LIMIT, &value, &length), 1u);
  EXPECT_EQ(length, 4);
  EXPECT_EQ(udp.SetSockOpt(id, WNET_OPT_SEND_QUEUE_LIMIT, nullptr, &length), 1u);
  EXPECT_EQ(udp.SetSockOpt(id, WNET_OPT_SEND_QUEUE_LIMIT, &value, nullptr), 1u);

  EXPECT_EQ(udp.GetSockOpt(id, WNET_OPT_RECV_BUFSIZE, &value, &length), 7u);
  EXPECT_EQ(layer.log().Count("not support recv bufsize."), 1);
  EXPECT_EQ(udp.SetSockOpt(id, 0x2006, &value, &length), 7u);
  EXPECT_EQ(udp.SetSockOpt(id, 0x2002, &value, &length), 7u);
  EXPECT_EQ(layer.log().Count("not support recv bufsize."), 1);

  for (auto [option, set] : {std::pair{WNET_OPT_MULTICAST_TTL, 5}, std::pair{WNET_OPT_MULTICAST_LOOP, 1},
                             std::pair{WNET_OPT_BROADCAST, 1}}) {
    SCOPED_TRACE(option);
    int32_t v = set, len = 4;
    EXPECT_EQ(udp.SetSockOpt(id, int32_t(option), &v, &len), 0u);
    v = -1;
    EXPECT_EQ(udp.GetSockOpt(id, int32_t(option), &v, &len), 0u);
    EXPECT_EQ(v, set);
  }
  value = 300000;
  length = 4;
  EXPECT_EQ(udp.SetSockOpt(id, WNET_OPT_SYS_RCVBUF, &value, &length), 0u);
  EXPECT_EQ(udp.GetSockOpt(id, WNET_OPT_SYS_RCVBUF, &value, &length), 0u);
  EXPECT_EQ(value, 600000);  // the kernel doubles what it is given
}

TEST(UdpManager, QueueLimitRefusesOnceExceededAndCloseDropsTheQueue) {
  Owner owner;  // outlives the sockets that notify it
  UdpLayer layer(8);
  // A crawling budget keeps everything after the first datagram queued.
  layer.udp().SetPacedSend(true, 8);
  const uint32_t id = Create(layer, owner);
  uint16_t port = 0;
  const int peer = udptest::BindUdp(kLoopback, 0, &port);
  int32_t limit = 3000, length = 4;
  ASSERT_EQ(layer.udp().SetSockOpt(id, WNET_OPT_SEND_QUEUE_LIMIT, &limit, &length), 0u);
  const std::string datagram(1000, 'q');
  auto send = [&] { return layer.udp().SendData(id, datagram.data(), 1000, kLoopback, port); };
  ASSERT_EQ(send(), 0u);  // the first of the window goes
  std::string got;
  ASSERT_TRUE(udptest::RecvDatagram(peer, &got, 2000));
  CEventUdpSock* sock = layer.udp().PeekSock(id);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(send(), 0u);
  EXPECT_EQ(sock->GetQueuedBytes(), 3000u);
  EXPECT_EQ(send(), 0u);  // at the limit, not above it
  EXPECT_EQ(send(), 8u);
  EXPECT_EQ(send(), 8u);
  EXPECT_EQ(layer.log().Count("Udp sock send buffer full full"), 1);  // once a minute
  EXPECT_EQ(layer.udp().CloseSock(id), 0u);
  EXPECT_EQ(sock->GetQueuedBytes(), 0u);
  EXPECT_EQ(sock->SendData(reinterpret_cast<const uint8_t*>("x"), 1, kLoopback, port), 4u);
  close(peer);
}

TEST(UdpManager, PacingIsFixedWhenTheSocketIsMadeAndStopEndsThePacedThreads) {
  Owner owner;  // outlives the sockets that notify it
  UdpLayer layer(8);
  const uint32_t before = Create(layer, owner);
  layer.udp().SetPacedSend(true, 2'000'000);
  const uint32_t third = Create(layer, owner, true);
  const uint32_t fourth = Create(layer, owner);
  layer.udp().SetPacedSend(false, 2'000'000);
  const uint32_t after = Create(layer, owner);
  ASSERT_EQ(third, 2u);
  EXPECT_FALSE(layer.udp().PeekSock(before)->IsPaced());
  EXPECT_TRUE(layer.udp().PeekSock(third)->IsPaced());
  EXPECT_TRUE(layer.udp().PeekSock(fourth)->IsPaced());
  EXPECT_FALSE(layer.udp().PeekSock(after)->IsPaced());
  // Ids 2 and 3 go to paced threads 1 and 0.
  EXPECT_EQ(layer.udp().GetPacedThread(1)->GetSockCount(), 1u);
  EXPECT_EQ(layer.udp().GetPacedThread(0)->GetSockCount(), 1u);
  EXPECT_TRUE(layer.udp().GetPacedThread(0)->IsRunning());

  // Closed after pacing was switched off: still taken off its paced thread, which stops.
  EXPECT_EQ(layer.udp().CloseSock(fourth), 0u);
  EXPECT_EQ(layer.udp().GetPacedThread(0)->GetSockCount(), 0u);
  EXPECT_FALSE(layer.udp().GetPacedThread(0)->IsRunning());

  // Option 0x2000 on the asynchronous paced socket: at least 400 ms at the paced rate
  // (while pacing is on).
  layer.udp().SetPacedSend(true, 2'000'000);
  int32_t value = 10000, length = 4;
  ASSERT_EQ(layer.udp().SetSockOpt(third, WNET_OPT_SEND_QUEUE_LIMIT, &value, &length), 0u);
  EXPECT_EQ(layer.udp().PeekSock(third)->GetSendLimit(), 100000u);
  EXPECT_TRUE(layer.log().Contains("set send buffer max size,app size:10000,Correction size:100000.\n"));

  // Keep the paced thread busy while the manager stops.
  std::atomic<bool> stop{false};
  std::thread sender([&] {
    const std::string datagram(1000, 'p');
    while (!stop) layer.udp().SendData(third, datagram.data(), 1000, kLoopback, 9);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  layer.udp().Stop();
  stop = true;
  sender.join();
  EXPECT_FALSE(layer.udp().GetPacedThread(0)->IsRunning());
  EXPECT_FALSE(layer.udp().GetPacedThread(1)->IsRunning());
}

TEST(UdpManager, NotifyReplacementReannouncesWaitingEvents) {
  UdpLayer layer(8);
  Owner first, second;
  const uint16_t port = udptest::FreeUdpPort();
  const uint32_t id = layer.udp().CreateSock(kLoopback, port, false, first.notify(), 0);
  const int peer = udptest::BindUdp(kLoopback);
  ASSERT_TRUE(udptest::SendDatagram(peer, "waiting", kLoopback, port));
  ASSERT_TRUE(first.WaitFor(WNET_EVENT_UDP_RECV));
  EXPECT_EQ(layer.udp().SetSockNotify(id, nullptr), 5u);
  ASSERT_EQ(layer.udp().SetSockNotify(id, second.notify()), 0u);
  EXPECT_EQ(second.Count(WNET_EVENT_UDP_RECV), 1);
  EXPECT_EQ(layer.Drain(id).size(), 1u);
  close(peer);
}

TEST(UdpRelayHeader, ParsedOnlyWhenWholeUnfragmentedAndIPv4) {
  const std::string ok("\0\0\0\x01\x7f\0\0\x01\x30\x39payload", 17);
  struct Case {
    std::string datagram;
    uint32_t header;
  } cases[] = {
      {ok, 10},
      {ok.substr(0, 10), 10},
      {ok.substr(0, 9), 0},
      {std::string("\0\0\x01\x01\x7f\0\0\x01\x30\x39x", 11), 0},  // a fragment
      {std::string("\0\0\0\x03\x7f\0\0\x01\x30\x39x", 11), 0},    // a domain name
      {std::string("\0\0\0\x04\x7f\0\0\x01\x30\x39x", 11), 0},    // IPv6
      {"", 0},
  };
  for (const Case& c : cases) {
    uint32_t ip = 0;
    uint16_t port = 0;
    EXPECT_EQ(ParseSocks5UdpHeader(reinterpret_cast<const uint8_t*>(c.datagram.data()), uint32_t(c.datagram.size()),
                                   &ip, &port),
              c.header)
        << c.datagram.size();
    if (c.header) {
      EXPECT_EQ(ip, kLoopback);
      EXPECT_EQ(port, 12345);
    }
  }
  uint8_t out[10];
  WriteSocks5UdpHeader(out, kLoopback, 12345);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 10), ok.substr(0, 10));
}

// No receive buffer can be had: the socket breaks, its closed event is queued and the
// owner told. An owner that could not be told is told again by the 30 s sweep, with
// another closed event; once told, the sweep leaves the socket alone.
TEST(UdpManager, BrokenSocketIsAnnouncedAndTheSweepRepeatsAFailedNotification) {
  platform::AdvanceClockForTest(0);  // timer waits from now on notice a moved clock
  Owner owner;  // outlives the sockets that notify it
  UdpLayer layer(8);
  owner.RefuseNext(WNET_EVENT_UDP_CLOSED, 1);
  const uint16_t port = udptest::FreeUdpPort();
  const uint32_t id = layer.udp().CreateSock(kLoopback, port, false, owner.notify(), 31);
  ASSERT_NE(id, 0u);
  const int peer = udptest::BindUdp(kLoopback);
  CGlobalConfig::FailAllocationsForTest(0, 1);
  ASSERT_TRUE(udptest::SendDatagram(peer, "breaks it", kLoopback, port));
  ASSERT_TRUE(WaitUntil([&] { return owner.Attempts(WNET_EVENT_UDP_CLOSED) == 1; }));
  EXPECT_TRUE(layer.log().Contains("Alloc 1500 bytes from memory allocator failed!"));
  EXPECT_TRUE(layer.udp().PeekSock(id)->IsClosed());
  auto events = layer.Drain(id);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, uint32_t(WNET_EVENT_UDP_CLOSED));
  EXPECT_EQ(events[0].user, 31u);

  platform::AdvanceClockForTest(int64_t(40) * 1000 * 1000);
  ASSERT_TRUE(owner.WaitFor(WNET_EVENT_UDP_CLOSED));
  events = layer.Drain(id);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, uint32_t(WNET_EVENT_UDP_CLOSED));
  platform::AdvanceClockForTest(int64_t(40) * 1000 * 1000);
  EXPECT_FALSE(WaitUntil([&] { return owner.Attempts(WNET_EVENT_UDP_CLOSED) > 2; }, 300));
  EXPECT_TRUE(layer.Drain(id).empty());
  close(peer);
}

// A socket that breaks while 8,000 events wait is closed at once; its closed event is
// queued, and its owner told, by the pop that makes room, behind every datagram.
TEST(UdpManager, CloseOfASocketWithAFullQueueIsAnnouncedOnceThereIsRoom) {
  Owner owner;  // outlives the sockets that notify it
  UdpLayer layer(8);
  const uint16_t port = udptest::FreeUdpPort();
  const uint32_t id = layer.udp().CreateSock(kLoopback, port, false, owner.notify(), 0);
  ASSERT_NE(id, 0u);
  CEventUdpSock* sock = layer.udp().PeekSock(id);
  const int peer = udptest::BindUdp(kLoopback);
  uint32_t sent = 0;
  while (sent < CUdpSock::kEventQueueCapacity) {
    // In batches the socket's system buffer holds whole.
    for (int i = 0; i < 400 && sent < CUdpSock::kEventQueueCapacity; ++i, ++sent)
      ASSERT_TRUE(udptest::SendDatagram(peer, "d" + std::to_string(sent), kLoopback, port));
    ASSERT_TRUE(WaitUntil([&] { return sock->GetEventCount() == sent; })) << sock->GetEventCount() << " of " << sent;
  }
  sock->OnClose();  // a failed read, as the work thread reports it
  EXPECT_TRUE(sock->IsClosed());
  EXPECT_FALSE(owner.WaitFor(WNET_EVENT_UDP_CLOSED, 1, 200)) << "told of a close that is not queued";

  WNET_EVENT* first = layer.udp().PopupMsg(id, 0);
  ASSERT_NE(first, nullptr);
  WNET_FreeUdpMsg(id, first);
  ASSERT_TRUE(owner.WaitFor(WNET_EVENT_UDP_CLOSED));
  const auto rest = layer.Drain(id);
  ASSERT_EQ(rest.size(), size_t(CUdpSock::kEventQueueCapacity));
  for (size_t i = 0; i + 1 < rest.size(); ++i) EXPECT_EQ(rest[i].type, uint32_t(WNET_EVENT_UDP_RECV));
  EXPECT_EQ(rest.back().type, uint32_t(WNET_EVENT_UDP_CLOSED));
  EXPECT_EQ(owner.Count(WNET_EVENT_UDP_CLOSED), 1);
  close(peer);
}

// A layer of eight sockets whose first, on loopback, is taken off its work thread: no
// readiness report reads it, so what arrives waits in the system until a pop reads it.
struct DetachedSocket {
  DetachedSocket() {
    port = udptest::FreeUdpPort();
    id = layer.udp().CreateSock(kLoopback, port, false, owner.notify(), 0);
    sock = id != 0 ? layer.udp().PeekSock(id) : nullptr;
    ok = sock != nullptr && layer.udp().GetWorkThread(0)->DetachSock(0, sock) == 1u;
  }

  Owner owner;  // outlives the sockets that notify it
  UdpLayer layer{8};
  uint16_t port = 0;
  uint32_t id = 0;
  CEventUdpSock* sock = nullptr;
  bool ok = false;
};

// Readiness reports stopped (the socket left its work thread): an owner that keeps
// popping reads the waiting datagrams itself once 5 s passed without data.
TEST(UdpManager, PopReadsItselfAfterFiveSecondsWithoutData) {
  platform::AdvanceClockForTest(0);
  DetachedSocket detached;
  UdpLayer& layer = detached.layer;
  const uint16_t port = detached.port;
  const uint32_t id = detached.id;
  ASSERT_EQ(id, 1u);
  ASSERT_TRUE(detached.ok);
  const int peer = udptest::BindUdp(kLoopback);
  ASSERT_TRUE(udptest::SendDatagram(peer, "unnoticed", kLoopback, port));
  EXPECT_EQ(layer.udp().PopupMsg(id, 0), nullptr);
  platform::AdvanceClockForTest(4'900'000);
  EXPECT_EQ(layer.udp().PopupMsg(id, 0), nullptr);
  EXPECT_EQ(detached.sock->GetEventCount(), 0u);  // not yet: data came 4.9 s ago at most
  platform::AdvanceClockForTest(200'000);
  EXPECT_EQ(layer.udp().PopupMsg(id, 0), nullptr);  // this pop reads
  const auto events = layer.Drain(id);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].data, "unnoticed");
  close(peer);
}

// Datagrams that wait in the system are read in batches: on both sides of every batch
// edge each one arrives once, whole, in order and with its own sender.
TEST(UdpManager, DatagramsReadInBatchesArriveOnceInOrderWithTheirSenders) {
  platform::AdvanceClockForTest(0);
  // Off its work thread: the datagrams wait until a pop reads them all at once.
  DetachedSocket detached;
  UdpLayer& layer = detached.layer;
  const uint16_t port = detached.port;
  const uint32_t id = detached.id;
  ASSERT_TRUE(detached.ok);
  uint16_t peerPorts[2] = {0, 0};
  const int peers[2] = {udptest::BindUdp(kLoopback, 0, &peerPorts[0]), udptest::BindUdp(kLoopback, 0, &peerPorts[1])};
  ASSERT_GE(peers[0], 0);
  ASSERT_GE(peers[1], 0);
  constexpr uint32_t kBatch = CUdpSock::kRecvBatch;
  uint32_t number = 0;
  for (const uint32_t count : {1u, kBatch - 1, kBatch, kBatch + 1, 2 * kBatch, 2 * kBatch + 1, 5 * kBatch + 3}) {
    SCOPED_TRACE(std::to_string(count) + " datagrams");
    const uint32_t first = number;
    auto senderOf = [](uint32_t n) { return n % 3 == 0 ? 1 : 0; };
    auto datagramOf = [](uint32_t n) { return std::to_string(n) + ":" + std::string(1 + (n * 37) % 1400, char('a' + n % 26)); };
    for (uint32_t i = 0; i < count; ++i, ++number)
      ASSERT_TRUE(udptest::SendDatagram(peers[senderOf(number)], datagramOf(number), kLoopback, port));
    platform::AdvanceClockForTest(5'100'000);
    EXPECT_EQ(layer.udp().PopupMsg(id, 0), nullptr);  // this pop reads
    const auto events = layer.Drain(id);
    ASSERT_EQ(events.size(), size_t(count));
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t n = first + i;
      ASSERT_EQ(events[i].type, uint32_t(WNET_EVENT_UDP_RECV)) << n;
      ASSERT_EQ(events[i].data, datagramOf(n)) << n;
      ASSERT_EQ(events[i].remotePort, peerPorts[senderOf(n)]) << n;
    }
  }
  close(peers[0]);
  close(peers[1]);
}

// A datagram longer than the receive buffer (none of ours is) is not passed on
// cut short as if whole; the datagrams around it arrive, in one read or across reads.
TEST(UdpManager, ADatagramLongerThanTheBufferIsNotPassedOnCutShort) {
  platform::AdvanceClockForTest(0);
  DetachedSocket detached;
  UdpLayer& layer = detached.layer;
  const uint16_t port = detached.port;
  const uint32_t id = detached.id;
  ASSERT_TRUE(detached.ok);
  const int peer = udptest::BindUdp(kLoopback);
  ASSERT_GE(peer, 0);
  const std::vector<std::string> sent = {"first", std::string(CUdpSock::kMaxDatagram, 'w'), std::string(4000, 'x'),
                                         "between", std::string(9000, 'y'), "last"};
  for (const std::string& datagram : sent) ASSERT_TRUE(udptest::SendDatagram(peer, datagram, kLoopback, port));
  platform::AdvanceClockForTest(5'100'000);
  EXPECT_EQ(layer.udp().PopupMsg(id, 0), nullptr);  // this pop reads
  const auto events = layer.Drain(id);
  std::vector<std::string> arrived;
  for (const auto& event : events) arrived.push_back(event.data);
  EXPECT_EQ(arrived, (std::vector<std::string>{"first", sent[1], "between", "last"}));
  close(peer);
}

// Pacing at a rate of 0 would let one datagram go and none after it: refused, and the
// sockets made afterwards send as before.
TEST(UdpManager, PacingAtRateZeroIsRefused) {
  Owner owner;  // outlives the sockets that notify it
  UdpLayer layer(8);
  EXPECT_EQ(layer.udp().SetPacedSend(true, 0), 5u);
  EXPECT_FALSE(layer.udp().GetPacer().IsEnabled());
  ASSERT_EQ(layer.udp().SetPacedSend(true, 2'000'000), 0u);
  EXPECT_EQ(layer.udp().SetPacedSend(true, 0), 5u);
  EXPECT_EQ(layer.udp().GetPacer().GetBitrate(), 2'000'000u);
  EXPECT_EQ(layer.udp().SetPacedSend(false, 0), 0u);  // off: the rate does not matter
  EXPECT_FALSE(layer.udp().GetPacer().IsEnabled());
}

// A pop holds the table lock from its look-up until it is done with the socket: a close
// of that socket waits for it, so the socket cannot be closed (and its object handed to
// another owner with another id) under a running pop. The pop that makes room in a full
// queue wakes the socket's thread, here the test's hook, from inside.
TEST(UdpManager, CloseOfASocketWaitsForItsRunningPop) {
  Owner owner;  // outlives the sockets that notify it
  UdpLayer layer(8);
  const uint16_t port = udptest::FreeUdpPort();
  const uint32_t id = layer.udp().CreateSock(kLoopback, port, false, owner.notify(), 0);
  ASSERT_NE(id, 0u);
  CEventUdpSock* sock = layer.udp().PeekSock(id);
  const int peer = udptest::BindUdp(kLoopback);
  uint32_t sent = 0;
  while (sent < CUdpSock::kEventQueueCapacity) {
    for (int i = 0; i < 400 && sent < CUdpSock::kEventQueueCapacity; ++i, ++sent)
      ASSERT_TRUE(udptest::SendDatagram(peer, "d", kLoopback, port));
    ASSERT_TRUE(WaitUntil([&] { return sock->GetEventCount() == sent; }));
  }

  nettest::CloseDuringPop closer([&] { return layer.udp().CloseSock(id); });
  nettest::HookWaker hook([&] { closer.Start(); });
  sock->SetWaker(&hook);
  sock->GetEvents();  // as the work thread asks: reading waits for a pop
  WNET_FreeUdpMsg(id, layer.udp().PopupMsg(id, 0));
  closer.Join();
  EXPECT_TRUE(hook.Ran());
  EXPECT_FALSE(closer.DoneDuringPop()) << "the socket was closed under a running pop";
  close(peer);
}

}  // namespace
