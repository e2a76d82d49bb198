// Only a stream's source feeds its relay: packets of a receiver or a stranger that only
// the source may send reach no other receiver and leave the relay's generation alone.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Sonvix/avqostransfer/CAVQosServerWrapper.h"
#include "Sonvix/avqostransfer/V1FecEncoder.h"
#include "platform/clock.h"
#include "tests/avqostransfer/QosTestHelpers.h"
#include "tests/avqostransfer/V1RelayTestKit.h"

using avqos_transfer::CAVQosMsgParser;
using avqos_transfer::CAVQosServerWrapper;
using namespace v1relaytest;

namespace relayguard_test {

// Each party has a channel and session pair of its own, so a test can combine a receiver's channel
// with the stranger's session and check that the channel alone does not identify a receiver.
constexpr uint32_t kReceiverA = 5, kSessionA = 50;
constexpr uint32_t kReceiverB = 6, kSessionB = 60;
constexpr uint32_t kStranger = 77, kStrangerSession = 770;

// Packets and bytes the relay writes to each channel.
class Counter final : public AVQosPacketSink {
 public:
  struct Tally {
    size_t packets = 0;
    size_t bytes = 0;
    // Equality covers packets and bytes, so whole maps can be compared and a forwarded packet of
    // another size shows even when the packet count agrees.
    bool operator==(const Tally&) const = default;
  };
  // Reading with operator[] adds a zero tally for a channel that was never written to, while at()
  // throws for one. Tests therefore use operator[] where a channel may have been silent so far.
  std::map<uint32_t, Tally> to;
  HRESULT OnQosData(const uint8_t*, uint32_t n, uint32_t channelId, uint32_t) override { return Add(n, channelId); }
  HRESULT OnDataUnit(int32_t, const uint8_t*, uint32_t n, uint32_t channelId, uint32_t) override {
    return Add(n, channelId);
  }

