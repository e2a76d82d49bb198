#include "Sonvix/avqostransfer/CFramePacker.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "base/WClock.h"
#include "tests/avqostransfer/QosTestHelpers.h"

using avqos_transfer::CFramePacker;
using avqos_transfer::CFrameUnPacket;

namespace {

using Octets = std::vector<uint8_t>;

struct UnitRecorder : avqos_transfer::IFramePacketCallback {
  std::vector<Octets> units;
  void OnPacket(const uint8_t* unit, int length) override { units.emplace_back(unit, unit + length); }
};

struct SampleRecorder : avqos_transfer::IFrameUnPackCallback {
  struct Sample {
    bool key;
    Octets data;
  };
  std::vector<Sample> samples;
  void OnUnpackedFrame(bool key, const uint8_t* data, uint32_t length) override {
    samples.push_back({key, Octets(data, data + length)});
  }
};

Octets Pattern(size_t length, uint8_t seed) {
  Octets bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
  return bytes;
}

uint32_t U16(const Octets& b, size_t at) { return b[at] | b[at + 1] << 8; }
uint32_t U32(const Octets& b, size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }

class FramePackerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    packer.SetCallback(&out);
    packer.SetFrameLen(100);
  }
  CFramePacker packer;
  UnitRecorder out;
};

TEST_F(FramePackerTest, ASampleThatFitsIsEmittedAtOnceAndItsLastByteWaits) {
  const Octets sample = Pattern(50, 1);
  packer.WriteSample(7, sample.data(), 50);  // any non-zero flag is a key frame
  ASSERT_EQ(out.units.size(), 1u);
  const Octets& unit = out.units[0];
  ASSERT_EQ(unit.size(), 100u);
  EXPECT_EQ(unit[0], 1);
  EXPECT_EQ(unit[1], 0);
  EXPECT_EQ(U16(unit, 2), 57u);
  EXPECT_EQ(U32(unit, 4), 50u);
  EXPECT_EQ(Octets(unit.begin() + 8, unit.begin() + 57), Octets(sample.begin(), sample.begin() + 49));
  EXPECT_EQ(unit[57], 4);
  EXPECT_EQ(U16(unit, 59), 43u);
  EXPECT_EQ(packer.Used(), 5);  // continuation: type 3, piece 1, length 5, the last byte

  const Octets next = Pattern(83, 9);
  packer.WriteSample(0, next.data(), 83);
  ASSERT_EQ(out.units.size(), 2u);
  const Octets& second = out.units[1];
  EXPECT_EQ(second[0], 3);
  EXPECT_EQ(second[1], 1);
  EXPECT_EQ(U16(second, 2), 5u);
  EXPECT_EQ(second[4], sample[49]);
  EXPECT_EQ(second[5], 2);
  EXPECT_EQ(U16(second, 7), 90u);  // 82 sample bytes, then 5 bytes of padding
  EXPECT_EQ(second[95], 4);
  EXPECT_EQ(U16(second, 97), 5u);
  EXPECT_EQ(packer.Used(), 5);
}

TEST_F(FramePackerTest, ALongSampleFillsUnitsWithContinuations) {
  const Octets sample = Pattern(300, 3);
  packer.WriteSample(1, sample.data(), 300);
  ASSERT_EQ(out.units.size(), 3u);
  EXPECT_EQ(U16(out.units[0], 2), 100u);
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(out.units[i][0], 3);
    EXPECT_EQ(out.units[i][1], i);
    EXPECT_EQ(U16(out.units[i], 2), 100u);
  }
  EXPECT_EQ(packer.Used(), 20);  // piece 3: the last 16 bytes
}

TEST_F(FramePackerTest, RefusesAnEmptySampleAndFrameLengthsOutside14To1000) {
  qostest::QosLogLines log;
  const uint8_t byte = 1;
  packer.WriteSample(1, &byte, 0);
  EXPECT_TRUE(out.units.empty());
  EXPECT_TRUE(log.HasPrefix("ERR:CFramePacker::WriteSample stmid[0] args[100"));
  for (int length : {0, 13, 1001, -5}) {
    packer.SetFrameLen(length);
    EXPECT_EQ(packer.FrameLen(), 100) << length;
  }
  EXPECT_TRUE(log.HasPrefix("ERR:CFramePacker::SetFrameLen stmid[0] len[13] below 14."));
  EXPECT_TRUE(log.HasPrefix("ERR:CFramePacker::SetFrameLen stmid[0] len[1001] over 1000."));
  packer.SetFrameLen(14);
  EXPECT_EQ(packer.FrameLen(), 14);
  CFramePacker idle;
  idle.SetCallback(&out);
  idle.WriteSample(1, &byte, 1);
  EXPECT_TRUE(out.units.empty());
}

