// Receivers that come and go while the layered relay forwards: a receiver removed gets
// nothing more and is never touched again (AddressSanitizer shows a freed one), one
// added gets the packets that follow, whether the change comes between packets, from
// inside a send, or from another thread while the source's packets flow.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "Sonvix/avqostransfer/CAVQosMsgParser.h"
#include "Sonvix/avqostransfer/CAVQosServerWrapper.h"
#include "Sonvix/avqostransfer/V1QosServer.h"
#include "Sonvix/avqostransfer/V1ReceiverItem.h"
#include "platform/clock.h"
#include "tests/avqostransfer/V1RelayTestKit.h"

namespace {

using namespace v1relaytest;

// Media packets per channel; the hook runs inside the relay's send.
class BindingSink final : public AVQosPacketSink {
 public:
  HRESULT OnQosData(const uint8_t*, uint32_t, uint32_t channel, uint32_t) override {
    if (onQos) onQos(channel);
    return S_OK;
  }
  HRESULT OnDataUnit(int32_t, const uint8_t*, uint32_t, uint32_t channel, uint32_t) override {
    ++packets[channel];
    if (onPacket) onPacket(channel);
    return S_OK;
  }
  std::map<uint32_t, size_t> packets;
  std::function<void(uint32_t)> onPacket;
  std::function<void(uint32_t)> onQos;  // runs inside the relay's QoS write

  // From now on the first packet to `channel` takes it out of `server` from inside the
  // send; removedAt is how many packets it had got by then.
  void RemoveInsideFirstPacketTo(avqos_transfer::V1QosServer& server, uint32_t channel) {
    onPacket = [this, &server, channel](uint32_t to) {
      if (removed || to != channel) return;
      removed = true;
      removedAt = packets[channel];
      server.RemoveReceiver(channel, channel);
    };
  }
  bool removed = false;
  size_t removedAt = 0;
};

// One segment of frame `f`, a key frame every tenth.
void PushFrame(avqos_transfer::V1QosServer& server, uint16_t f) {
  const bool key = f % 10 == 0;
  const auto bytes = SegmentBytes(true, true, f, 300, uint8_t(f), 300, f, key ? f : uint16_t(f - 1));
  server.OnDataUnitV1MediaSeg(f, bytes.data(), uint32_t(bytes.size()), key ? 1 : 0, 0, 0, kSource, kSourceSession);
}

// A relay with receivers 10-13 on a frozen clock, after the source's first ten frames
// (which also name the channel the relay writes to the source on).
struct FourReceivers {
  struct FrozenClock {
    FrozenClock() { platform::FreezeClockForTest(); }
    ~FrozenClock() { platform::ResetClockForTest(); }
  } clock;  // first: the relay goes before the clock is let go
  BindingSink sink;
  Relay relay{sink, 1};
  avqos_transfer::V1QosServer& server = relay.server;
  uint16_t f = 0;

