// Retransmission of layered video end to end: a steady stream of segments, a seeded lossy
// link with delay both ways, the receiver asking for what it misses and the sender's
// store answering, all on a virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Sonvix/avqostransfer/V1NackBuffer.h"
#include "Sonvix/avqostransfer/V1NackReq.h"
#include "tests/avqostransfer/QosTestHelpers.h"

namespace {

using avqos_transfer::QosNackReqV1Entry;
using avqos_transfer::V1MediaSegment;
using qostest::SeededLoss;

// A link that delays everything by `delayMs` and drops at random; deliveries in order of time.
class LossyLink {
 public:
  LossyLink(uint32_t delayMs, double loss, uint64_t seed) : m_delay(delayMs), m_loss(loss, seed) {}
  // False when the packet is lost.
  bool Send(uint32_t now, std::function<void(uint32_t)> deliver) {
    if (m_loss.Lost()) return false;
    m_queue.emplace(now + m_delay, std::move(deliver));
    return true;
  }
  void DeliverUntil(uint32_t now) {
    while (!m_queue.empty() && m_queue.begin()->first <= now) {
      auto node = m_queue.extract(m_queue.begin());
      node.mapped()(node.key());
    }
  }

 private:
  uint32_t m_delay;
  SeededLoss m_loss;
  std::multimap<uint32_t, std::function<void(uint32_t)>> m_queue;
};

struct SegmentFate {
  uint32_t due = 0;            // when the original would have arrived
  bool lost = false;           // the original was dropped
  uint32_t arrived = 0;        // first arrival, 0 = never
  int requested = 0;           // times the receiver asked for it
  std::vector<uint32_t> resends;  // when the sender wrote each copy
  bool firstResendLost = false;
};

struct NackLoop final : avqos_transfer::IV1NackBufferListener {
  static constexpr uint32_t kOneWayMs = 20;
  static constexpr uint32_t kStart = 1000000;

  explicit NackLoop(double loss = 0.10, int reported = 10) : forward{kOneWayMs, loss, 7}, reportedLoss(reported) {
    buffer.SetListener(this);
  }

  LossyLink forward;
  LossyLink backward{kOneWayMs, 0, 8};  // requests get through
  int reportedLoss;
  avqos_transfer::V1NackReq req;
  avqos_transfer::V1NackBuffer buffer;
  std::vector<SegmentFate> fates;
  uint32_t now = kStart;

  void Arrive(uint32_t at, uint16_t seq, bool repaired) {
    SegmentFate& fate = fates[seq];
    if (fate.arrived == 0) fate.arrived = at;
    req.ReceivedPacket(at, seq, 0, repaired);
    Request(at);
  }
  void Request(uint32_t at) {
    QosNackReqV1Entry rows[256];
    const int n = req.BuildRequests(at, rows);
    std::vector<uint16_t> seqs;
    for (int i = 0; i < n; ++i) {
      for (uint32_t bit = 0; bit < 32; ++bit) {
        if (rows[i].bitmap & (1u << bit)) seqs.push_back(static_cast<uint16_t>(rows[i].base + bit));
      }
    }
    if (seqs.empty()) return;
    for (uint16_t s : seqs) ++fates[s].requested;
    backward.Send(at, [this, seqs](uint32_t t) { buffer.OnNackReq(t, seqs); });
  }
  void OnResendSegment(const std::shared_ptr<V1MediaSegment>&, uint16_t seq) override {
    SegmentFate& fate = fates[seq];
    fate.resends.push_back(now);
    const bool sent = forward.Send(now, [this, seq](uint32_t t) { Arrive(t, seq, true); });
    if (fate.resends.size() == 1) fate.firstResendLost = !sent;
  }
  void OnProbeSegment(const std::shared_ptr<V1MediaSegment>&, uint16_t) override {}

