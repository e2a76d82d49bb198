#include "Sonvix/avqostransfer/WFecDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Sonvix/avqostransfer/MediaSampleDecoder.h"
#include "Sonvix/avqostransfer/WFecEncoder.h"
#include "Sonvix/avqostransfer/wfec.h"
#include "base/WClock.h"
#include "platform/clock.h"
#include "tests/avqostransfer/QosTestHelpers.h"
#include "tools/qostool/GilbertElliott.h"

using avqos_transfer::FecHeaderWord;
using avqos_transfer::WFecDecoder;

namespace {

constexpr int kFrame = 12;

uint8_t PayloadByte(int group, int index, int b) { return static_cast<uint8_t>(group * 37 + index * 11 + b); }

// All n packets (header word + payload) of a group of the (k, n) code.
std::vector<std::vector<uint8_t>> GroupPackets(int k, int n, int group) {
  std::vector<std::vector<uint8_t>> data(k, std::vector<uint8_t>(kFrame));
  std::vector<const uint8_t*> pointers;
  for (int i = 0; i < k; ++i) {
    for (int b = 0; b < kFrame; ++b) data[i][b] = PayloadByte(group, i, b);
    pointers.push_back(data[i].data());
  }
  wfec_t* code = wfec_new(k, n);
  std::vector<std::vector<uint8_t>> packets;
  for (int i = 0; i < n; ++i) {
    std::vector<uint8_t> packet(kFrame + 2);
    const uint16_t word = FecHeaderWord(static_cast<uint16_t>(group), i == n - 1, static_cast<uint8_t>(i));
    packet[0] = static_cast<uint8_t>(word);
    packet[1] = static_cast<uint8_t>(word >> 8);
    wfec_encode(code, pointers.data(), packet.data() + 2, i, kFrame);
    packets.push_back(packet);
  }
  wfec_free(code);
  return packets;
}

// What the decoder handed on, "group.index" each, with the payload checked.
class Frames final : public avqos_transfer::IFecDecoderCallback {
 public:
  std::vector<std::string> out;
  bool payloadsRight = true;
  void OnFecFrame(const uint8_t* data, int framelen, int group, int index) override {
    out.push_back(std::to_string(group) + "." + std::to_string(index));
    for (int b = 0; b < framelen; ++b) payloadsRight = payloadsRight && data[b] == PayloadByte(group, index, b);
  }
  std::string Take() {
    std::string text;
    for (const auto& f : out) text += (text.empty() ? "" : " ") + f;
    out.clear();
    return text;
  }
};

// A decoder of (k 4, maxr 2) whose group 0 arrived whole and was handed on.
class WFecDecoderWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    decoder.SetCallback(&frames);
    ASSERT_TRUE(decoder.SetFECParam(4, 2, 2, kFrame));
    for (int i = 0; i < 4; ++i) Send(0, i);
    ASSERT_EQ(frames.Take(), "0.0 0.1 0.2 0.3");
    ASSERT_EQ(decoder.LastPushedGroup(), 0);
  }
  void Send(int group, int index, uint32_t now = 1000) {
    const auto packets = GroupPackets(4, 6, group % 1024);
    decoder.Write(packets[index].data(), kFrame + 2, now);
  }
  uint32_t TakeNack(std::string* text) {
    uint32_t entries[WFecDecoder::kNackListMax];
    int count = 0;
    text->clear();
    if (!decoder.GetNackList(entries, &count)) return 0;
    for (int i = 0; i < count; ++i) {
      *text += (text->empty() ? "" : " ") + std::to_string(entries[i] & 0xFFFF) + ":" + std::to_string(entries[i] >> 16);
    }
    return static_cast<uint32_t>(count);
  }

  Frames frames;
  WFecDecoder decoder;
};