  FourReceivers() {
    for (uint32_t c = 10; c < 14; ++c) server.AddReceiver(c, c, 1, 0);
    for (; f < 10; ++f) PushFrame(server, f);
  }
};

TEST(V1RelayBinding, ReceiversRemovedOrAddedBetweenOrInsideSendsGetExactlyThePacketsAfter) {
  FourReceivers t;
  BindingSink& sink = t.sink;
  avqos_transfer::V1QosServer& server = t.server;
  uint16_t& f = t.f;
  for (uint32_t c = 10; c < 14; ++c) ASSERT_EQ(sink.packets[c], 10u) << c;

  // Between packets: one leaves, one joins.
  server.RemoveReceiver(11, 11);
  for (; f < 15; ++f) PushFrame(server, f);
  server.AddReceiver(20, 20, 1, 0);
  for (; f < 20; ++f) PushFrame(server, f);
  EXPECT_EQ(sink.packets[11], 10u) << "a removed receiver got packets";
  EXPECT_EQ(sink.packets[20], 5u) << "an added receiver missed packets";

  // Inside a send: the first packet to one receiver takes another out of the relay
  // and lets a new one in while the packet is still on its way to the rest.
  const uint32_t sender = 10, leaving = 12, joining = 22;
  bool changed = false;
  size_t leavingBefore = 0;
  sink.onPacket = [&](uint32_t channel) {
    if (changed || channel != sender) return;
    changed = true;
    leavingBefore = sink.packets[leaving];
    // Added first, so that the new receiver cannot take the leaving one's place in memory.
    server.AddReceiver(joining, joining, 1, 0);
    server.RemoveReceiver(leaving, leaving);
  };
  for (; f < 30; ++f) PushFrame(server, f);
  sink.onPacket = nullptr;
  ASSERT_TRUE(changed);
  EXPECT_LE(sink.packets[leaving], leavingBefore + 1) << "packets reached a receiver after it was removed";
  EXPECT_EQ(sink.packets[joining], 9u) << "a receiver added inside a send missed the packets after it";
  server.AddReceiver(21, 21, 1, 0);
  for (; f < 40; ++f) PushFrame(server, f);
  EXPECT_LE(sink.packets[leaving], leavingBefore + 1) << "packets reached a receiver after it was removed";
  EXPECT_EQ(sink.packets[10], 40u);
  EXPECT_EQ(sink.packets[13], 40u);
  EXPECT_EQ(sink.packets[20], 25u);
  EXPECT_EQ(sink.packets[21], 10u);
}

// A receiver whose own packet makes the sink take it out of the relay, from inside the
// send (a forwarded segment or a resend it asked for): the relay never touches the
// removed item again (AddressSanitizer shows a freed one), sends it nothing more and
// goes on with the others.
TEST(V1RelayBinding, AReceiverRemovedInsideItsOwnSendGetsNothingMoreWhileTheOthersGoOn) {
  struct Case {
    const char* name;
    bool insideResend;
  };
  const Case cases[] = {{"forwarded segment", false}, {"resend", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FourReceivers t;
    BindingSink& sink = t.sink;
    avqos_transfer::V1QosServer& server = t.server;
    uint16_t& f = t.f;
    const uint32_t self = 11;
    sink.RemoveInsideFirstPacketTo(server, self);
    if (c.insideResend) {
      server.OnNackReqV1({2, 3, 4, 5}, self, self);
    } else {
      for (; f < 20; ++f) PushFrame(server, f);
    }
    sink.onPacket = nullptr;
    ASSERT_TRUE(sink.removed);
    for (; f < 30; ++f) PushFrame(server, f);
    EXPECT_EQ(sink.packets[self], sink.removedAt) << "packets reached a receiver after it removed itself";
    EXPECT_EQ(server.ReceiverCount(), 3u);
    for (uint32_t other : {10u, 12u, 13u}) EXPECT_EQ(sink.packets[other], 30u) << other;
  }
}

// A sink that hands the relay the source's next packet from inside a send, after taking
// every receiver of the sub-sender that sends out of the relay: the inner packet's walk
// must not destroy that sub-sender while the outer walk is still in it (AddressSanitizer
// shows a freed one).
TEST(V1RelayBinding, APacketHandedInFromInsideASendLeavesTheSendingSubSenderAlive) {
  FourReceivers t;
  BindingSink& sink = t.sink;
  avqos_transfer::V1QosServer& server = t.server;
  uint16_t& f = t.f;
  bool nested = false;
  sink.onPacket = [&](uint32_t) {
    if (nested) return;
    nested = true;
    for (uint32_t c = 10; c < 14; ++c) server.RemoveReceiver(c, c);
    PushFrame(server, f++);
  };
  PushFrame(server, f++);
  sink.onPacket = nullptr;
  ASSERT_TRUE(nested);
  EXPECT_EQ(server.ReceiverCount(), 0u);
  server.AddReceiver(40, 40, 1, 0);
  for (const uint16_t end = uint16_t(f + 10); f < end; ++f) PushFrame(server, f);
  EXPECT_EQ(sink.packets[40], 10u) << "the relay stopped forwarding after the nested packet";
  for (uint32_t c = 10; c < 14; ++c) EXPECT_LE(sink.packets[c], 11u) << c;
}

// A receiver that reports again after falling quiet changes the window summary, which
// the relay writes to the source from inside the report; a sink that takes the receiver
// out of the relay there must not leave the rest of the report on a freed item
// (AddressSanitizer shows it).
TEST(V1RelayBinding, AReceiverRemovedInsideItsOwnReportIsNotTouchedAgain) {
  FourReceivers t;
  BindingSink& sink = t.sink;
  avqos_transfer::V1QosServer& server = t.server;
  uint16_t& f = t.f;
  const uint32_t self = 11;
  const auto body = WndBody(1, 640, 360);
  server.OnVideoWndSizeV1(body.data(), self, self);
  // Quiet past its time, then back with a report.
  server.OnTimer();  // the first tick only starts the clock
  platform::AdvanceClockForTest(uint64_t(avqos_transfer::V1ReceiverItem::kQuietAfterMs + 1000) * 1000);
  server.OnTimer();
  QosState report{};
  report.rtt = 40;
  report.lossRate = 3;
  for (uint32_t other : {10u, 12u, 13u}) server.OnState(report, 1, other, other, 0);
  bool removed = false;
  sink.onQos = [&](uint32_t channel) {
    if (removed || channel != kSource) return;
    removed = true;
    server.RemoveReceiver(self, self);
  };
  server.OnState(report, 1, self, self, 0);
  sink.onQos = nullptr;
  ASSERT_TRUE(removed) << "the report did not reach the source";
  EXPECT_EQ(server.ReceiverCount(), 3u);
  const size_t selfBefore = sink.packets[self];
  for (; f < 20; ++f) PushFrame(server, f);
  EXPECT_EQ(sink.packets[self], selfBefore);
  for (uint32_t other : {10u, 12u, 13u}) EXPECT_GE(sink.packets[other], 20u) << "the others go on: " << other;
}

// First-generation receivers get frames the relay rebuilds from the layered segments. A
// receiver the sink takes out from inside its own frame gets nothing more, not even the
// rest of that frame, and the walk over the others goes on (it walked a set that lost
// the receiver's node; AddressSanitizer, with freed memory filled, shows such a walk).
TEST(V1RelayBinding, AFirstGenerationReceiverRemovedInsideItsOwnFrameGetsNothingMore) {
  platform::FreezeClockForTest();
  BindingSink sink;
  {
    Relay relay(sink, 1);
    avqos_transfer::V1QosServer& server = relay.server;
    for (uint32_t c = 10; c < 14; ++c) server.AddReceiver(c, c, 0, 0);
    uint16_t f = 0;
    for (; f < 10; ++f) PushFrame(server, f);
    ASSERT_GT(sink.packets[10], 0u) << "the first-generation receivers got no frame";
    const uint32_t self = 11;
    sink.RemoveInsideFirstPacketTo(server, self);
    for (; f < 20; ++f) PushFrame(server, f);
    sink.onPacket = nullptr;
    ASSERT_TRUE(sink.removed);
    const size_t othersBefore = sink.packets[10];
    for (; f < 30; ++f) PushFrame(server, f);
    EXPECT_EQ(sink.packets[self], sink.removedAt) << "packets reached a receiver after it removed itself";
    EXPECT_EQ(server.ReceiverCount(), 3u);
    EXPECT_GT(sink.packets[10], othersBefore) << "the others go on";
    for (uint32_t other : {12u, 13u}) EXPECT_EQ(sink.packets[other], sink.packets[10]) << other;
  }
  platform::ResetClockForTest();
}

// The wrapper's lock is all that orders the session thread's packets and the control
// thread's receivers: a receiver removed gets no packet after RemoveReceiver returns.
TEST(V1RelayBindingThreads, ReceiversComeAndGoFromAnotherThreadWhilePacketsFlow) {
  constexpr uint32_t kFirst = 10, kReceivers = 6;
  struct Sink final : AVQosPacketSink {
    HRESULT OnQosData(const uint8_t*, uint32_t, uint32_t, uint32_t) override { return S_OK; }
    HRESULT OnDataUnit(int32_t, const uint8_t*, uint32_t, uint32_t channel, uint32_t) override {
      if (channel < kFirst || channel >= kFirst + kReceivers) return S_OK;
      if (gone[channel - kFirst].load()) late.fetch_add(1);
      delivered.fetch_add(1);
      return S_OK;
    }
    std::atomic<bool> gone[kReceivers] = {};
    std::atomic<int> late{0};
    std::atomic<int> delivered{0};
  } sink;
  avqos_transfer::CAVQosServerWrapper wrapper(2);
  wrapper.SetCallback(&sink, nullptr);
  for (uint32_t c = kFirst; c < kFirst + kReceivers; ++c) wrapper.AddReceiver(c, c, 1, 0);

  // The source's packets, written once.
  std::vector<std::vector<uint8_t>> packets;
  {
    struct Capture final : AVQosPacketSink {
      HRESULT OnQosData(const uint8_t*, uint32_t, uint32_t, uint32_t) override { return S_OK; }
      HRESULT OnDataUnit(int32_t, const uint8_t* p, uint32_t n, uint32_t, uint32_t) override {
        out->emplace_back(p, p + n);
        return S_OK;
      }
      std::vector<std::vector<uint8_t>>* out = nullptr;
    } capture;
    capture.out = &packets;
    avqos_transfer::CAVQosMsgParser writer;
    writer.m_pMsgCallback = &capture;
    for (uint16_t f = 0; f < 3000; ++f) {
      const bool key = f % 10 == 0;
      const auto bytes = SegmentBytes(true, true, f, 300, uint8_t(f), 300, f, key ? f : uint16_t(f - 1));
      writer.WriteDataUnitV1MediaSeg(bytes.data(), uint32_t(bytes.size()), 2, key ? 1 : 0, 0, 0, f, kSource,
                                     kSourceSession);
    }
  }

  std::atomic<bool> flowing{true};
  std::thread source([&] {
    for (const auto& packet : packets) {
      wrapper.WriteDataUnit(packet.data(), uint32_t(packet.size()), kSource, kSourceSession);
    }
    flowing = false;
  });
  int changes = 0;
  while (flowing.load() || changes < 50) {
    const uint32_t index = uint32_t(changes) % kReceivers;
    const uint32_t c = kFirst + index;
    wrapper.RemoveReceiver(c, c);
    sink.gone[index] = true;
    wrapper.PauseReceiver(kFirst + (index + 1) % kReceivers, 0, changes % 2 == 0);
    std::this_thread::yield();
    sink.gone[index] = false;
    wrapper.AddReceiver(c, c, 1, 0);
    ++changes;
  }
  source.join();
  EXPECT_EQ(sink.late.load(), 0) << "packets reached receivers after their removal";
  EXPECT_GT(sink.delivered.load(), 3000);
}

}  // namespace