  // 30 frames a second of `perFrame` segments of 1,000 bytes, for `seconds`, then a
  // second more for the last requests.
  void Run(int seconds, int perFrame) {
    std::vector<uint8_t> bytes(1000, 0);
    const auto segment = V1MediaSegment::Make(bytes.data(), 1000, 0, 0, 0);
    const uint32_t end = kStart + seconds * 1000u;
    uint16_t seq = 0;
    for (int frame = 0;; ++frame) {
      const uint32_t frameTime = kStart + frame * 1000u / 30;
      for (; now < frameTime; ++now) Step();
      if (now >= end) break;
      for (int i = 0; i < perFrame; ++i, ++seq) {
        buffer.Add(now, segment, seq);
        fates.push_back({now + kOneWayMs, false, 0, 0, {}, false});
        const uint16_t s = seq;
        fates.back().lost = !forward.Send(now, [this, s](uint32_t t) { Arrive(t, s, false); });
      }
    }
    for (; now < end + 1000; ++now) Step();
  }
  void Step() {
    forward.DeliverUntil(now);
    backward.DeliverUntil(now);
    // The receiver's 10 ms timer; the sender hears the loss once a second.
    if (now % 10 == 0) {
      req.UpdateRtt(2 * kOneWayMs, 10);
      Request(now);
    }
    if (now % 1000 == 0) buffer.UpdateState(reportedLoss, 0, 2 * kOneWayMs);
  }
};

// 10 % of the media packets are lost, none of the requests. The receiver asks for a gap
// only once 8 newer segments are in (the loss is 3 % or more), which at 150 segments a
// second takes up to two frames, 67 ms. A segment whose first resend is lost as well
// gets its second one no sooner than half an RTT (at least 20 ms) after the first: at
// 1.2 Mbit/s and 40 ms RTT up to 137 ms after its loss, past three RTTs. Those are held
// to four RTTs and counted; every other loss must be repaired within three.
TEST(V1NackLoop, AtTenPercentLossEveryLostSegmentIsResentWithinThreeRtts) {
  for (const int perFrame : {5, 10}) {
    SCOPED_TRACE(perFrame * 240);  // kbit/s
    NackLoop loop;
    loop.Run(20, perFrame);
    const uint32_t rtt = 2 * NackLoop::kOneWayMs;
    int lost = 0;
    int secondRound = 0;
    int pastThreeRtts = 0;
    uint32_t worst[2] = {};  // repaired by the first resend, by a later one
    for (size_t s = 0; s < loop.fates.size(); ++s) {
      const SegmentFate& fate = loop.fates[s];
      EXPECT_LE(fate.requested, 33) << s;
      if (!fate.lost) continue;
      ++lost;
      std::string trace;
      for (uint32_t t : fate.resends) trace += " +" + std::to_string(t - fate.due);
      ASSERT_NE(fate.arrived, 0u) << "segment " << s << " never arrived; asked " << fate.requested << " times";
      const uint32_t delay = fate.arrived - fate.due;
      if (fate.firstResendLost) ++secondRound;
      if (delay > 3 * rtt) ++pastThreeRtts;
      worst[fate.firstResendLost] = std::max(worst[fate.firstResendLost], delay);
      EXPECT_LE(delay, (fate.firstResendLost ? 4 : 3) * rtt)
          << "segment " << s << " lost at " << fate.due - NackLoop::kStart << " ms, repaired " << delay
          << " ms later; asked " << fate.requested << " times; copies sent at" << trace;
    }
    std::printf("%d kbit/s: lost %d of %zu; worst repair %u ms; %d needed a second resend, worst %u ms, %d past 3 RTTs\n",
                perFrame * 240, lost, loop.fates.size(), worst[0], secondRound, worst[1], pastThreeRtts);
    EXPECT_GT(lost, static_cast<int>(loop.fates.size() / 20));  // the link did lose about 10 %
  }
}

// The relay's limit on resends (twice the receiver's stream rate) leaves room for an
// honest lossy receiver: at 5 % loss it still gets at least 99 % of the segments.
TEST(V1NackLoop, AtFivePercentLossTheResendLimitStillRepairsNinetyNinePercent) {
  NackLoop loop(0.05, 5);
  loop.buffer.SetReceiverBounds(true);
  loop.Run(20, 10);
  size_t arrived = 0;
  for (const SegmentFate& fate : loop.fates) arrived += fate.arrived != 0;
  EXPECT_GE(arrived * 100, loop.fates.size() * 99) << arrived << " of " << loop.fates.size();
}

}  // namespace