// The stream's first group is no different: its lost first packet is rebuilt and handed
// on first, and one that joined after packets it never gets is given up after 600 ms.
TEST(WFecDecoder, TheFirstGroupOfTheStreamIsRebuiltOrGivenUpLikeAnyOther) {
  struct Packet {
    int group, index;
    uint32_t now;
  };
  struct Case {
    const char* name;
    std::vector<Packet> arrivals;
    std::string handedOn;
  } cases[] = {
      {"first packet lost", {{0, 1, 1000}, {0, 2, 1000}, {0, 3, 1000}, {0, 4, 1010}}, "0.0 0.1 0.2 0.3"},
      {"joined inside a group", {{5, 2, 1000}, {5, 3, 1000}, {6, 0, 1599}}, ""},
      {"joined inside a group, given up", {{5, 2, 1000}, {5, 3, 1000}, {6, 0, 1600}}, "5.2 5.3 6.0"},
  };
  for (const Case& c : cases) {
    Frames frames;
    WFecDecoder decoder;
    decoder.SetCallback(&frames);
    ASSERT_TRUE(decoder.SetFECParam(4, 2, 2, kFrame));
    for (const Packet& a : c.arrivals) {
      const auto packets = GroupPackets(4, 6, a.group);
      decoder.Write(packets[a.index].data(), kFrame + 2, a.now);
    }
    EXPECT_EQ(frames.Take(), c.handedOn) << c.name;
    EXPECT_TRUE(frames.payloadsRight) << c.name;
  }
}

// A first group that is not waited for goes on as it comes: what came before its first
// packet is not waited for, while a later gap in it is still rebuilt by the repairs.
TEST(WFecDecoder, AFirstGroupNotWaitedForGoesOnAsItComes) {
  struct Packet {
    int group, index;
    uint32_t now;
  };
  struct Case {
    const char* name;
    std::vector<Packet> arrivals;
    std::string handedOn;
  } cases[] = {
      {"joined inside a group", {{5, 2, 1000}, {5, 3, 1000}}, "5.2 5.3"},
      {"joined inside a group, the next group follows", {{5, 2, 1000}, {5, 3, 1000}, {6, 0, 1040}}, "5.2 5.3 6.0"},
      {"joined at a repair packet", {{5, 4, 1000}, {6, 0, 1000}, {6, 1, 1040}}, "6.0 6.1"},
      {"first packet lost", {{0, 1, 1000}, {0, 2, 1000}, {0, 3, 1000}, {0, 4, 1010}}, "0.1 0.2 0.3"},
      {"a later gap of the first group", {{0, 0, 1000}, {0, 2, 1000}, {0, 3, 1000}, {0, 4, 1010}},
       "0.0 0.1 0.2 0.3"},
      {"a later gap of the first group, no repair yet", {{0, 0, 1000}, {0, 2, 1000}, {0, 3, 1000}}, "0.0"},
  };
  for (const Case& c : cases) {
    Frames frames;
    WFecDecoder decoder;
    decoder.SetCallback(&frames);
    decoder.SetFirstGroupWaits(false);
    ASSERT_TRUE(decoder.SetFECParam(4, 2, 2, kFrame));
    for (const Packet& a : c.arrivals) {
      const auto packets = GroupPackets(4, 6, a.group);
      decoder.Write(packets[a.index].data(), kFrame + 2, a.now);
    }
    EXPECT_EQ(frames.Take(), c.handedOn) << c.name;
    EXPECT_TRUE(frames.payloadsRight) << c.name;
  }
}

// A relay's local receiver of sound hears a stream it joined inside a group at once, as
// the client's receiver does: every data packet that came goes on as it comes.
TEST(MediaSampleDecoder, LocalSoundJoinedInsideAGroupOrAtARepairPacketGoesOnAtOnce) {
  struct Sink final : avqos_transfer::IFrameUnPackCallback {
    std::vector<std::string> got;
    void OnUnpackedFrame(bool, const uint8_t* data, uint32_t length) override {
      got.push_back(std::to_string(data[0]) + "/" + std::to_string(length));
    }
  };
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> arrivals;  // group, index of a k = 4, n = 6 code
  } cases[] = {
      {"joined inside a group", {{5, 2}, {5, 3}}},
      {"joined at a repair packet", {{5, 4}, {6, 0}, {6, 1}}},
  };
  for (const Case& c : cases) {
    Sink sink;
    avqos_transfer::MediaSampleDecoder decoder(1);
    decoder.SetSink(&sink);
    std::vector<std::string> expected;
    for (const auto& [group, index] : c.arrivals) {
      const auto packets = GroupPackets(4, 6, group);
      decoder.WriteUnit(4, 2, packets[index].data(), 1, kFrame + 2, 1000);
      if (index < 4) expected.push_back(std::to_string(PayloadByte(group, index, 0)) + "/" + std::to_string(kFrame));
    }
    EXPECT_EQ(sink.got, expected) << c.name;
  }
}