TEST_F(FramePackerTest, ALoweredFrameLengthResplitsTheBufferedBlockAndPadsTheCutUnit) {
  packer.SetFrameLen(1000);
  const Octets big = Pattern(1218, 5);
  packer.WriteSample(1, big.data(), 1218);
  ASSERT_EQ(packer.Used(), 230);  // continuation with the last 226 bytes
  packer.SetFrameLen(232);
  const Octets next = Pattern(40, 6);
  packer.WriteSample(0, next.data(), 40);
  ASSERT_EQ(out.units.size(), 3u);
  const Octets& cut = out.units[1];
  EXPECT_EQ(cut.size(), 232u);
  EXPECT_EQ(cut[0], 3);
  EXPECT_EQ(U16(cut, 2), 224u);
  // The 8 bytes after the cut block are sent again in the next unit; here they must
  // not read as a block.
  EXPECT_EQ(Octets(cut.begin() + 224, cut.begin() + 228), (Octets{4, 0, 8, 0}));
  const Octets& after = out.units[2];
  EXPECT_EQ(after[0], 3);
  EXPECT_EQ(after[1], cut[1] + 1);
  EXPECT_EQ(U16(after, 2), 10u);
  EXPECT_EQ(after[10], 2);  // the next sample's first block

  SampleRecorder samples;
  CFrameUnPacket unpack(&samples);
  for (const Octets& unit : out.units) unpack.WriteFrame(unit.data(), static_cast<uint32_t>(unit.size()));
  ASSERT_EQ(samples.samples.size(), 1u);
  EXPECT_EQ(samples.samples[0].data, big);
  EXPECT_EQ(unpack.ErrorCount(), 0);
}

Octets Block(uint8_t type, uint8_t piece, uint32_t length, uint32_t total = 0, uint8_t fill = 0xAB) {
  Octets block(length, fill);
  block[0] = type;
  block[1] = piece;
  block[2] = static_cast<uint8_t>(length);
  block[3] = static_cast<uint8_t>(length >> 8);
  if (type == 1 || type == 2) {
    for (int i = 0; i < 4; ++i) block[4 + i] = static_cast<uint8_t>(total >> (8 * i));
  }
  return block;
}