 private:
  // Both callbacks end here, so a channel's tally mixes both kinds of output; a test sees that
  // something was written, not what it was.
  HRESULT Add(uint32_t n, uint32_t channelId) {
    ++to[channelId].packets;
    to[channelId].bytes += n;
    return S_OK;
  }
};


using Build = std::function<void(CAVQosMsgParser&, uint32_t channel, uint32_t session)>;

// Runs build against a parser whose callback only collects, so the tests feed packets in the
// parser's own format. A build that writes several packets gives several entries, in writing
// order.
std::vector<std::vector<uint8_t>> Written(const Build& build, uint32_t channel, uint32_t session) {
  qostest::PacketBytes out;
  CAVQosMsgParser writer;
  writer.m_pMsgCallback = &out;
  build(writer, channel, session);
  return out.packets;
}

// Each argument is fixed or depends on seq alone, so the live media, the retransmission of 102 and
// the repair packet are all made from the same segment contents.
std::vector<uint8_t> Segment(uint16_t seq) { return SegmentBytes(true, true, seq, 200, uint8_t(seq), 200, seq, seq); }

// The repair packet of segments 100..103 (k 4, r 1), as the source's encoder makes it.
std::vector<uint8_t> RepairOfFirstGroup() {
  avqos_transfer::V1FecEncoder encoder;
  encoder.AdjustFecParam(0, 4, 1, 2);
  avqos_transfer::V1FecPacketSet results[2];
  for (uint16_t seq = 100; seq < 104; ++seq) {
    const auto bytes = Segment(seq);
    auto segment = avqos_transfer::V1MediaSegment::Make(bytes.data(), uint32_t(bytes.size()), seq == 100, 0, 0);
    // A return of 0 means there is nothing to send yet and the loop goes on to the next segment;
    // the first other value ends it with the first buffer of results[0].
    if (encoder.AddSegment(segment, seq, results) == 0) continue;
    // Seven zero bytes come before the repair data. The FEC entry in SourcePackets passes the
    // start of this vector with size() - 7 as the length, so the two sevens must change together.
    std::vector<uint8_t> packet(7, 0);
    packet.insert(packet.end(), results[0].buffers[0], results[0].buffers[0] + results[0].length);
    return packet;
  }
  return {};
}

// A live second-generation relay with receivers A and B; segment 102 was lost upstream.
struct LiveRelay {
  // The wrapper is given a pointer to counter, so counter is declared first: it is then built
  // before the wrapper and destroyed after it.
  Counter counter;
  CAVQosServerWrapper wrapper{2};
  // The callback and both receivers are in place before any media, so the tallies already hold
  // what segments 100, 101 and 103 caused. No source is named; the relay has to learn it from
  // these packets.
  LiveRelay() {
    wrapper.SetCallback(&counter, nullptr);
    wrapper.AddReceiver(kReceiverA, kSessionA, 1, 0);
    wrapper.AddReceiver(kReceiverB, kSessionB, 1, 0);
    for (uint16_t seq : {100, 101, 103}) {
      Feed([seq](CAVQosMsgParser& w, uint32_t c, uint32_t s) {
        const auto bytes = Segment(seq);
        w.WriteDataUnitV1MediaSeg(bytes.data(), uint32_t(bytes.size()), 2, seq == 100, 0, 0, seq, c, s);
      }, kSource, kSourceSession);
    }
  }
  // Uses one channel and session both for writing the packet and for handing it to the relay, so
  // the packet and its apparent sender agree.
  void Feed(const Build& build, uint32_t channel, uint32_t session) {
    for (const auto& p : Written(build, channel, session)) {
      wrapper.WriteDataUnit(p.data(), uint32_t(p.size()), channel, session);
    }
  }
};

struct SourcePacket {
  const char* name;
  Build build;
};

// Built once and shared. Other tests pick entries by position, [0] for the media segment and [1]
// for the retransmission, so new kinds belong at the end.
const std::vector<SourcePacket>& SourcePackets() {
  static const std::vector<SourcePacket> packets = {
      {"media segment",
       [](CAVQosMsgParser& w, uint32_t c, uint32_t s) {
         // 104 follows the last segment LiveRelay fed, so the relay has not seen it and a drop
         // cannot be put down to a repeated number.
         const auto bytes = Segment(104);
         w.WriteDataUnitV1MediaSeg(bytes.data(), uint32_t(bytes.size()), 2, 1, 0, 0, 104, c, s);
       }},
      {"retransmission",
       [](CAVQosMsgParser& w, uint32_t c, uint32_t s) {
         // 102 is the gap LiveRelay leaves, so this repair is one the receivers still lack.
         const auto bytes = Segment(102);
         w.WriteDataUnitV1NackRes(bytes.data(), uint32_t(bytes.size()), 2, 0, 0, 0, 102, c, s);
       }},
      {"probe",
       [](CAVQosMsgParser& w, uint32_t c, uint32_t s) {
         const auto bytes = Segment(102);
         w.WriteDataUnitV1ProbeMedia(bytes.data(), uint32_t(bytes.size()), 2, 0, 0, 0, 102, c, s);
       }},
      {"FEC",
       [](CAVQosMsgParser& w, uint32_t c, uint32_t s) {
         auto packet = RepairOfFirstGroup();
         w.WriteDataUnitV1FecPacket(packet.data(), uint32_t(packet.size() - 7), 2, 100, 0x0F, 0, c, s);
       }},
      {"encoder information",
       [](CAVQosMsgParser& w, uint32_t c, uint32_t s) {
         const auto body = EncBody(ThreeLayers(2));
         w.WriteVideoEncInfoV1(body.data(), c, s);
       }},
      {"Cfg",
       [](CAVQosMsgParser& w, uint32_t c, uint32_t s) {
         const uint8_t cfg[8] = {0, 10, 0, 15, 2, 5, 25, 1};
         w.WriteCfgMsg(cfg, c, s);
       }},
      {"first-generation unit",
       [](CAVQosMsgParser& w, uint32_t c, uint32_t s) {
         std::vector<uint8_t> frame(100, 0x11);
         w.WriteDataUnit(2, 0, 0, 1, frame.data(), 1, uint32_t(frame.size()), c, s);
       }},
  };
  return packets;
}

TEST(RelaySourceGuardTest, PacketsOnlyTheSourceSendsAreDroppedFromReceiversAndStrangers) {
  struct Sender {
    const char* who;
    uint32_t channel, session;
  };
  const Sender senders[] = {{"receiver A", kReceiverA, kSessionA}, {"stranger", kStranger, kStrangerSession}};
  for (const auto& packet : SourcePackets()) {
    for (const auto& sender : senders) {
      SCOPED_TRACE(std::string(packet.name) + " from " + sender.who);
      // A fresh relay for each pair of packet and sender keeps a drop or a change of generation in
      // one case from affecting the next.
      LiveRelay relay;
      ASSERT_EQ(relay.wrapper.CurrentGeneration(), CAVQosServerWrapper::kV1);
      // Without this check a relay that forwards nothing at all would pass the comparisons below.
      ASSERT_GT(relay.counter.to[kReceiverB].packets, 0u) << "the source's media reaches the receivers";
      const auto before = relay.counter.to;
      const uint64_t dropped = relay.wrapper.DroppedPackets();
      relay.Feed(packet.build, sender.channel, sender.session);
      for (uint32_t other : {kReceiverA, kReceiverB}) {
        // What goes back to the sender itself is not judged: for receiver A only B is compared,
        // for the stranger both are.
        if (other == sender.channel) continue;
        EXPECT_EQ(relay.counter.to[other], before.at(other)) << "receiver " << other;
      }
      EXPECT_EQ(relay.wrapper.CurrentGeneration(), CAVQosServerWrapper::kV1);
      EXPECT_EQ(relay.wrapper.DroppedPackets(), dropped + 1);
    }
  }
}

TEST(RelaySourceGuardTest, TheSourceStillSendsEveryKind) {
  // The same packets from the source are taken (the Cfg and the first-generation unit
  // switch the relay to the first generation, as a source changing generation must).
  for (const auto& packet : SourcePackets()) {
    SCOPED_TRACE(packet.name);
    LiveRelay relay;
    relay.Feed(packet.build, kSource, kSourceSession);
    // Counted from the relay's start, so the three segments fed by LiveRelay must have been
    // accepted too.
    EXPECT_EQ(relay.wrapper.DroppedPackets(), 0u);
  }
  LiveRelay relay;
  const auto before = relay.counter.to.at(kReceiverB);
  relay.Feed(SourcePackets()[1].build, kSource, kSourceSession);
  EXPECT_GT(relay.counter.to.at(kReceiverB).packets, before.packets) << "the source's repair is forwarded";
}

TEST(RelaySourceGuardTest, ReportsAndRequestsComeOnlyFromTheReceiversOwnSessions) {
  // A stranger using a receiver's channel id, or none, gets no answer and moves nothing.
  const Build requests[] = {
      [](CAVQosMsgParser& w, uint32_t c, uint32_t s) {
        const std::vector<avqos_transfer::QosNackReqV1Entry> rows = {{100, 0x3}};
        w.WritenackReqV1(rows.data(), uint32_t(rows.size()), c, s);
      },
      [](CAVQosMsgParser& w, uint32_t c, uint32_t s) {
        avqos_transfer::QosRttMsg probe;
        probe.kind = 2;
        probe.timestamp = 1234;
        w.WriteRttMsg(&probe, c, s);
      },
      [](CAVQosMsgParser& w, uint32_t c, uint32_t s) {
        const auto body = WndBody(1, 1280, 720);
        w.WriteVideoWndSizeV1(body.data(), c, s);
      },
  };
  for (const Build& request : requests) {
    // Both rounds use the stranger's session; the first adds a real receiver's channel id, which
    // must not be enough.
    for (uint32_t channel : {kReceiverA, kStranger}) {
      LiveRelay relay;
      const auto before = relay.counter.to;
      relay.Feed(request, channel, kStrangerSession);
      // Walks the channels known afterwards. One that first appears now, such as an answer to the
      // stranger's channel, is compared with a zero tally and so fails the test.
      for (const auto& [to, tally] : relay.counter.to) {
        EXPECT_EQ(tally, before.count(to) ? before.at(to) : Counter::Tally{}) << "to " << to;
      }
      EXPECT_EQ(relay.wrapper.DroppedPackets(), 1u);
    }
  }
  LiveRelay relay;
  // The positive case: requests[1] is the RTT probe, now with A's own session, and it must bring
  // exactly one packet back.
  const size_t before = relay.counter.to[kReceiverA].packets;
  relay.Feed(requests[1], kReceiverA, kSessionA);
  EXPECT_EQ(relay.counter.to[kReceiverA].packets, before + 1) << "the receiver's own RTT probe is answered";
}

TEST(RelaySourceGuardTest, TheSourcesWindowAcknowledgementIsTakenAndAReceiversRefused) {
  const Build ack = [](CAVQosMsgParser& w, uint32_t c, uint32_t s) { w.WriteWndInfoV1Ack(3, c, s); };
  LiveRelay relay;
  relay.Feed(ack, kSource, kSourceSession);
  EXPECT_EQ(relay.wrapper.DroppedPackets(), 0u);
  relay.Feed(ack, kReceiverA, kSessionA);
  EXPECT_EQ(relay.wrapper.DroppedPackets(), 1u);
}

// Without a named source the first sender that is not a receiver is taken; a receiver
// never is, whether it joined first or sent media before it joined.
TEST(RelaySourceGuardTest, AReceiverNeverBecomesTheLearntSource) {
  // Shared by reference, so every call sends a new number. With media before joining, A sends 100
  // and 101, the source 102 and A 103; no drop can come from a repeat.
  uint16_t next = 100;
  const Build media = [&next](CAVQosMsgParser& w, uint32_t c, uint32_t s) {
    const uint16_t seq = next++;
    const auto bytes = Segment(seq);
    w.WriteDataUnitV1MediaSeg(bytes.data(), uint32_t(bytes.size()), 2, 1, 0, 0, seq, c, s);
  };
  struct Case {
    const char* name;
    bool mediaBeforeJoining;
  } const cases[] = {{"receiver joined first", false}, {"receiver sent media, then joined", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Counter counter;
    CAVQosServerWrapper wrapper{2};
    wrapper.SetCallback(&counter, nullptr);
    wrapper.AddReceiver(kReceiverB, kSessionB, 1, 0);
    const auto feed = [&](uint32_t channel, uint32_t session) {
      for (const auto& p : Written(media, channel, session)) {
        wrapper.WriteDataUnit(p.data(), uint32_t(p.size()), channel, session);
      }
    };
    if (c.mediaBeforeJoining) feed(kReceiverA, kSessionA);
    wrapper.AddReceiver(kReceiverA, kSessionA, 1, 0);
    feed(kReceiverA, kSessionA);
    // Taken after A's own packets, so any rise checked below comes from the source's packet.
    const size_t toA = counter.to[kReceiverA].packets;
    feed(kSource, kSourceSession);
    EXPECT_GT(counter.to[kReceiverA].packets, toA) << "the real source is taken and reaches receiver A";
    const auto before = counter.to;
    const uint64_t dropped = wrapper.DroppedPackets();
    feed(kReceiverA, kSessionA);
    // Compares every channel, A's own included, so A's refused media must not cause a reply
    // either.
    EXPECT_EQ(counter.to, before);
    EXPECT_EQ(wrapper.DroppedPackets(), dropped + 1);
  }
}

// A named source is the only one, however long it is silent.
TEST(RelaySourceGuardTest, ANamedSourceIsNotTakenOverWhenSilent) {
  const Build media = SourcePackets()[0].build;
  LiveRelay relay;
  relay.wrapper.SetSource(kSource, kSourceSession);
  // The clock advances in microseconds, hence the factor 1000; the extra 1000 ms goes past the
  // default silence limit. The cast comes first so the product is computed in 64 bits.
  platform::AdvanceClockForTest(int64_t(CAVQosServerWrapper::kDefaultSourceSilenceMs + 1000) * 1000);
  const auto before = relay.counter.to;
  relay.Feed(media, kStranger, kStrangerSession);
  EXPECT_EQ(relay.counter.to, before);
  EXPECT_EQ(relay.wrapper.DroppedPackets(), 1u);
}

TEST(RelaySourceGuardTest, RefusedPacketsAreLoggedAtMostOnceASecond) {
  // Created before the relay, so it is already there for the first refusal.
  qostest::QosLogLines log;
  LiveRelay relay;
  for (int i = 0; i < 50; ++i) relay.Feed(SourcePackets()[0].build, kStranger, kStrangerSession);
  EXPECT_EQ(relay.wrapper.DroppedPackets(), 50u);
  size_t lines = 0;
  // rfind with position 0 matches only at the start of the line, and the bool adds 0 or 1. The
  // clock is not advanced between the 50 packets, so they share one logging interval.
  for (const auto& line : log.lines()) lines += line.rfind("dropped ", 0) == 0;
  EXPECT_EQ(lines, 1u);
}

}  // namespace relayguard_test