TEST_F(WFecDecoderWindow, ARepairPacketRebuildsTheMissingDataPacketAndOrderHolds) {
  Send(1, 0);
  Send(1, 1);
  EXPECT_EQ(frames.Take(), "1.0 1.1");
  Send(1, 3);
  EXPECT_EQ(frames.Take(), "");
  Send(1, 4);
  EXPECT_EQ(frames.Take(), "1.2 1.3");
  EXPECT_EQ(decoder.RebuiltCount(), 1u);
  EXPECT_TRUE(frames.payloadsRight);
  // Late or repeated packets of a retired group and a repeat inside the window go nowhere.
  Send(1, 2);
  Send(2, 0);
  Send(2, 0);
  EXPECT_EQ(frames.Take(), "2.0");
}

TEST_F(WFecDecoderWindow, RefusesIndicesPastTheShape) {
  qostest::QosLogLines log;
  Send(1, 0);
  std::vector<uint8_t> packet(kFrame + 2);
  const uint16_t word = FecHeaderWord(1, false, 6);
  packet[0] = static_cast<uint8_t>(word);
  packet[1] = static_cast<uint8_t>(word >> 8);
  decoder.Write(packet.data(), kFrame + 2, 1000);
  EXPECT_TRUE(log.HasPrefix("ERR:WFecDecoder::IsValidFrame stmid[0] Invalid subseqnum[6>6]."));
  decoder.Write(packet.data(), kFrame + 1, 1000);
  EXPECT_TRUE(log.HasPrefix("INF:WFecDecoder::Write stmid[0] args["));
  EXPECT_EQ(frames.Take(), "1.0");
}

TEST_F(WFecDecoderWindow, APartialGroupIsGivenUp600MsAfterItsLastPacket) {
  Send(1, 0, 5000);
  Send(1, 2, 5100);
  EXPECT_EQ(frames.Take(), "1.0");
  Send(2, 0, 5699);
  EXPECT_EQ(frames.Take(), "");
  EXPECT_EQ(decoder.LostCount(), 0u);
  Send(2, 1, 5700);
  EXPECT_EQ(frames.Take(), "1.2 2.0 2.1");
  EXPECT_EQ(decoder.LostCount(), 2u);
  EXPECT_EQ(decoder.ExpectedCount(), 8u);
  EXPECT_TRUE(frames.payloadsRight);
}

TEST_F(WFecDecoderWindow, GroupsFarAheadSlideOrReBaseTheWindow) {
  struct Case {
    int ahead;
    uint32_t pushed;  // groups retired after group 0
    uint32_t lost;
    int lastPushed;
    const char* handedOn;  // a slid window still waits for the groups in front
  };
  for (const Case c : {Case{100, 36, 36 * 4, 36, ""}, Case{200, 64 + 135, 199 * 4, 199, "200.0 200.1"}}) {
    SCOPED_TRACE(c.ahead);
    decoder.Reset();
    SetUp();
    const uint32_t pushedBefore = decoder.PushedGroupCount();
    Send(c.ahead, 0);
    EXPECT_EQ(decoder.PushedGroupCount() - pushedBefore, c.pushed);
    EXPECT_EQ(decoder.LostCount(), c.lost);
    EXPECT_EQ(decoder.LastPushedGroup(), c.lastPushed);
    Send(c.ahead, 1);
    EXPECT_EQ(frames.Take(), c.handedOn);
  }
}

