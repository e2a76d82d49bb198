/*
 * Feeds runs of frames to WFecEncoder and checks what each Encode call puts out: group, index and
 * last flag of every packet, the bytes of the repairs, and the store behind GetFrame. EncodeFrame
 * and Describe turn one call's raw output into a short string such as "repair 0.5L data 1.1".
 * Repair bytes are compared with wfec_encode run on the same data. AdjustFECParam has to accept a
 * shape before frames are encoded, and a frame's place in the run decides its group and index. The
 * store tests freeze the clock, since entries expire by age.
 */
#include "Sonvix/avqostransfer/WFecEncoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sonvix/avqostransfer/wfec.h"
#include "platform/clock.h"
#include "tests/avqostransfer/QosTestHelpers.h"

using avqos_transfer::FecGroupOf;
using avqos_transfer::FecIndexOf;
using avqos_transfer::FecLastOf;
using avqos_transfer::WFecEncoder;

namespace {

// One packet taken apart: the fields of its header word, and the payload without the two header
// bytes.
struct Emitted {
  uint16_t group;
  uint8_t index;
  bool last;
  std::vector<uint8_t> payload;
};

// One Encode call of a frame filled with `fill`.
std::vector<Emitted> EncodeFrame(WFecEncoder& encoder, int framelen, uint8_t fill) {
  std::vector<uint8_t> frame(framelen, fill);
  // Room for a repair and a data packet, each with two header bytes. A repair is as long as the
  // encoder's framelen, so with repairs on, callers pass frames of that full length.
  std::vector<uint8_t> out(2 * (framelen + 2));
  // A refused Encode leaves count as it was; -1 then makes the loop below run zero times and the
  // result empty.
  int count = -1;
  int lengths[2] = {};
  encoder.Encode(frame.data(), framelen, out.data(), &count, lengths);
  std::vector<Emitted> emitted;
  size_t offset = 0;
  for (int i = 0; i < count; ++i) {
    // The header word is little-endian: bytes 0x01 0x02 give 0x0201.
    const uint16_t word = static_cast<uint16_t>(out[offset] | (out[offset + 1] << 8));
    emitted.push_back({FecGroupOf(word), FecIndexOf(word), FecLastOf(word),
                       {out.begin() + offset + 2, out.begin() + offset + lengths[i]}});
    // lengths[i] includes the two header bytes, so the sum lands on the next packet's header.
    offset += lengths[i];
  }
  return emitted;
}

// The index alone tells a repair from data: indexes from k up are repairs. A caller whose shape
// has another k must pass it, or repairs are named as data.
std::string Describe(const std::vector<Emitted>& packets, int k = 4) {
  std::string out;
  for (const auto& p : packets) {
    out += (out.empty() ? "" : " ") + std::string(p.index >= k ? "repair " : "data ") + std::to_string(p.group) + "." +
           std::to_string(p.index) + (p.last ? "L" : "");
  }
  return out;
}

// Time stands still unless a test advances it, so the age of a stored packet is exact. The clock
// is reset afterwards to keep the frozen time out of other tests.
class WFecEncoderStore : public ::testing::Test {
 protected:
  void SetUp() override { platform::FreezeClockForTest(); }
  void TearDown() override { platform::ResetClockForTest(); }
};


TEST(WFecEncoder, WithoutRepairEveryFrameIsOneDataPacketAndTheLastOfAGroupIsFlagged) {
  WFecEncoder encoder;
  ASSERT_TRUE(encoder.AdjustFECParam(4, 0, 16, 0));
  std::string all;
  for (int i = 0; i < 5; ++i) all += Describe(EncodeFrame(encoder, 16, static_cast<uint8_t>(i))) + ";";
  EXPECT_EQ(all, "data 0.0;data 0.1;data 0.2;data 0.3L;data 1.0;");
}

// With repairs on, the last flag moves from the final data packet to the final repair. Here k is 4
// and r is 2, so group 0's repairs have indexes 4 and 5, and they travel one per call with frames
// 4 and 5.
TEST(WFecEncoder, RepairsOfAGroupGoAheadOfTheFirstDataPacketsOfTheNext) {
  WFecEncoder encoder;
  ASSERT_TRUE(encoder.AdjustFECParam(4, 2, 16, 4));
  std::vector<std::vector<uint8_t>> group0;
  std::vector<std::string> calls;
  std::vector<std::vector<Emitted>> emitted;
  for (int i = 0; i < 8; ++i) {
    emitted.push_back(EncodeFrame(encoder, 16, static_cast<uint8_t>(0x10 + i)));
    calls.push_back(Describe(emitted.back()));
    // During the first four calls there is no earlier group to repair, so element 0 is the data
    // packet.
    if (i < 4) group0.push_back(emitted.back()[0].payload);
  }
  EXPECT_EQ(calls[4], "repair 0.4 data 1.0");
  EXPECT_EQ(calls[5], "repair 0.5L data 1.1");
  EXPECT_EQ(calls[6], "data 1.2");
  EXPECT_EQ(calls[7], "data 1.3");
  // The repairs are the code's repair packets of group 0.
  wfec_t* code = wfec_new(4, 8);
  std::vector<const uint8_t*> data;
  for (const auto& p : group0) data.push_back(p.data());
  std::vector<uint8_t> repair(16);
  wfec_encode(code, data.data(), repair.data(), 5, 16);
  EXPECT_EQ(emitted[5][0].payload, repair);
  wfec_free(code);

  // r from 2 to 1, same shape: no reset, the next group has one repair packet.
  ASSERT_TRUE(encoder.AdjustFECParam(4, 1, 16, 4));
  // Group 1's data went out while r was 2, but its repairs had not started. The new r applies to
  // them: index 4 is the only one and carries the last flag.
  EXPECT_EQ(Describe(EncodeFrame(encoder, 16, 1)), "repair 1.4L data 2.0");
  EXPECT_EQ(Describe(EncodeFrame(encoder, 16, 1)), "data 2.1");
}

// Every repair packet is the code's repair packet of the previous group's data (frames
// shorter than framelen count as zero-padded), whatever r does between and inside groups.
TEST(WFecEncoder, EveryRepairIsTheCodesRepairOfThePreviousGroupAsRChanges) {
  struct Shape {
    int k, maxr, framelen;
    std::vector<int> rPerCall;  // r set before each call (-1: unchanged)
  };
  const std::vector<Shape> shapes = {
      {4, 4, 1000, {4}},
      {8, 8, 1400, {3}},
      {16, 16, 200, {16}},
      {4, 4, 64, {1, -1, -1, -1, -1, 3, -1, -1, 2, -1, -1, -1, 4, -1, 1, -1, 4}},  // raised and lowered mid-group
      {3, 2, 37, {2, -1, -1, -1, 0, -1, -1, 2}},
  };
  uint32_t seed = 12345;
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.k * 100 + shape.maxr);
    WFecEncoder encoder;
    ASSERT_TRUE(encoder.AdjustFECParam(shape.k, shape.rPerCall[0], shape.framelen, shape.maxr));
    wfec_t* code = wfec_new(shape.k, shape.k + shape.maxr);
    std::vector<std::vector<uint8_t>> groups[2];  // frames of the current and previous group, padded
    int r = shape.rPerCall[0];
    int repairs = 0;
    for (int call = 0; call < 12 * shape.k; ++call) {
      // AdjustFECParam is called just when r really changes, while k, framelen and maxr stay the
      // same, so the group in progress has to survive the call.
      if (call < int(shape.rPerCall.size()) && shape.rPerCall[call] >= 0 && shape.rPerCall[call] != r) {
        r = shape.rPerCall[call];
        ASSERT_TRUE(encoder.AdjustFECParam(shape.k, r, shape.framelen, shape.maxr));
      }
      // The shift leaves at most 65535, so the cast stays positive and len falls in 1..framelen.
      const int len = 1 + int((seed = seed * 1103515245u + 12345u) >> 16) % shape.framelen;
      std::vector<uint8_t> frame(len);
      for (auto& b : frame) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
      // Sized by framelen and not by len, because a repair has the full framelen even when the
      // frame sent with it is short.
      std::vector<uint8_t> out(2 * (shape.framelen + 2));
      int count = 0;
      int lengths[2] = {};
      encoder.Encode(frame.data(), len, out.data(), &count, lengths);
      ASSERT_GE(count, 1);
      // Two packets mean a repair comes first in out. Its index picks the row of the code to
      // compare with, and comparing whole vectors also checks that its length is framelen.
      if (count == 2) {
        const uint8_t index = FecIndexOf(static_cast<uint16_t>(out[0] | (out[1] << 8)));
        ASSERT_EQ(groups[1].size(), size_t(shape.k));
        std::vector<const uint8_t*> data;
        for (const auto& f : groups[1]) data.push_back(f.data());
        std::vector<uint8_t> expected(shape.framelen);
        wfec_encode(code, data.data(), expected.data(), index, shape.framelen);
        ASSERT_EQ(std::vector<uint8_t>(out.begin() + 2, out.begin() + lengths[0]), expected) << "call " << call;
        ++repairs;
      }
      // Padded only after Encode has seen the true length. The reference needs all k sources at
      // framelen.
      frame.resize(shape.framelen, 0);
      groups[0].push_back(frame);
      if (int(groups[0].size()) == shape.k) {
        // The group is handed over after the repair check, so a repair sent with the first frame
        // of a group is checked against the group just finished. clear() brings the moved-from
        // vector back to a known empty state.
        groups[1] = std::move(groups[0]);
        groups[0].clear();
      }
    }
    // Without this, a shape whose calls gave no repair would pass with nothing compared.
    EXPECT_GT(repairs, 0);
    wfec_free(code);
  }
}

