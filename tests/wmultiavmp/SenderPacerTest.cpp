/*
 * Drives CSenderPacer by hand: the tests pass the time in as plain millisecond numbers, so budgets
 * and waits follow from the arguments and not from a clock. Packets go in through the pacer's own
 * buffers, PacingPass lets them out, and a recording sink and GetState show the effect.
 * UpdatePacingRate steers the byte window, while SetV1Pacing and ParameterStep steer the budget
 * that follows the encoder bitrate. The last two tests change this state from several threads at
 * once.
 */
#include "Sonvix/wmultiavmp/senderpacer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using wmultiavmp::CSenderPacer;

// Records what the pacer sends, and the budget target at every media packet.
class RecordingSink final : public wmultiavmp::IPacedPacketSink {
 public:
  void SendPacedPacket(uint8_t*, uint32_t length) override {
    std::lock_guard<std::mutex> hold(mutex);
    packets.push_back(length);
    // Read from inside the send callback, so targets[i] is the target in force while packet i goes
    // out. That shows at which packet a waiting change takes effect.
    if (pacer != nullptr) targets.push_back(pacer->GetState().budgetTargetKbps);
  }
  void SendPacedQos(const uint8_t*, uint32_t length) override {
    std::lock_guard<std::mutex> hold(mutex);
    qos.push_back(length);
  }
  void OnPacedPacketSent(uint32_t kind, uint32_t, uint32_t, uint16_t) override {
    std::lock_guard<std::mutex> hold(mutex);
    sentKinds.push_back(kind);
  }
  void OnPacingWaitChanged(uint32_t waitMs) override { wait = waitMs; }
  bool PollSendRate(uint32_t* kbps) override {
    // Only polls that are answered with a rate are counted.
    if (!pollable) return false;
    ++polls;
    *kbps = rate;
    return true;
  }

  CSenderPacer* pacer = nullptr;
  std::mutex mutex;
  std::vector<uint32_t> packets, qos, sentKinds;
  std::vector<int32_t> targets;
  std::atomic<uint32_t> wait{0};
  bool pollable = false;
  int polls = 0;
  uint32_t rate = 0;
};

// Queues n packets of the given kind and payload size, as the V1 packet writer would.
void Queue(CSenderPacer& pacer, int n, uint32_t kind, uint32_t bytes) {
  std::vector<uint8_t> data(bytes, 0x5A);
  for (int i = 0; i < n; ++i) {
    MediaSenderPacketBuffer* buffer = pacer.GetFreeBuffer();
    // A failed ASSERT leaves this helper only, not the calling test, which goes on with fewer
    // packets queued.
    ASSERT_NE(buffer, nullptr);
    std::memcpy(buffer->GetBuffer(bytes), data.data(), bytes);
    buffer->SetDataLen(bytes);
    buffer->kind = kind;
    buffer->payloadLength = bytes;
    pacer.Submit(buffer);
  }
}

TEST(SenderPacer, PacingRateSetsTheByteWindowAndTheWait) {
  struct Case {
    uint32_t r;  // R; the pacing rate is R + 32
    uint32_t windowMs;
    bool v0On;
    uint32_t waitMs;
  };
  const Case cases[] = {
      {2380 - 32, 21, true, 3},
      {2381 - 32, 20, true, 3},
      {200 - 32, 200, true, 3},
      {10000 - 32, 20, false, 50},
  };
  // The expected windows fit 50,000 / rate in whole milliseconds, held between 20 and 200: 50,000
  // / 2,380 gives 21, 50,000 / 2,381 gives 20, 200 kbit/s would give 250 and is cut to 200, and
  // 10,000 kbit/s would give 5 and is raised to 20.
  for (const Case& c : cases) {
    RecordingSink sink;
    CSenderPacer pacer(&sink, 1000);
    pacer.UpdatePacingRate(c.r, 1234);
    const auto state = pacer.GetState();
    EXPECT_EQ(state.rateKbps, c.r + 32);
    EXPECT_EQ(state.windowMs, c.windowMs) << c.r;
    EXPECT_EQ(state.v0PacingOn, c.v0On) << c.r;
    EXPECT_EQ(sink.wait.load(), c.waitMs) << c.r;
    // The pacer was built at 1000, so 1234 shows that the rate update restarted the window.
    EXPECT_EQ(state.windowStart, 1234u);
  }
}

TEST(SenderPacer, TheSameRateTwiceChangesNothing) {
  RecordingSink sink;
  CSenderPacer pacer(&sink, 0);
  pacer.UpdatePacingRate(968, 100);
  // Cleared so that a second notice would show: a rate of 1,000 kbit/s, announced again, would set
  // a nonzero wait.
  sink.wait = 0;
  pacer.UpdatePacingRate(968, 500);
  EXPECT_EQ(pacer.GetState().windowStart, 100u);
  EXPECT_EQ(sink.wait.load(), 0u);
}

