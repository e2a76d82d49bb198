// Ping against real hosts: loopback, a peer across a veth link, an address in the
// test's own namespace with no host behind it, and replies that must not count.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>

#include "base/WClock.h"
#include "gantrel/wnetwork/ping.h"
#include "platform/clock.h"
#include "tests/support/TempDir.h"
#include "tests/wnetwork/UdpTestSupport.h"

using namespace WNET_NETWORK;
using nettest::kLoopback;
using nettest::Owner;
using udptest::VethPair;

namespace {

class PingTest : public testing::Test {
 protected:
  void SetUp() override { SetNetLogSink(&m_log); }
  void TearDown() override {
    SetNetLogSink(nullptr);
    platform::ResetClockForTest();
  }
  nettest::LogCapture m_log;
};

struct Figures {
  uint32_t min = 0, max = 0, avg = 0;
};

Figures Result(CPing& ping, uint32_t ip, uint32_t* code = nullptr) {
  Figures f;
  const uint32_t result = ping.GetPingResult(ip, &f.min, &f.max, &f.avg);
  if (code) *code = result;
  return f;
}

TEST_F(PingTest, WithoutASocketEverythingAnswers17) {
  CPing ping;
  Owner owner;
  EXPECT_EQ(ping.Ping(kLoopback, owner.notify()), 17u);
  EXPECT_EQ(ping.GetPingResult(kLoopback, nullptr, nullptr, nullptr), 17u);
  EXPECT_EQ(ping.CancelPing(kLoopback, owner.notify()), 17u);
  EXPECT_EQ(ping.Ping(kLoopback, nullptr), 5u);
}

TEST_F(PingTest, LoopbackAnswersAndFreshFiguresAnswerAtOnce) {
  CPing ping;
  if (!ping.Start()) GTEST_SKIP() << "no ICMP socket for this user";
  Owner owner;
  uint32_t code = 0;
  Result(ping, kLoopback, &code);
  EXPECT_EQ(code, 1u);  // never pinged
  ASSERT_EQ(ping.Ping(kLoopback, owner.notify()), 0u);
  ASSERT_TRUE(owner.WaitFor(WNET_EVENT_PING_RESULT));
  EXPECT_EQ(owner.LastSock(WNET_EVENT_PING_RESULT), kLoopback);
  EXPECT_TRUE(m_log.Contains("Ping thread running.\n"));  // the address stands for the socket id
  Figures f = Result(ping, kLoopback, &code);
  EXPECT_EQ(code, 0u);
  EXPECT_LE(f.min, f.avg);
  EXPECT_LE(f.avg, f.max);
  EXPECT_LT(f.max, 1000u);

  // Fresh: answered at once, nothing sent.
  ASSERT_EQ(ping.Ping(kLoopback, owner.notify()), 0u);
  EXPECT_EQ(owner.Count(WNET_EVENT_PING_RESULT), 2);
  // Stale after 15 s: a new series, answered by its first reply.
  platform::AdvanceClockForTest(15'001'000);
  ASSERT_EQ(ping.Ping(kLoopback, owner.notify()), 0u);
  ASSERT_TRUE(owner.WaitFor(WNET_EVENT_PING_RESULT, 3));
  ping.Stop();
  EXPECT_TRUE(m_log.Contains("Ping thread quit.\n"));
  EXPECT_EQ(ping.Ping(kLoopback, owner.notify()), 17u);
}

TEST_F(PingTest, PeerAcrossVethAnswersAndAnAddressWithoutHostNever) {
  VethPair net;
  if (!net.ok()) GTEST_SKIP() << "needs root for namespaces and a veth link";
  CPing ping;
  bool started = false;
  ASSERT_TRUE(net.a().RunInside([&] { started = ping.Start(); }));
  ASSERT_TRUE(started);
  Owner peerOwner, silentOwner;
  ASSERT_EQ(ping.Ping(VethPair::kAddressB, peerOwner.notify()), 0u);
  ASSERT_EQ(ping.Ping(VethPair::kNobody, silentOwner.notify()), 0u);
  ASSERT_TRUE(peerOwner.WaitFor(WNET_EVENT_PING_RESULT));
  EXPECT_LT(Result(ping, VethPair::kAddressB).max, 1000u);

  // No reply ever: the owner is never told; after its own time-out it finds the
  // figures of an address that never answered.
  EXPECT_FALSE(silentOwner.WaitFor(WNET_EVENT_PING_RESULT, 1, 300));
  platform::AdvanceClockForTest(16'000'000);
  EXPECT_EQ(silentOwner.Count(WNET_EVENT_PING_RESULT), 0);
  uint32_t code = 1;
  const Figures f = Result(ping, VethPair::kNobody, &code);
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(f.min, 15000u);
  EXPECT_EQ(f.max, 15000u);
  EXPECT_EQ(f.avg, 15000u);
  EXPECT_EQ(ping.CancelPing(VethPair::kNobody, silentOwner.notify()), 0u);
  EXPECT_EQ(ping.CancelPing(VethPair::kNobody, peerOwner.notify()), 0u);  // not waiting: nothing changes
}

// A reply as the socket delivers it, carrying the request's send time.
std::string Reply(const CPing& ping, uint16_t id, uint16_t seq, uint32_t sentAt, uint8_t type = 0) {
  std::string m(8, '\0');
  m[0] = char(type);
  std::memcpy(&m[4], &id, 2);
  std::memcpy(&m[6], &seq, 2);
  std::string payload(CPing::kPayloadSize, char(CPing::kFiller));
  std::memcpy(payload.data(), &sentAt, 4);
  m += payload;
  if (!ping.HasIpHeader()) return m;
  std::string header(20, '\0');
  header[0] = 0x45;
  return header + m;
}

TEST_F(PingTest, OnlyAnswersToTheCurrentRequestsOfThePingedAddressCount) {
  VethPair net;
  if (!net.ok()) GTEST_SKIP() << "needs root for namespaces and a veth link";
  CPing ping;
  bool started = false;
  ASSERT_TRUE(net.a().RunInside([&] { started = ping.Start(); }));
  ASSERT_TRUE(started);
  Owner owner;
  const uint32_t sentFrom = WBASELIB::WGetTickCount();
  ASSERT_EQ(ping.Ping(VethPair::kNobody, owner.notify()), 0u);
  const uint32_t sentTo = WBASELIB::WGetTickCount();
  const uint16_t id = ping.GetIdentifier();
  auto feed = [&](const std::string& m, uint32_t from) {
    ping.ProcessPacket(reinterpret_cast<const uint8_t*>(m.data()), m.size(), from);
  };
  platform::AdvanceClockForTest(20'000);  // every round trip below is at least 20 ms

  struct Stray {
    const char* name;
    uint16_t id;
    uint16_t seq;
    int sentAtShift;  // from the real send time
    uint8_t type;
    uint32_t from;
  } strays[] = {
      {"another address", id, 0, 0, 0, VethPair::kAddressB},
      {"another identifier", uint16_t(id + 1), 0, 0, 0, VethPair::kNobody},
      {"a sequence never sent", id, 3, 0, 0, VethPair::kNobody},
      {"a forged send time", id, 0, -5000, 0, VethPair::kNobody},
      {"not an echo reply", id, 0, 0, 3, VethPair::kNobody},
  };
  for (const Stray& s : strays) {
    for (uint32_t t = sentFrom; t <= sentTo; ++t) feed(Reply(ping, s.id, s.seq, t + uint32_t(s.sentAtShift), s.type), s.from);
    EXPECT_EQ(owner.Count(WNET_EVENT_PING_RESULT), 0) << s.name;
    EXPECT_EQ(Result(ping, VethPair::kNobody).avg, 15000u) << s.name;
  }

  // The real answer to request 1 counts once; a replay of it changes nothing.
  for (uint32_t t = sentFrom; t <= sentTo; ++t) feed(Reply(ping, id, 1, t, 0), VethPair::kNobody);
  EXPECT_EQ(owner.Count(WNET_EVENT_PING_RESULT), 1);
  const Figures first = Result(ping, VethPair::kNobody);
  EXPECT_GE(first.min, 20u);
  EXPECT_EQ(first.min, first.max);
  platform::AdvanceClockForTest(30'000);
  for (uint32_t t = sentFrom; t <= sentTo; ++t) feed(Reply(ping, id, 1, t, 0), VethPair::kNobody);
  const Figures replayed = Result(ping, VethPair::kNobody);
  EXPECT_EQ(replayed.max, first.max);
  // Request 2 refines the figures: average of both round trips.
  for (uint32_t t = sentFrom; t <= sentTo; ++t) feed(Reply(ping, id, 2, t, 0), VethPair::kNobody);
  const Figures both = Result(ping, VethPair::kNobody);
  EXPECT_EQ(both.min, first.min);
  EXPECT_GE(both.max, first.max + 30);
  EXPECT_EQ(both.avg, (both.min + both.max) / 2);
  EXPECT_EQ(owner.Count(WNET_EVENT_PING_RESULT), 1);
}

// Two owners wait for the same address; one withdraws. The answer tells only the one
// still waiting, and a withdrawal by an owner that is not waiting changes nothing.
TEST_F(PingTest, CancelledOwnerIsNotToldOfTheAnswer) {
  VethPair net;
  if (!net.ok()) GTEST_SKIP() << "needs root for namespaces and a veth link";
  CPing ping;
  bool started = false;
  ASSERT_TRUE(net.a().RunInside([&] { started = ping.Start(); }));
  ASSERT_TRUE(started);
  Owner stays, leaves, stranger;
  const uint32_t sentFrom = WBASELIB::WGetTickCount();
  ASSERT_EQ(ping.Ping(VethPair::kNobody, leaves.notify()), 0u);
  ASSERT_EQ(ping.Ping(VethPair::kNobody, stays.notify()), 0u);  // the same series, sent again
  const uint32_t sentTo = WBASELIB::WGetTickCount();
  EXPECT_EQ(ping.CancelPing(VethPair::kNobody, stranger.notify()), 0u);
  EXPECT_EQ(ping.CancelPing(VethPair::kNobody, leaves.notify()), 0u);
  // The answer to the current series, as the socket would deliver it.
  for (uint32_t t = sentFrom; t <= sentTo; ++t) {
    const std::string m = Reply(ping, ping.GetIdentifier(), 0, t);
    ping.ProcessPacket(reinterpret_cast<const uint8_t*>(m.data()), m.size(), VethPair::kNobody);
  }
  EXPECT_EQ(stays.Count(WNET_EVENT_PING_RESULT), 1);
  EXPECT_EQ(leaves.Count(WNET_EVENT_PING_RESULT), 0);
  EXPECT_EQ(stranger.Count(WNET_EVENT_PING_RESULT), 0);
}

TEST_F(PingTest, DatagramFormWhereRawSocketsAreNotUsed) {
  testsupport::NetNamespace ns;
  if (!ns.ok()) GTEST_SKIP() << "needs root for a network namespace";
  ASSERT_EQ(testsupport::Shell("ip netns exec " + ns.name() +
                               " sh -c 'echo 0 2147483647 > /proc/sys/net/ipv4/ping_group_range'"),
            0);
  CPing ping;
  bool started = false;
  ASSERT_TRUE(ns.RunInside([&] { started = ping.Start(false); }));
  ASSERT_TRUE(started);
  EXPECT_FALSE(ping.HasIpHeader());
  Owner owner;
  ASSERT_EQ(ping.Ping(kLoopback, owner.notify()), 0u);
  ASSERT_TRUE(owner.WaitFor(WNET_EVENT_PING_RESULT));
  EXPECT_LT(Result(ping, kLoopback).max, 1000u);
}

}  // namespace