// A packet of a group retired more than 64 groups ago (a resend answered late) looks like
// one far ahead in the 10-bit numbers. While the stream is live it goes nowhere: re-basing
// the window on it handed it and the groups after it on a second time, and held the
// stream's next group back. After 600 ms without a packet it re-bases the window as a
// stream that started again.
TEST_F(WFecDecoderWindow, APacketOfAGroupRetiredLongAgoIsNotHandedOnAgain) {
  struct Case {
    const char* name;
    int group;  // of the late packet, index 1
    uint32_t now;
    const char* handedOn;  // by the late packet and then group 601 whole
  } cases[] = {
      {"70 groups late", 531, 1000, "601.0 601.1 601.2 601.3"},
      {"500 groups late", 101, 1000, "601.0 601.1 601.2 601.3"},
      {"70 groups late, 599 ms on", 531, 1599, "601.0 601.1 601.2 601.3"},
      {"after 600 ms of silence", 101, 1600, "101.1 601.0 601.1 601.2 601.3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    decoder.Reset();
    SetUp();
    for (int g = 1; g <= 600; ++g) {
      for (int i = 0; i < 4; ++i) Send(g, i);
    }
    frames.Take();
    ASSERT_EQ(decoder.LastPushedGroup(), 600);
    Send(c.group, 1, c.now);
    for (int i = 0; i < 4; ++i) Send(601, i, c.now);
    EXPECT_EQ(frames.Take(), c.handedOn);
    EXPECT_TRUE(frames.payloadsRight);
  }
}

TEST_F(WFecDecoderWindow, NackAsksOlderGroupsWithTheGroupDelay) {
  decoder.SetNackParam(true, 5);
  std::string nack;
  Send(1, 0);
  Send(1, 2);
  Send(2, 0);
  Send(2, 1);
  EXPECT_EQ(TakeNack(&nack), 0u);
  Send(3, 0);
  Send(3, 1);
  EXPECT_EQ(TakeNack(&nack), 1u);
  EXPECT_EQ(nack, "1:10");  // data 1 and 3 of group 1
  Send(3, 2);
  EXPECT_EQ(TakeNack(&nack), 1u);
  EXPECT_EQ(nack, "2:12");  // data 2 and 3 of group 2
  // With delay 1 the first packet of a group already asks for the one before.
  decoder.SetNackGroupDelay(1);
  Send(4, 0);
  EXPECT_EQ(TakeNack(&nack), 1u);
  EXPECT_EQ(nack, "3:8");
  // Answers fill group 1: it is handed on and its request forgotten.
  Send(1, 1);
  Send(1, 3);
  EXPECT_EQ(frames.Take(), "1.0 1.1 1.2 1.3 2.0 2.1");
  EXPECT_EQ(decoder.RebuiltCount(), 0u);
}

struct FrozenClock {
  FrozenClock() { platform::FreezeClockForTest(); }
  ~FrozenClock() { platform::ResetClockForTest(); }
};

TEST_F(WFecDecoderWindow, AnUnansweredRequestRepeatsAtMostTenTimesAndStopsWhenAnswered) {
  FrozenClock frozen;
  decoder.SetNackParam(true, 5);
  decoder.SetNackGroupDelay(1);
  const uint32_t start = WBASELIB::WGetTickCount();
  std::string nack;
  Send(1, 0, start);
  Send(2, 0, start);
  ASSERT_EQ(TakeNack(&nack), 1u);
  ASSERT_EQ(nack, "1:14");
  std::vector<uint32_t> sent = {0};
  for (uint32_t t = 1; t <= 700; ++t) {
    platform::AdvanceClockForTest(1000);
    decoder.CheckNackRetry(20);
    if (TakeNack(&nack) > 0) {
      EXPECT_EQ(nack, "1:14");
      sent.push_back(t);
    }
  }
  ASSERT_EQ(sent.size(), 10u);
  EXPECT_EQ(sent[1], 30u);  // first repeat after 1.5 rtt
  for (size_t i = 1; i < sent.size(); ++i) EXPECT_GT(sent[i] - sent[i - 1], 25u) << i;
  EXPECT_EQ(decoder.RetryCount(), 0u);  // forgotten 600 ms after it was made

  // A second request, answered in part and then whole: the repeat names only what is
  // still missing, and none follows the last answer.
  const uint32_t later = WBASELIB::WGetTickCount();
  Send(3, 0, later);
  Send(3, 1, later);
  Send(4, 0, later);
  Send(4, 1, later);
  ASSERT_EQ(TakeNack(&nack), 1u);
  ASSERT_EQ(nack, "3:12");
  Send(3, 2, later);
  platform::AdvanceClockForTest(40 * 1000);
  decoder.CheckNackRetry(20);
  ASSERT_EQ(TakeNack(&nack), 1u);
  EXPECT_EQ(nack, "3:8");
  // The group is then complete and retired; its record goes and the repeat with it.
  Send(3, 3, later + 40);
  platform::AdvanceClockForTest(40 * 1000);
  decoder.CheckNackRetry(20);
  EXPECT_EQ(TakeNack(&nack), 0u);
  EXPECT_EQ(decoder.RetryCount(), 0u);
}

TEST_F(WFecDecoderWindow, StatisticsWithoutExpectedPacketsKeepTheCounts) {
  Send(1, 0, 1000);
  Send(1, 1, 1000);
  Send(1, 4, 1000);
  Send(1, 5, 1000);  // data 2 and 3 rebuilt
  Send(2, 0, 1000);
  Send(3, 0, 1700);  // group 2 given up: 3 lost
  uint32_t lost = 9, before = 9, after = 9;
  decoder.GetStatistic(&lost, &before, &after);
  EXPECT_EQ(lost, 3u);
  EXPECT_EQ(after, 25u);   // 3 of 12 (groups 0 to 2)
  EXPECT_EQ(before, 42u);  // ceil(5 * 100 / 12)
  decoder.GetStatistic(&lost, &before, &after);
  EXPECT_EQ(lost + before + after, 0u);
  Send(4, 0, 2400);  // group 3 given up
  EXPECT_EQ(decoder.LostCount(), 3u);
  decoder.GetStatistic(&lost, &before, &after);
  EXPECT_EQ(after, 75u);
}

TEST(WFecDecoder, RefusesShapesOutOfRangeAndKeepsTheWindowForTheSameShape) {
  qostest::QosLogLines log;
  WFecDecoder decoder;
  struct Case {
    int k, r, maxr, framelen;
  };
  for (const Case c : {Case{0, 0, 0, 10}, Case{17, 1, 1, 10}, Case{4, 17, 17, 10}, Case{4, 3, 2, 10},
                       Case{4, 1, 1, 0}, Case{4, -1, 2, 10}}) {
    EXPECT_FALSE(decoder.SetFECParam(c.k, c.r, c.maxr, c.framelen)) << c.k << " " << c.r << " " << c.maxr;
  }
  EXPECT_TRUE(log.HasPrefix("ERR:WFecDecoder::SetFECParam stmid[0],invalid param,k[0] r[0] maxr[0] framelen[10]."));
  std::vector<uint8_t> packet(12);
  decoder.Write(packet.data(), 12, 0);  // no code yet: refused
  EXPECT_EQ(decoder.ExpectedCount(), 0u);
  ASSERT_TRUE(decoder.SetFECParam(4, 1, 4, 10));
  decoder.Write(packet.data(), 12, 0);
  decoder.Write(packet.data(), 12, 0);
  EXPECT_TRUE(decoder.SetFECParam(4, 3, 4, 10));  // r alone changes nothing
  EXPECT_EQ(decoder.LastPushedGroup(), 1023);
  EXPECT_TRUE(decoder.SetFECParam(8, 3, 8, 10));
  EXPECT_EQ(decoder.LastPushedGroup(), -1);
}

}  // namespace