TEST(SenderPacer, ByteWindowBudgetGrowsWithTheQueue) {
  // With 5 packets queued the time decides: 10 ms x 1,000 kbit/s / 8 = 1,250 bytes. With 100
  // queued, the same time and rate allow 2,000.
  EXPECT_EQ(CSenderPacer::V0WindowBudget(10, 5, 1000), 1250u);
  EXPECT_EQ(CSenderPacer::V0WindowBudget(10, 100, 1000), 2000u);
}

TEST(SenderPacer, ByteWindowPacerSendsUpToTheBudgetAndDrainsOnceOff) {
  RecordingSink sink;
  CSenderPacer pacer(&sink, 0);
  pacer.UpdatePacingRate(1000 - 32, 0);  // 1,000 kbit/s, 50 ms windows
  Queue(pacer, 5, 0, 300);
  // 10 ms at 1,000 kbit/s: 1,250 bytes; the packet that crosses it still goes.
  pacer.PacingPass(10);
  // Four packets make 1,200 bytes, still under 1,250, so the fifth goes as well and brings the
  // window to 1,500.
  EXPECT_EQ(sink.packets.size(), 5u);
  Queue(pacer, 5, 0, 300);
  pacer.PacingPass(10);
  EXPECT_EQ(sink.packets.size(), 5u) << "the window's budget is spent";
  // Pacing off: what was queued still leaves through the byte window.
  pacer.UpdatePacingRate(20000, 20);
  EXPECT_FALSE(pacer.V0PacingOn());
  // Packets accepted while pacing was on must not be stranded in the queue when it goes off.
  pacer.PacingPass(40);
  EXPECT_EQ(sink.packets.size(), 10u);
}

TEST(SenderPacer, RetransmissionsBypassTheBudgetAndQosDataIsNotCharged) {
  RecordingSink sink;
  CSenderPacer pacer(&sink, 0);
  pacer.SetV1Pacing(true);
  pacer.ParameterStep(100000, 0);  // a small budget
  Queue(pacer, 40, MediaSenderPacketBuffer::kMediaSegment, 1000);
  pacer.PacingPass(0);
  const size_t sent = sink.packets.size();
  // The exact number sent does not matter, but some media must still be held back, or the next
  // step would prove nothing.
  ASSERT_LT(sent, 40u) << "the budget holds media back";
  Queue(pacer, 1, MediaSenderPacketBuffer::kRetransmission, 1000);
  // No PacingPass ran since the packet was queued, so it left within Submit itself, ahead of the
  // media still waiting.
  EXPECT_EQ(sink.packets.size(), sent + 1) << "a retransmission goes at once";

  RecordingSink qosSink;
  CSenderPacer qosPacer(&qosSink, 0);
  qosPacer.SetV1Pacing(true);
  qosPacer.ParameterStep(2000000, 0);
  const int32_t before = qosPacer.GetState().budgetRemaining;
  // The temporary vector is gone before the pass runs, so the pacer must have its own copy of the
  // bytes by the time QueueCopy returns.
  ASSERT_TRUE(qosPacer.QueueCopy(std::vector<uint8_t>(500).data(), 500, MediaSenderPacketBuffer::kQosData));
  qosPacer.PacingPass(0);
  EXPECT_EQ(qosSink.qos.size(), 1u);
  EXPECT_EQ(qosPacer.GetState().budgetRemaining, before);
  Queue(qosPacer, 1, MediaSenderPacketBuffer::kMediaSegment, 500);
  // Both passes run at time 0, the time of the ParameterStep, so the budget differs only by what
  // the packets are charged: nothing for the QoS data, 500 for the media packet.
  qosPacer.PacingPass(0);
  EXPECT_EQ(qosPacer.GetState().budgetRemaining, before - 500);
}

