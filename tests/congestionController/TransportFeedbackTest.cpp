#include "Sonvix/congestionController/TransportFeedback.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "tests/congestionController/CcLogRecorder.h"

using bitrate_controller::TransportFeedback;

namespace {

std::vector<uint8_t> Body(const TransportFeedback& feedback) {
  std::vector<uint8_t> out(4096);
  uint32_t position = 0;
  EXPECT_TRUE(feedback.Serialize(out.data(), &position, static_cast<uint32_t>(out.size())));
  out.resize(position);
  return out;
}

uint16_t ChunkAt(const std::vector<uint8_t>& body, size_t offset) {
  return static_cast<uint16_t>((body[offset] << 8) | body[offset + 1]);
}

// A report starting at sequence 0 with its reference time at 0.
TransportFeedback ReportAtZero() {
  TransportFeedback feedback;
  feedback.SetBase(0, 0);
  return feedback;
}

}  // namespace

TEST(TransportFeedback, WithoutStatusesNothingIsWritten) {
  TransportFeedback feedback;
  uint8_t buffer[64];
  std::memset(buffer, 0xAA, sizeof(buffer));
  uint32_t position = 8;
  EXPECT_FALSE(feedback.Serialize(buffer, &position, sizeof(buffer)));
  EXPECT_EQ(position, 8u);
  EXPECT_EQ(buffer[8], 0xAA);
}

TEST(TransportFeedback, TwentyPacketsWithSmallDeltasAreOneRunLengthChunk) {
  TransportFeedback feedback = ReportAtZero();
  for (uint16_t seq = 0; seq < 20; ++seq) ASSERT_TRUE(feedback.AddReceivedPacket(seq, seq * 1000));
  const auto body = Body(feedback);
  ASSERT_EQ(body.size(), 40u);  // 16 + one chunk + 20 one-byte deltas + 2 padding
  EXPECT_EQ(ChunkAt(body, 16), 0x2014);
  EXPECT_EQ(body[18], 0);
  EXPECT_EQ(body[19], 4);
  EXPECT_EQ(body[38], 0);
  EXPECT_EQ(body[39], 0);
}

TEST(TransportFeedback, MixedStatusesWithoutLargeDeltasAreAOneBitVector) {
  TransportFeedback feedback = ReportAtZero();
  const bool received[] = {true, false, true, true, false, true, true, true};
  for (uint16_t seq = 0; seq < 8; ++seq) {
    if (received[seq]) {
      ASSERT_TRUE(feedback.AddReceivedPacket(seq, seq * 1000));
    }
  }
  const auto body = Body(feedback);
  EXPECT_EQ(ChunkAt(body, 16), 0xADC0);
  EXPECT_EQ(feedback.GetStatusCount(), 8);
}

TEST(TransportFeedback, ADeltaOfMinusOneTickIsALargeSymbolFFFF) {
  TransportFeedback feedback;
  feedback.SetBase(0, 1000000);  // 15 ticks of 64 ms: 960,000 us
  ASSERT_TRUE(feedback.AddReceivedPacket(0, 960000 - 250));
  const auto body = Body(feedback);
  EXPECT_EQ(ChunkAt(body, 16), 0x4001);  // run of one symbol 2
  EXPECT_EQ(body[18], 0xFF);
  EXPECT_EQ(body[19], 0xFF);
}

TEST(TransportFeedback, ATimeStampMoreThan32767TicksOnCannotBeAdded) {
  CcLogRecorder log;
  TransportFeedback feedback = ReportAtZero();
  ASSERT_TRUE(feedback.AddReceivedPacket(0, 0));
  EXPECT_FALSE(feedback.AddReceivedPacket(1, 8200000));
  EXPECT_TRUE(log.Has("Delta value too large ( >= 2^16 ticks )"));
  EXPECT_EQ(feedback.GetStatusCount(), 1);
  EXPECT_EQ(feedback.GetReceivedPackets().size(), 1u);
}

TEST(TransportFeedback, OlderSequencesAreRefusedAndGapsBecomeNotReceived) {
  TransportFeedback feedback;
  feedback.SetBase(65530, 0);
  ASSERT_TRUE(feedback.AddReceivedPacket(65531, 1000));
  ASSERT_TRUE(feedback.AddReceivedPacket(2, 2000));  // across the wrap: 65530, 65532..1 not received
  EXPECT_FALSE(feedback.AddReceivedPacket(65535, 3000));
  EXPECT_EQ(feedback.GetStatusCount(), 9);
  auto parsed = TransportFeedback::ParseFrom(Body(feedback).data(), static_cast<uint32_t>(Body(feedback).size()));
  ASSERT_NE(parsed, nullptr);
  ASSERT_EQ(parsed->GetReceivedPackets().size(), 2u);
  EXPECT_EQ(parsed->GetReceivedPackets()[0].sequence, 65531);
  EXPECT_EQ(parsed->GetReceivedPackets()[1].sequence, 2);
  EXPECT_EQ(parsed->GetReceivedPackets()[1].deltaTicks, 4);
}