TEST(WFecEncoder, RefusesShapesItCannotCache) {
  qostest::QosLogLines log;
  WFecEncoder encoder;
  // maxr 5 is more than k 4. At one repair per call, five repairs would not fit in the four calls
  // of the next group; the shape with 4 and 4 is accepted above.
  EXPECT_FALSE(encoder.AdjustFECParam(4, 1, 16, 5));
  EXPECT_TRUE(log.HasPrefix("ERR:AdjustFECParam stmid[0] CacheGroup[3] over 2"));
  std::vector<uint8_t> frame(16), out(64);
  int count = 7;
  int lengths[2];
  encoder.Encode(frame.data(), 16, out.data(), &count, lengths);
  EXPECT_EQ(count, 7);  // no code: refused
  EXPECT_FALSE(encoder.AdjustFECParam(0, 0, 16, 0));
  // r has to lie in 0..maxr: 3 is over 2, and -1 below is under 0.
  EXPECT_FALSE(encoder.AdjustFECParam(4, 3, 16, 2));
  EXPECT_FALSE(encoder.AdjustFECParam(4, -1, 16, 2));
  EXPECT_TRUE(log.HasPrefix("ERR:AdjustFECParam stmid[0] args[4 3 16 2] Error"));
}

// Group numbers run from 0 to 1023 and then start over. With k 1 each call completes a group, so
// 1,023 calls use up groups 0 to 1022. The repair belongs to the group before, so it must say 1023
// while the data packet already says 0.
TEST(WFecEncoder, RepairsSentDuringGroupZeroCarryGroup1023) {
  WFecEncoder encoder;
  ASSERT_TRUE(encoder.AdjustFECParam(1, 1, 8, 1));
  for (int i = 0; i < 1023; ++i) EncodeFrame(encoder, 8, 0);
  EXPECT_EQ(Describe(EncodeFrame(encoder, 8, 0), 1), "repair 1022.1L data 1023.0");
  EXPECT_EQ(Describe(EncodeFrame(encoder, 8, 0), 1), "repair 1023.1L data 0.0");
  EXPECT_EQ(Describe(EncodeFrame(encoder, 8, 0), 1), "repair 0.1L data 1.0");
}

