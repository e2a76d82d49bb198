#include "Sonvix/congestionController/TransportFeedbackProxy.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "Sonvix/congestionController/TransportFeedback.h"
#include "tests/congestionController/CcLogRecorder.h"

using bitrate_controller::TransportFeedback;
using bitrate_controller::TransportFeedbackProxy;

namespace {

std::unique_ptr<TransportFeedback> BuildAndParse(TransportFeedbackProxy& proxy) {
  std::vector<uint8_t> buffer(2048);
  uint32_t position = 0;
  if (!proxy.BuildFeedbackPacket(buffer.data(), &position, static_cast<uint32_t>(buffer.size()))) return nullptr;
  return TransportFeedback::ParseFrom(buffer.data(), position);
}

std::vector<uint16_t> Sequences(const TransportFeedback& feedback) {
  std::vector<uint16_t> out;
  for (const auto& packet : feedback.GetReceivedPackets()) out.push_back(packet.sequence);
  return out;
}

}  // namespace

TEST(TransportFeedbackProxy, APacketFarFromTheWindowStartsANewRecording) {
  TransportFeedbackProxy proxy;
  proxy.OnPacketArrival(300, 1000);
  EXPECT_EQ(proxy.WindowStart(), 300);
  proxy.OnPacketArrival(600, 1010);
  EXPECT_EQ(proxy.WindowStart(), 600);
  EXPECT_EQ(proxy.RecordedCount(), 1u);
  auto report = BuildAndParse(proxy);
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(Sequences(*report), std::vector<uint16_t>{600});
  EXPECT_EQ(report->GetFeedbackSequenceNumber(), 0);
}

TEST(TransportFeedbackProxy, AFreshRecorderTakesAStreamFirstSeenHighUp) {
  TransportFeedbackProxy proxy;
  for (uint16_t seq = 40000; seq < 40010; ++seq) proxy.OnPacketArrival(seq, 5000 + seq - 40000);
  auto report = BuildAndParse(proxy);
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->GetBaseSequence(), 40000);
  EXPECT_EQ(report->GetReceivedPackets().size(), 10u);
}

TEST(TransportFeedbackProxy, AStreamPastTheWrapKeepsBeingRecordedAfterANewRecording) {
  TransportFeedbackProxy proxy;
  uint16_t seq = 65000;
  int64_t ms = 0;
  for (int i = 0; i < 1000; ++i) {  // runs past 65535, reported every 100 packets
    proxy.OnPacketArrival(seq++, ms++);
    if (i % 100 == 99) {
      ASSERT_NE(BuildAndParse(proxy), nullptr);
    }
  }
  seq += 400;  // a gap: the recorder starts again, above 65535 in unwrapped numbers
  for (int i = 0; i < 20; ++i) proxy.OnPacketArrival(seq++, ms++);
  auto report = BuildAndParse(proxy);
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->GetBaseSequence(), static_cast<uint16_t>(seq - 20));
  EXPECT_EQ(report->GetReceivedPackets().size(), 20u);
}

TEST(TransportFeedbackProxy, AReportStopsAtAPacketTooLateForItAndTheNextStartsThere) {
  TransportFeedbackProxy proxy;
  proxy.OnPacketArrival(10, 1000);
  proxy.OnPacketArrival(11, 1000 + 8200);
  auto first = BuildAndParse(proxy);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Sequences(*first), std::vector<uint16_t>{10});
  auto second = BuildAndParse(proxy);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Sequences(*second), std::vector<uint16_t>{11});
  EXPECT_EQ(second->GetFeedbackSequenceNumber(), 1);
  EXPECT_EQ(BuildAndParse(proxy), nullptr);  // nothing new
}

TEST(TransportFeedbackProxy, ReportedEntriesGoOnceHalfASecondOld) {
  TransportFeedbackProxy proxy;
  for (uint16_t seq = 0; seq < 5; ++seq) proxy.OnPacketArrival(seq, 100 + seq);
  ASSERT_NE(BuildAndParse(proxy), nullptr);
  proxy.OnPacketArrival(5, 400);  // not yet 500 ms after any of them
  EXPECT_EQ(proxy.RecordedCount(), 6u);
  ASSERT_NE(BuildAndParse(proxy), nullptr);
  proxy.OnPacketArrival(6, 603);  // 500 ms after 0..3
  EXPECT_EQ(proxy.RecordedCount(), 3u);
}

TEST(TransportFeedbackProxy, AReorderedPacketRebuildsTheReportWithIt) {
  TransportFeedbackProxy proxy;
  proxy.OnPacketArrival(1, 100);
  proxy.OnPacketArrival(2, 101);
  ASSERT_NE(BuildAndParse(proxy), nullptr);
  proxy.OnPacketArrival(0, 102);  // older than the window: the window moves back to it
  auto report = BuildAndParse(proxy);
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(Sequences(*report), (std::vector<uint16_t>{0, 1, 2}));
}

TEST(TransportFeedbackProxy, ArrivalTimesOutOfBoundsAreIgnoredWithALine) {
  CcLogRecorder log;
  TransportFeedbackProxy proxy;
  proxy.OnPacketArrival(1, -1);
  proxy.OnPacketArrival(2, 9223372036854776LL);
  EXPECT_EQ(proxy.RecordedCount(), 0u);
  EXPECT_TRUE(log.Has("Arrival time out of bounds:-1 "));
  EXPECT_TRUE(log.Has("Arrival time out of bounds:9223372036854776 "));
}