TEST(TransportFeedback, ATooSmallBufferIsRefusedWithItsLine) {
  CcLogRecorder log;
  TransportFeedback feedback = ReportAtZero();
  ASSERT_TRUE(feedback.AddReceivedPacket(0, 0));
  uint8_t buffer[24];
  uint32_t position = 0;  // 23 bytes counted, rounded up to 24: fits exactly
  EXPECT_TRUE(feedback.Serialize(buffer, &position, sizeof(buffer)));
  EXPECT_EQ(position, 20u);
  position = 4;
  EXPECT_FALSE(feedback.Serialize(buffer, &position, sizeof(buffer)));
  EXPECT_TRUE(log.Has("ERR,buff over flow."));
}

// A parsed report counts only the bytes it read, with no room for padding: written at a
// position that is not a multiple of 4, its padding must still fit the buffer.
TEST(TransportFeedbackParse, AParsedReportWrittenAgainStaysInsideTheBuffer) {
  // base 1, one status of symbol 1 with delta 5: 19 bytes read, 20 with padding.
  const std::vector<uint8_t> body = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0x20, 0x01, 5, 0};
  auto parsed = TransportFeedback::ParseFrom(body.data(), static_cast<uint32_t>(body.size()));
  ASSERT_NE(parsed, nullptr);
  ASSERT_EQ(parsed->GetSizeBytes(), 19u);
  CcLogRecorder log;
  // At position 3 the body ends at 22 and its padding at 24.
  std::vector<uint8_t> exact(24, 0xEE);
  uint32_t position = 3;
  ASSERT_TRUE(parsed->Serialize(exact.data(), &position, static_cast<uint32_t>(exact.size())));
  EXPECT_EQ(position, 24u);
  EXPECT_EQ(std::vector<uint8_t>(exact.begin() + 3, exact.begin() + 24),
            std::vector<uint8_t>({0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0x20, 0x01, 5, 0, 0}));
  auto heap = std::make_unique<uint8_t[]>(23);  // on the heap, so a write past it is caught
  position = 3;
  EXPECT_FALSE(parsed->Serialize(heap.get(), &position, 23));
  EXPECT_EQ(position, 3u);
  EXPECT_TRUE(log.Has("ERR,buff over flow."));
}

TEST(TransportFeedbackParse, MalformedBodiesFailWithTheirLines) {
  struct Case {
    const char* name;
    std::vector<uint8_t> body;
    const char* line;
  } cases[] = {
      {"17 bytes", std::vector<uint8_t>(17, 0), "Buffer too small (17 bytes) to fit a FeedbackPacket. Minimum size ="},
      {"count 0", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0x20, 0x01}, "Empty feedback messages not allowed."},
      {"no delta byte", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0x20, 0x01},
       "Buffer overflow while parsing packet."},
      {"chunks short of the count", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 9, 0, 0, 0, 0, 0x20, 0x01, 5},
       "Buffer overflow while parsing packet."},
      {"half a large delta", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0x40, 0x01, 5},
       "Buffer overflow while parsing packet."},
      // two-bit vector: symbol 1 then symbol 3 (second status is sequence 8)
      {"symbol 3", {0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 2, 0, 0, 0, 0, 0xD0 | 0x0C, 0x00, 5, 6},
       "Invalid delta_size for seq_no 8"},
  };
  for (const Case& c : cases) {
    CcLogRecorder log;
    EXPECT_EQ(TransportFeedback::ParseFrom(c.body.data(), static_cast<uint32_t>(c.body.size())), nullptr) << c.name;
    EXPECT_TRUE(log.Has(c.line)) << c.name << ": " << (log.lines().empty() ? "" : log.lines().back());
  }
}

TEST(TransportFeedbackParse, ReadsEveryChunkFormAndSignExtendsTheReferenceTime) {
  // base 100, 17 statuses: run of 3 symbol 1; one-bit vector 1,0,1,1,0,1,1,1,0...; then
  // reference time -2 (0xFFFFFE), feedback count 9.
  const std::vector<uint8_t> body = {0, 0, 0, 1, 0, 0, 0, 2, 0, 100, 0, 17, 0xFF, 0xFF, 0xFE, 9,
                                     0x20, 0x03, 0xAD, 0xC0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0};
  auto parsed = TransportFeedback::ParseFrom(body.data(), static_cast<uint32_t>(body.size()));
  ASSERT_NE(parsed, nullptr);
  EXPECT_EQ(parsed->GetSenderSsrc(), 1u);
  EXPECT_EQ(parsed->GetMediaSsrc(), 2u);
  EXPECT_EQ(parsed->GetBaseSequence(), 100);
  EXPECT_EQ(parsed->GetStatusCount(), 17);
  EXPECT_EQ(parsed->GetBaseTimeTicks(), -2);
  EXPECT_EQ(parsed->GetBaseTimeUs(), -128000);
  EXPECT_EQ(parsed->GetFeedbackSequenceNumber(), 9);
  const std::vector<uint16_t> expectSeqs = {100, 101, 102, 103, 105, 106, 108, 109, 110};
  ASSERT_EQ(parsed->GetReceivedPackets().size(), expectSeqs.size());
  for (size_t i = 0; i < expectSeqs.size(); ++i) {
    EXPECT_EQ(parsed->GetReceivedPackets()[i].sequence, expectSeqs[i]);
    EXPECT_EQ(parsed->GetReceivedPackets()[i].deltaTicks, static_cast<int16_t>(i + 1));
  }
  EXPECT_EQ(parsed->GetChunks(), std::vector<uint16_t>{0x2003});
}