TEST_F(WFecEncoderStore, SavedPacketsAnswerNacksAndExpireAfterASecond) {
  WFecEncoder encoder;
  ASSERT_TRUE(encoder.AdjustFECParam(4, 0, 8, 0));
  for (int i = 0; i < 20; ++i) EncodeFrame(encoder, 8, static_cast<uint8_t>(i));
  const uint8_t* data = nullptr;
  int length = -1;
  // The key is group * 32 + index. Frame 9 is 2 * 4 + 1, so its key is 65; the 10 bytes are the
  // header word and 8 bytes of payload.
  encoder.GetFrame(2 * 32 + 1, &data, &length);  // group 2, index 1: frame 9
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(length, 10);
  EXPECT_EQ(data[2], 9);
  const uint8_t* untouched = nullptr;
  int untouchedLength = -1;
  // Twenty frames fill groups 0 to 4, so group 7 was never saved. A miss leaves both outputs as
  // they were.
  encoder.GetFrame(7 * 32, &untouched, &untouchedLength);
  EXPECT_EQ(untouched, nullptr);
  EXPECT_EQ(untouchedLength, -1);

  platform::AdvanceClockForTest(1000 * 1000);
  EncodeFrame(encoder, 8, 99);  // expires while four groups' worth (16) are stored
  // Of 21 packets saved, 15 remain: six went, and packet 0.0 is among them. An age of exactly one
  // second is enough to expire.
  EXPECT_EQ(encoder.StoredCount(), 15u);
  encoder.GetFrame(0 * 32 + 0, &untouched, &untouchedLength);
  EXPECT_EQ(untouched, nullptr);
}