namespace {

struct Handed {
  int group;
  int index;
  bool right;
};

class ChannelFrames final : public avqos_transfer::IFecDecoderCallback {
 public:
  std::vector<Handed> out;
  void OnFecFrame(const uint8_t* data, int framelen, int group, int index) override {
    bool right = true;
    for (int b = 0; b < framelen; ++b) right = right && data[b] == PayloadByte(group, index, b);
    out.push_back({group, index, right});
  }
};

struct ChannelRun {
  int groupsChecked = 0;
  int groupsOverR = 0;  // groups with fewer than k packets
  int nackEntries = 0;
  uint32_t lostReported = 0;
  uint32_t afterFec = 0;
  uint32_t beforeFec = 0;
};

// Encoder (k 4, r 2, maxr 4) -> loss -> decoder with NACK on, 20 ms a frame on the
// simulated clock; checks every hand-on and every NACK entry on the way.
ChannelRun RunChannel(const std::function<bool(int group, int index)>& lost) {
  constexpr int k = 4, r = 2, groups = 400;
  avqos_transfer::WFecEncoder encoder;
  encoder.SetSaveFlag(false);
  EXPECT_TRUE(encoder.AdjustFECParam(k, r, kFrame, k));
  ChannelFrames frames;
  WFecDecoder decoder;
  decoder.SetCallback(&frames);
  decoder.SetNackParam(true, 5);
  EXPECT_TRUE(decoder.SetFECParam(k, r, k, kFrame));

  std::vector<int> arrivedData(groups + 3, 0);  // bit per data index
  std::vector<int> arrivedAll(groups + 3, 0);   // packets of any kind
  ChannelRun run;
  uint32_t now = 10000;
  for (int frame = 0; frame < (groups + 3) * k; ++frame, now += 20) {
    std::vector<uint8_t> data(kFrame);
    for (int b = 0; b < kFrame; ++b) data[b] = PayloadByte(frame / k, frame % k, b);
    std::vector<uint8_t> out(2 * (kFrame + 2));
    int count = 0, lengths[2] = {};
    encoder.Encode(data.data(), kFrame, out.data(), &count, lengths);
    for (int p = 0; p < count; ++p) {
      const uint8_t* packet = out.data() + p * (kFrame + 2);
      const uint16_t word = static_cast<uint16_t>(packet[0] | (packet[1] << 8));
      const int group = avqos_transfer::FecGroupOf(word), index = avqos_transfer::FecIndexOf(word);
      if (frame > 0 && group < groups && lost(group, index)) continue;
      arrivedAll[group] += 1;
      if (index < k) arrivedData[group] |= 1 << index;
      decoder.Write(packet, lengths[p], now);
      uint32_t entries[WFecDecoder::kNackListMax];
      int nacks = 0;
      if (!decoder.GetNackList(entries, &nacks)) continue;
      run.nackEntries += nacks;
      for (int e = 0; e < nacks; ++e) {
        const int nackGroup = static_cast<int>(entries[e] & 0xFFFF);
        EXPECT_EQ(entries[e] >> 16, static_cast<uint32_t>(~arrivedData[nackGroup] & 0xF)) << "group " << nackGroup;
      }
    }
  }
  decoder.GetStatistic(&run.lostReported, &run.beforeFec, &run.afterFec);

  // Hand-ons in order; a group with k packets complete and right, any other group just
  // what arrived of its data.
  for (size_t i = 1; i < frames.out.size(); ++i) {
    const auto& a = frames.out[i - 1];
    const auto& b = frames.out[i];
    EXPECT_TRUE(a.group < b.group || (a.group == b.group && a.index < b.index)) << i;
  }
  std::vector<int> handed(groups + 3, 0);
  for (const auto& f : frames.out) {
    EXPECT_TRUE(f.right) << f.group << "." << f.index;
    handed[f.group] |= 1 << f.index;
  }
  for (int g = 1; g < groups - 1; ++g) {
    ++run.groupsChecked;
    if (arrivedAll[g] < k) {
      ++run.groupsOverR;
      EXPECT_EQ(handed[g], arrivedData[g]) << "group " << g;
    } else {
      EXPECT_EQ(handed[g], 0xF) << "group " << g;
    }
  }
  return run;
}

TEST(WFecLossyChannel, GroupsWithKPacketsAreRebuiltAndNacksNameExactlyTheMissingData) {
  qostool::GilbertElliott channel(0.15, 2.5, 7);
  const ChannelRun run = RunChannel([&](int, int) { return channel.Lost(); });
  EXPECT_GT(run.groupsOverR, 0);  // the channel did lose more than repair covers
  EXPECT_GT(run.nackEntries, 20);
  EXPECT_GT(run.afterFec, 0u);
  EXPECT_GT(run.beforeFec, run.afterFec);
}

TEST(WFecLossyChannel, NothingIsLostAfterRepairWhileNoGroupLosesMoreThanR) {
  qostool::GilbertElliott channel(0.2, 2, 11);
  std::vector<int> lostIn(1024, 0);
  const ChannelRun run = RunChannel([&](int group, int) {
    if (lostIn[group] >= 2 || !channel.Lost()) return false;
    ++lostIn[group];
    return true;
  });
  EXPECT_EQ(run.groupsOverR, 0);
  EXPECT_EQ(run.lostReported, 0u);
  EXPECT_EQ(run.afterFec, 0u);
  EXPECT_GT(run.beforeFec, 10u);
}

}  // namespace