Octets Join(std::initializer_list<Octets> parts) {
  Octets all;
  for (const Octets& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(FrameUnPacketTest, WalksBlocksAndDeliversCompleteSamples) {
  struct Case {
    const char* name;
    std::vector<Octets> units;
    std::vector<uint32_t> delivered;  // lengths, in order
    int errors;
    bool skipping;
  };
  const std::vector<Case> cases = {
      {"first block waits for its continuation", {Join({Block(1, 0, 107, 100)}), Join({Block(3, 1, 5)})}, {100}, 0,
       false},
      {"short unit changes nothing", {Octets{1, 0, 8, 0}}, {}, 0, true},
      {"padding first changes nothing", {Join({Block(4, 0, 20), Block(1, 0, 9, 1)})}, {}, 0, true},
      {"type 2 is refused at start, type 1 delivered", {Join({Block(2, 0, 9, 1), Block(1, 0, 10, 2)})}, {2}, 0, false},
      {"skipped piece drops the next type 2, not the next type 1",
       {Join({Block(1, 0, 20, 20)}), Join({Block(3, 2, 10), Block(2, 0, 9, 1), Block(1, 0, 9, 1)})},
       {1},
       2,
       false},
      {"block longer than the unit", {Join({Block(1, 0, 9, 1), Octets{1, 0, 200, 0, 1, 0, 0, 0}})}, {1}, 1, false},
      {"block of 4 bytes or less", {Join({Octets{3, 1, 4, 0, 0}, Block(1, 0, 9, 1)})}, {}, 1, true},
      {"total smaller than the block", {Join({Block(1, 0, 20, 5), Block(1, 0, 9, 1)})}, {}, 0, true},
  };
  for (const Case& c : cases) {
    SampleRecorder samples;
    CFrameUnPacket unpack(&samples);
    for (const Octets& unit : c.units) unpack.WriteFrame(unit.data(), static_cast<uint32_t>(unit.size()));
    std::vector<uint32_t> lengths;
    for (const auto& sample : samples.samples) lengths.push_back(static_cast<uint32_t>(sample.data.size()));
    EXPECT_EQ(lengths, c.delivered) << c.name;
    EXPECT_EQ(unpack.ErrorCount(), c.errors) << c.name;
    EXPECT_EQ(unpack.Skipping(), c.skipping) << c.name;
  }
}

TEST(FrameUnPacketTest, LogsAFirstBlockAnnouncingLessThanItCarries) {
  qostest::QosLogLines log;
  SampleRecorder samples;
  CFrameUnPacket unpack(&samples);
  unpack.SetStmId(9);
  const Octets unit = Join({Block(1, 0, 20, 5), Block(1, 0, 9, 1)});
  unpack.WriteFrame(unit.data(), static_cast<uint32_t>(unit.size()));
  EXPECT_TRUE(log.HasPrefix("ERR:CFrameUnPacket::WriteFrame stmid[9] bad err.seglen[20-8>5] too big."));
  EXPECT_TRUE(samples.samples.empty());
  unpack.Reset();
  EXPECT_EQ(unpack.ErrorCount(), 0);
}

// Random samples through the packer, with frame-length changes in mid-stream, come
// back byte-identical; a lost unit delivers nothing before the next key frame.
TEST(FramePackerRoundTripTest, RandomSamplesComeBackIdentical) {
  for (int seed = 1; seed <= 4; ++seed) {
    std::mt19937 random(seed);
    UnitRecorder units;
    SampleRecorder samples;
    CFramePacker packer;
    packer.SetCallback(&units);
    CFrameUnPacket unpack(&samples);
    const int lengths[] = {232, 488, 1000};
    packer.SetFrameLen(lengths[seed % 3]);
    std::vector<SampleRecorder::Sample> sent;
    size_t delivered = 0;
    for (int i = 0; i < 400; ++i) {
      if (random() % 5 == 0) packer.SetFrameLen(lengths[random() % 3]);
      size_t length = 1 + random() % 3000;
      if (random() % 40 == 0) length = 1 + random() % 300000;
      if (random() % 10 == 0) length = 1 + random() % 20;
      Octets data(length);
      for (auto& byte : data) byte = static_cast<uint8_t>(random());
      const bool key = i == 0 || random() % 8 == 0;
      sent.push_back({key, data});
      packer.WriteSample(key ? 1 : 0, data.data(), static_cast<int>(length));
      for (; delivered < units.units.size(); ++delivered) {
        unpack.WriteFrame(units.units[delivered].data(), static_cast<uint32_t>(units.units[delivered].size()));
      }
    }
    // The last sample waits for a next one.
    const size_t first = 0;
    ASSERT_EQ(samples.samples.size(), sent.size() - 1 - first) << "seed " << seed;
    for (size_t i = 0; i < samples.samples.size(); ++i) {
      ASSERT_EQ(samples.samples[i].key, sent[first + i].key) << "seed " << seed << " sample " << i;
      ASSERT_EQ(samples.samples[i].data, sent[first + i].data) << "seed " << seed << " sample " << i;
    }
    EXPECT_EQ(unpack.ErrorCount(), 0);
  }
}

TEST(FramePackerRoundTripTest, AfterALostUnitNothingIsDeliveredBeforeTheNextKeyFrame) {
  UnitRecorder units;
  CFramePacker packer;
  packer.SetCallback(&units);
  packer.SetFrameLen(232);
  std::vector<Octets> sent;
  const bool keys[] = {true, false, false, false, false, true, false};
  for (size_t i = 0; i < std::size(keys); ++i) {
    sent.push_back(Pattern(600 + i * 10, static_cast<uint8_t>(i)));
    packer.WriteSample(keys[i], sent.back().data(), static_cast<int>(sent.back().size()));
  }
  SampleRecorder samples;
  CFrameUnPacket unpack(&samples);
  for (size_t u = 0; u < units.units.size(); ++u) {
    if (u == 5) continue;  // inside sample 1
    unpack.WriteFrame(units.units[u].data(), static_cast<uint32_t>(units.units[u].size()));
  }
  ASSERT_EQ(samples.samples.size(), 2u);
  EXPECT_EQ(samples.samples[0].data, sent[0]);
  EXPECT_EQ(samples.samples[1].data, sent[5]);
  EXPECT_TRUE(samples.samples[1].key);
}

}  // namespace

namespace {

// A stream's last sample: its held-back end leaves once nothing followed for 200 ms, and
// the samples before it arrive as before.
TEST(FramePackerLastSample, TheHeldBackEndLeavesWhenNoSampleFollows) {
  for (const size_t last : {1u, 50u, 95u, 300u}) {
    SCOPED_TRACE(last);
    UnitRecorder out;
    CFramePacker packer;
    packer.SetCallback(&out);
    packer.SetFrameLen(100);
    const std::vector<Octets> samples = {Pattern(120, 1), Pattern(40, 2), Pattern(last, 3)};
    for (size_t i = 0; i < samples.size(); ++i) {
      packer.WriteSample(i == 0, samples[i].data(), int(samples[i].size()));
    }
    const size_t units = out.units.size();
    const uint32_t now = WBASELIB::WGetTickCount();
    EXPECT_FALSE(packer.FlushIfIdle(now + 100, 200)) << "a sample may still follow";
    EXPECT_EQ(out.units.size(), units);
    EXPECT_TRUE(packer.FlushIfIdle(now + 250, 200));
    EXPECT_EQ(packer.Used(), 0);
    EXPECT_FALSE(packer.FlushIfIdle(now + 500, 200)) << "nothing left to send";

    SampleRecorder got;
    CFrameUnPacket unpacker(&got);
    for (const Octets& unit : out.units) unpacker.WriteFrame(unit.data(), uint32_t(unit.size()));
    ASSERT_EQ(got.samples.size(), samples.size());
    for (size_t i = 0; i < samples.size(); ++i) EXPECT_EQ(got.samples[i].data, samples[i]) << i;
  }
}

}  // namespace