TEST_F(WFecEncoderStore, AKeySavedAgainWithinTheRetentionAnswersWithTheNewestPacketAndTheStoreStaysBounded) {
  WFecEncoder encoder;
  ASSERT_TRUE(encoder.AdjustFECParam(4, 0, 8, 0));
  // 1,024 groups of 4 and then some within one second: keys come round again.
  for (int i = 0; i < 4096 + 8; ++i) EncodeFrame(encoder, 8, static_cast<uint8_t>(i >> 8));
  const uint8_t* data = nullptr;
  int length = 0;
  encoder.GetFrame(1 * 32 + 0, &data, &length);  // packet 4, then packet 4100
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data[2], 4100 >> 8);

  // Then five simulated seconds at 200 packets a second: every entry older than a
  // second goes, duplicates of the burst included.
  for (int step = 0; step < 500; ++step) {
    platform::AdvanceClockForTest(10 * 1000);
    for (int j = 0; j < 2; ++j) EncodeFrame(encoder, 8, 1);
  }
  // One second at this rate is 200 packets, so 400 leaves a margin. The queue is bounded as well,
  // because a key saved twice could leave a second entry there that the store's count does not
  // show.
  EXPECT_LE(encoder.StoredCount(), 400u);
  EXPECT_LE(encoder.ExpiryQueueSize(), 400u);
  EXPECT_LE(encoder.ExpiryQueueSize(), 4200u);
}

TEST_F(WFecEncoderStore, TheOlderEntryOfAKeySavedAgainExpiresWithoutTakingTheNewerCopy) {
  WFecEncoder encoder;
  ASSERT_TRUE(encoder.AdjustFECParam(4, 0, 8, 0));
  for (int i = 0; i < 4; ++i) EncodeFrame(encoder, 8, 1);  // group 0 at 0 ms
  platform::AdvanceClockForTest(600 * 1000);
  for (int i = 4; i < 4096; ++i) EncodeFrame(encoder, 8, 2);
  EncodeFrame(encoder, 8, 3);  // group 0, index 0 again, at 600 ms
  platform::AdvanceClockForTest(500 * 1000);
  // The clock now reads 1,100 ms, so group 0's first entries are 1,100 ms old and the others 500
  // ms. This frame takes group 0, index 1, which is why the lookup of an expired key below uses
  // index 2.
  EncodeFrame(encoder, 8, 4);  // the entries of 0 ms expire, those of 600 ms stay
  const uint8_t* data = nullptr;
  int length = 0;
  encoder.GetFrame(0 * 32 + 0, &data, &length);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data[2], 3);
  // Cleared first, because a miss would leave the pointer from the lookup before.
  data = nullptr;
  encoder.GetFrame(0 * 32 + 2, &data, &length);  // saved once, at 0 ms
  EXPECT_EQ(data, nullptr);
}

}  // namespace
