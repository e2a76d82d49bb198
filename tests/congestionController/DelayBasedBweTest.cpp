/*
 * Drives the bandwidth estimator and the probe estimator with hand-made packet feedbacks and
 * checks the targets they return. Received builds one packet; Stream and ProbeCluster build whole
 * feedbacks with a chosen delay growth or packet spacing. The bandwidth tests pass the time of
 * each feedback themselves, so limits such as the two seconds of silence can be hit to the
 * millisecond.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "CcLogRecorder.h"
#include "Sonvix/congestionController/JWDelayBasedBwe.h"
#include "Sonvix/congestionController/ProbeClusterEstimator.h"

namespace {

using bitrate_controller::JWDelayBasedBwe;
using bitrate_controller::PacketFeedbackEntry;
using bitrate_controller::ProbeClusterEstimator;

// A sendMs of -1 marks an unknown send time, and the default cluster of -1 a packet that belongs
// to no probe.
PacketFeedbackEntry Received(int64_t sendMs, int64_t arrivalMs, uint64_t bytes = 1000, int cluster = -1,
                             int minProbes = 0, int minBytes = 0) {
  PacketFeedbackEntry packet;
  packet.sendTimeMs = sendMs;
  packet.arrivalTimeMs = arrivalMs;
  packet.payloadSize = bytes;
  packet.probeClusterId = cluster;
  packet.probeClusterMinProbes = minProbes;
  packet.probeClusterMinBytes = minBytes;
  return packet;
}

// A packet every 10 ms whose one-way delay grows by extraMs per packet, reported in
// feedbacks of five at the last one's arrival.
class Stream {
 public:
  explicit Stream(double extraMs) : m_extraMs(extraMs) {}
  std::vector<PacketFeedbackEntry> NextFeedback() {
    std::vector<PacketFeedbackEntry> packets;
    for (int i = 0; i < 5; ++i, ++m_index) {
      // The index runs on across feedbacks, so the ramp has no break. With extraMs 3 the first
      // five packets arrive at 10050, 10063, 10076, 10089 and 10102, and the next feedback goes on
      // with 10115.
      const int64_t sendMs = 10000 + 10 * m_index;
      packets.push_back(Received(sendMs, sendMs + 50 + static_cast<int64_t>(m_extraMs * m_index)));
    }
    m_nowMs = packets.back().arrivalTimeMs;
    return packets;
  }
  // When the last feedback was sent.
  int64_t NowMs() const { return m_nowMs; }

 private:
  double m_extraMs;
  int m_index = 0;
  int64_t m_nowMs = 0;
};

// The fifth feedback in a run without send times halves the target and starts a new run. From
// 1,000,000 that gives 500,000 at i = 4 and 250,000 at i = 9; with no start bitrate set, the first
// half of 15,000,000 implies 30,000,000 before it.
TEST(JWDelayBasedBwe, HalvesTheEstimateAfterFiveFeedbacksWithoutSendTimes) {
  struct Case {
    std::optional<uint32_t> startBps;
    uint32_t firstHalf, secondHalf;
  } cases[] = {{std::nullopt, 15000000, 7500000}, {1000000, 500000, 250000}};
  for (const Case& c : cases) {
    CcLogRecorder log;
    JWDelayBasedBwe bwe;
    if (c.startBps) bwe.SetStartBitrate(*c.startBps);
    const std::vector<PacketFeedbackEntry> unknown = {Received(-1, 1000), Received(-1, 1010)};
    std::vector<uint32_t> targets;
    for (int i = 0; i < 10; ++i) {
      // An empty feedback in between neither counts nor breaks the run.
      if (i == 2) {
        const JWDelayBasedBwe::Result empty = bwe.IncomingPacketFeedbackVector({}, std::nullopt, 5000);
        EXPECT_FALSE(empty.updated);
      }
      const JWDelayBasedBwe::Result result = bwe.IncomingPacketFeedbackVector(unknown, std::nullopt, 5000 + i);
      EXPECT_EQ(result.updated, i == 4 || i == 9) << i;
      EXPECT_FALSE(result.probe);
      if (result.updated) targets.push_back(result.targetBitrateBps);
    }
    EXPECT_EQ(targets, (std::vector<uint32_t>{c.firstHalf, c.secondHalf}));
    // This compares the whole log, so ten such feedbacks must leave one late-feedback line, not
    // ten.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Using aimd rate control with back off factor  0.850000.",
                                                      "Very late feedback received."}));
  }
}

TEST(JWDelayBasedBwe, StartsDetectionOverAfterTwoSecondsOfSilence) {
  for (const int64_t gapMs : {2000, 2001}) {
    JWDelayBasedBwe bwe;
    bwe.SetStartBitrate(1000000);
    Stream stream(3);
    for (int i = 0; i < 40 && bwe.DetectorState() != webrtc::kBwOverusing; ++i) {
      const std::vector<PacketFeedbackEntry> packets = stream.NextFeedback();
      bwe.IncomingPacketFeedbackVector(packets, 800000, stream.NowMs());
    }
    ASSERT_EQ(bwe.DetectorState(), webrtc::kBwOverusing);
    // A packet of the last send group completes no group, so the same detector keeps
    // its state.
    const int64_t lastFeedbackMs = stream.NowMs();
    // NextFeedback moves NowMs on, which is why the last feedback's time was read first. The
    // packet taken here was sent 10 ms after the stream's last one; taking off 9 leaves 1 ms,
    // close enough to fall into the same send group.
    PacketFeedbackEntry late = stream.NextFeedback().front();
    late.sendTimeMs -= 9;
    bwe.IncomingPacketFeedbackVector({late}, 800000, lastFeedbackMs + gapMs);
    EXPECT_EQ(bwe.DetectorState(), gapMs > 2000 ? webrtc::kBwNormal : webrtc::kBwOverusing) << gapMs;
  }
}

TEST(JWDelayBasedBwe, BacksOffToTheAcknowledgedRateOnOveruse) {
  JWDelayBasedBwe bwe;
  bwe.SetStartBitrate(1000000);
  Stream stream(3);
  JWDelayBasedBwe::Result result;
  for (int i = 0; i < 40 && bwe.DetectorState() != webrtc::kBwOverusing; ++i) {
    const std::vector<PacketFeedbackEntry> packets = stream.NextFeedback();
    result = bwe.IncomingPacketFeedbackVector(packets, 400000, stream.NowMs());
  }
  ASSERT_EQ(bwe.DetectorState(), webrtc::kBwOverusing);
  // Less than half the rate got through: no need to wait for the reduction interval.
  EXPECT_TRUE(result.updated);
  // The back-off factor of 0.85 applies to the acknowledged 400,000, not to the 1,000,000 the
  // estimator started from.
  EXPECT_EQ(result.targetBitrateBps, 340000u);
}

// With no acknowledged rate to back off to, the target itself is halved, at most once per
// interval, which follows from the RTT of 150 ms. Feedbacks are 65 ms apart here (five packets, 13
// ms each), so the next halving can come with the third one, 195 ms later.
TEST(JWDelayBasedBwe, WithoutAcknowledgedRateHalvesOncePerReductionInterval) {
  JWDelayBasedBwe bwe;
  bwe.SetStartBitrate(1000000);
  bwe.OnRttUpdate(150);
  Stream stream(3);
  uint32_t lastTarget = 1000000;
  std::vector<int64_t> halvedAt;
  for (int i = 0; i < 100 && lastTarget > 100000; ++i) {
    const std::vector<PacketFeedbackEntry> packets = stream.NextFeedback();
    const JWDelayBasedBwe::Result result = bwe.IncomingPacketFeedbackVector(packets, std::nullopt, stream.NowMs());
    if (!result.updated) continue;
    if (bwe.DetectorState() == webrtc::kBwOverusing) {
      EXPECT_EQ(result.targetBitrateBps, lastTarget / 2);
      halvedAt.push_back(stream.NowMs());
    }
    lastTarget = result.targetBitrateBps;
  }
  ASSERT_GE(halvedAt.size(), 2u);
  for (size_t i = 1; i < halvedAt.size(); ++i) EXPECT_GE(halvedAt[i] - halvedAt[i - 1], 150) << i;
}

TEST(JWDelayBasedBwe, FixedTargetReportsTenMegabitsWhileTheRateControlKeepsItsOwn) {
  JWDelayBasedBwe bwe;
  bwe.SetStartBitrate(500000);
  bwe.SetFixedDelayBasedTarget(true);
  Stream stream(0);
  for (int i = 0; i < 3; ++i) {
    const std::vector<PacketFeedbackEntry> packets = stream.NextFeedback();
    const JWDelayBasedBwe::Result result = bwe.IncomingPacketFeedbackVector(packets, 500000, stream.NowMs());
    EXPECT_TRUE(result.updated);
    EXPECT_EQ(result.targetBitrateBps, 10000000u);
  }
  // Now the rate control's own value shows again. It lies just above the 500,000 it started from,
  // so the 10,000,000 was reported without being stored there.
  bwe.SetFixedDelayBasedTarget(false);
  const std::vector<PacketFeedbackEntry> packets = stream.NextFeedback();
  const JWDelayBasedBwe::Result result = bwe.IncomingPacketFeedbackVector(packets, 500000, stream.NowMs());
  EXPECT_TRUE(result.updated);
  EXPECT_GT(result.targetBitrateBps, 500000u);
  EXPECT_LT(result.targetBitrateBps, 600000u);
}

// A probe cluster of five 1,000-byte packets sent every sendGapMs and received every
// receiveGapMs.
std::vector<PacketFeedbackEntry> ProbeCluster(int cluster, int64_t sendGapMs, int64_t receiveGapMs, int minProbes = 5,
                                              int count = 5) {
  std::vector<PacketFeedbackEntry> packets;
  for (int i = 0; i < count; ++i) {
    packets.push_back(Received(1000 + i * sendGapMs, 1100 + i * receiveGapMs, 1000, cluster, minProbes, 5000));
  }
  return packets;
}

// Five packets span four gaps, so a rate counts one packet fewer: 32,000 bits in 32 ms are
// 1,000,000 bit/s. Received 10 ms apart they make 800,000, far enough below the send rate that 95
// % of it is used, while 727,272 against 800,000 is taken as it is. Gaps of 260 ms make a send
// interval of 1,040 ms, which is too long.
TEST(ProbeClusterEstimator, EstimatesTheRateAProbeClusterAchieved) {
  struct Case {
    const char* name;
    std::vector<PacketFeedbackEntry> packets;
    std::optional<int> estimate;
  } cases[] = {
      {"sent at 1,000,000, received at 1,000,000", ProbeCluster(1, 8, 8), 1000000},
      {"received faster, below twice the send rate: the send rate", ProbeCluster(1, 8, 6), 1000000},
      {"sent at 800,000, received at 727,272: the lower rate", ProbeCluster(1, 10, 11), 727272},
      {"received at 800,000: 95 % of it", ProbeCluster(1, 8, 10), 760000},
      {"received at exactly twice the send rate", ProbeCluster(1, 8, 4), 1000000},
      {"received faster than twice the send rate", ProbeCluster(1, 8, 3), std::nullopt},
      {"four of five probes are enough", ProbeCluster(1, 8, 8, 5, 4), 1000000},
      {"three of five are not", ProbeCluster(1, 8, 8, 5, 3), std::nullopt},
      {"send interval above a second", ProbeCluster(1, 260, 8), std::nullopt},
      {"receive interval of 0", ProbeCluster(1, 8, 0), std::nullopt},
  };
  for (const auto& c : cases) {
    ProbeClusterEstimator estimator;
    for (const PacketFeedbackEntry& packet : c.packets) estimator.IncomingProbePacketFeedback(packet);
    EXPECT_EQ(estimator.FetchAndResetLastEstimatedBitrateBps(), c.estimate) << c.name;
    EXPECT_EQ(estimator.FetchAndResetLastEstimatedBitrateBps(), std::nullopt) << c.name;
  }
}

TEST(ProbeClusterEstimator, ForgetsClustersNotHeardOfForASecond) {
  for (const int64_t gapMs : {1000, 1001}) {
    ProbeClusterEstimator estimator;
    // Three of the cluster's five packets: one short of an estimate.
    std::vector<PacketFeedbackEntry> packets = ProbeCluster(1, 8, 8);
    const PacketFeedbackEntry fourth = packets[3];
    packets.resize(3);
    // Another cluster's packet arrives gapMs after the first cluster's last one, then the
    // first cluster's fourth.
    packets.push_back(Received(2000, packets.back().arrivalTimeMs + gapMs, 1000, 2, 5, 5000));
    // The first three arrived at 1100, 1108 and 1116, so the other cluster's packet comes at 2116
    // or 2117. At 2117 the first cluster is forgotten, and its fourth packet stands alone, too few
    // for an estimate.
    packets.push_back(fourth);
    for (const PacketFeedbackEntry& packet : packets) estimator.IncomingProbePacketFeedback(packet);
    EXPECT_EQ(estimator.FetchAndResetLastEstimatedBitrateBps().has_value(), gapMs == 1000) << gapMs;
  }
}

TEST(JWDelayBasedBwe, AProbeEstimateBecomesTheTarget) {
  JWDelayBasedBwe bwe;
  bwe.SetStartBitrate(300000);
  const JWDelayBasedBwe::Result result = bwe.IncomingPacketFeedbackVector(ProbeCluster(3, 8, 10), 300000, 2000);
  EXPECT_TRUE(result.updated);
  EXPECT_TRUE(result.probe);
  EXPECT_EQ(result.targetBitrateBps, 760000u);
  // The rate control continues from the probe's rate.
  Stream stream(0);
  // The acknowledged 700,000 is below the target, but without over-use it must not pull the rate
  // down.
  const JWDelayBasedBwe::Result next = bwe.IncomingPacketFeedbackVector(stream.NextFeedback(), 700000, 2010);
  EXPECT_FALSE(next.probe);
  EXPECT_GE(next.targetBitrateBps, 760000u);
}

}  // namespace