namespace {

// The repeat keys as the schedule has always chosen them: the request's millisecond,
// moved on (modulo 2^32) past every key taken.
std::vector<uint32_t> AddKeys(std::vector<uint32_t> keys, uint32_t now, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t key = now;
    while (std::find(keys.begin(), keys.end(), key) != keys.end()) ++key;
    keys.push_back(key);
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

// Many requests in one millisecond, across the wrap of the millisecond count, into keys
// an earlier millisecond's requests took and from milliseconds inside a run of taken
// keys: every request gets the key the search from its own millisecond finds.
TEST_F(WFecDecoderWindow, RequestsTakeTheKeysTheSearchFromTheirMillisecondFinds) {
  decoder.SetNackParam(true, 5);
  decoder.SetNackGroupDelay(1);
  struct Step {
    uint32_t now;
    int groups;
  };
  // 0xFFFFFFFC: keys 0xFFFFFFFC to 0x2; 0xFFFFFFFE runs into them, twice; 0x2 after
  // 0xFFFFFFFE; 0x30 past every key taken.
  // 0x40 to 0x46 follow a clock running behind the keys, one millisecond at a time inside
  // their run; 0x60 lands past its end, 0x63 in the new run.
  const Step steps[] = {{0xFFFFFFFCu, 8}, {0xFFFFFFFEu, 5}, {0xFFFFFFFEu, 3}, {0x2u, 4}, {0x2u, 2}, {0x30u, 2},
                        {0x40u, 9},        {0x41u, 3},        {0x42u, 3},        {0x46u, 1}, {0x60u, 4}, {0x63u, 2}};
  int group = 1;
  std::string nack;
  for (const Step& step : steps) {
    for (int g = 0; g < step.groups; ++g, ++group) {
      SCOPED_TRACE("group " + std::to_string(group) + " at " + std::to_string(step.now));
      const std::vector<uint32_t> before = decoder.RetryKeys();
      Send(group, 0, step.now);
      const uint32_t made = TakeNack(&nack);
      EXPECT_EQ(decoder.RetryKeys(), AddKeys(before, step.now, made));
    }
  }
  EXPECT_EQ(decoder.RetryCount(), 45u);  // every first packet but the first asked for the group before
}

// Requests given up free their keys: the next request in the same millisecond takes the
// first free key from that millisecond again.
TEST_F(WFecDecoderWindow, AKeyFreedByTheRepeatsIsTakenAgainInTheSameMillisecond) {
  FrozenClock frozen;
  decoder.SetNackParam(true, 5);
  decoder.SetNackGroupDelay(1);
  const uint32_t now = WBASELIB::WGetTickCount() - 2000;  // requests older than their 600 ms
  std::string nack;
  for (int group = 1; group <= 5; ++group) Send(group, 0, now);
  EXPECT_EQ(TakeNack(&nack), 4u);
  EXPECT_EQ(decoder.RetryKeys(), AddKeys({}, now, 4));
  decoder.CheckNackRetry(20);
  EXPECT_EQ(decoder.RetryCount(), 0u);
  for (int group = 6; group <= 7; ++group) Send(group, 0, now);
  EXPECT_EQ(TakeNack(&nack), 2u);
  EXPECT_EQ(decoder.RetryKeys(), AddKeys({}, now, 2));
}

}  // namespace