TEST(SenderPacer, ALoweredEncoderBitrateWaitsForTheQueuedPackets) {
  RecordingSink sink;
  CSenderPacer pacer(&sink, 0);
  sink.pacer = &pacer;
  pacer.SetV1Pacing(true);
  pacer.ParameterStep(2000000, 0);
  const int32_t oldTarget = pacer.GetState().budgetTargetKbps;
  EXPECT_EQ(oldTarget, int32_t(2000 * 1.35));
  Queue(pacer, 7, MediaSenderPacketBuffer::kMediaSegment, 100);
  pacer.ParameterStep(1000000, 0);
  EXPECT_EQ(pacer.GetState().budgetTargetKbps, oldTarget);
  // One count for each packet queued under the old bitrate. The target stays at 2,700 kbit/s until
  // they have had their turn.
  EXPECT_EQ(pacer.GetState().countdown, 7);
  pacer.PacingPass(0);
  ASSERT_EQ(sink.targets.size(), 7u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(sink.targets[i], oldTarget) << i;
  // The new target, 1,350, is already in force when the seventh packet reaches the sink, so the
  // countdown ends before that send and not after it.
  EXPECT_EQ(sink.targets[6], int32_t(1000 * 1.35));
}

TEST(SenderPacer, RatePollRaisesTheProbeRateAtMostEveryThreeMs) {
  RecordingSink sink;
  sink.pollable = true;
  sink.rate = 800;
  CSenderPacer pacer(&sink, 0);
  pacer.PollSendRate(10);
  // 12 is 2 ms after the answered poll, so the sink is not asked; 13 is 3 ms after it and is.
  pacer.PollSendRate(12);
  EXPECT_EQ(sink.polls, 1);
  EXPECT_EQ(pacer.GetState().probeRateKbps, 800u);
  // 800 x 1.3 = 1,040 for the probe, and x 1.35 = 1,404 kbit/s.
  EXPECT_EQ(pacer.GetState().budgetTargetKbps, int32_t(800 * 1.3 * 1.35));
  pacer.PollSendRate(13);
  EXPECT_EQ(sink.polls, 2);
}

TEST(SenderPacer, ResetFlushesTheQueueSoStoppedStreamsSendNothing) {
  RecordingSink sink;
  CSenderPacer pacer(&sink, 0);
  pacer.UpdatePacingRate(500, 0);
  Queue(pacer, 20, 0, 1000);
  pacer.Reset();
  EXPECT_EQ(pacer.QueuedCount(), 0u);
  EXPECT_FALSE(pacer.V0PacingOn());
  EXPECT_EQ(pacer.GetState().rateKbps, CSenderPacer::kInitialRateKbps);
  EXPECT_EQ(pacer.GetState().windowMs, CSenderPacer::kInitialWindowMs);
  // A pass this late would let waiting packets out, so an empty sink shows they were dropped and
  // not merely delayed.
  pacer.PacingPass(1000);
  EXPECT_TRUE(sink.packets.empty());
}

// The encoder thread, the controller's thread and the session thread all change the
// pacing state at once.
TEST(SenderPacer, ThreeThreadsChangeThePacingStateTogether) {
  RecordingSink sink;
  CSenderPacer pacer(&sink, 0);
  pacer.SetV1Pacing(true);
  std::atomic<bool> stop{false};
  std::thread encoder([&] {
    for (uint32_t i = 0; i < 2000; ++i) pacer.ParameterStep(500000 + (i % 7) * 100000, i);
  });
  std::thread controller([&] {
    for (uint32_t i = 0; i < 2000; ++i) pacer.UpdatePacingRate(300 + i % 50, i);
  });
  std::thread writer([&] {
    while (!stop.load()) {
      // A full pool drops the packet, as the sender does.
      if (!pacer.QueueCopy(std::vector<uint8_t>(200).data(), 200, MediaSenderPacketBuffer::kMediaSegment))
        std::this_thread::yield();
    }
  });
  for (uint32_t now = 0; now < 2000; ++now) pacer.PacingPass(now);
  encoder.join();
  controller.join();
  // Set only after the other two threads have finished, so the writer keeps queueing for as long
  // as they change the state.
  stop = true;
  writer.join();
  pacer.Reset();
  // Reset has to return every queued buffer to the pool. A buffer lost in a race between Submit,
  // the passes and the rate changes would leave the count short.
  EXPECT_EQ(pacer.FreeCount(), CSenderPacer::kPoolBuffers);
}

// Every packet reads the two pacing switches on the sending thread while the session's
// login and the controller's results flip them; the last flip is what a packet reads
// afterwards.
TEST(SenderPacer, PacketsReadThePacingSwitchesWhileTheyFlip) {
  RecordingSink sink;
  CSenderPacer pacer(&sink, 0);
  std::atomic<bool> stop{false};
  std::thread packets([&] {
    uint32_t on = 0;
    while (!stop.load()) on += uint32_t(pacer.V1Pacing()) + uint32_t(pacer.V0PacingOn());
    EXPECT_GE(on, 0u);
  });
  for (uint32_t i = 0; i < 2000; ++i) {
    pacer.SetV1Pacing(i % 2 == 0);
    pacer.UpdatePacingRate(i % 3 == 0 ? 800 : CSenderPacer::kV0PacingLimitKbps * 2, i);
  }
  stop = true;
  packets.join();
  // The last round is i = 1999. It is odd, so V1 pacing ends off; 1999 % 3 is 1, so the last rate
  // is twice the limit and byte-window pacing ends off too.
  EXPECT_FALSE(pacer.V1Pacing());
  EXPECT_FALSE(pacer.V0PacingOn());
  pacer.UpdatePacingRate(800, 3000);
  EXPECT_TRUE(pacer.V0PacingOn());
}

}  // namespace
