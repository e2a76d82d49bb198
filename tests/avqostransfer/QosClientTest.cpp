/*
 * Drives a single send client or a single receive client on a hand-moved clock and checks what it
 * puts on a recording sink, writes to the log and hands to its callbacks. A test feeds samples,
 * State reports, NACK entries or data units straight into the client, steps the clock, and then
 * counts the new packets or compares their printed lines. The fixture freezes the clock and resets
 * the process-wide parameters before each test, so limits are checked to the millisecond. One
 * threading test goes back to the real clock.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/avqostransfer/CAVQosClientR.h"
#include "Sonvix/avqostransfer/CAVQosClientS.h"
#include "Sonvix/avqostransfer/CParamConfig.h"
#include "Sonvix/avqostransfer/WFecEncoder.h"
#include "base/WClock.h"
#include "platform/clock.h"
#include "tests/avqostransfer/QosTestHelpers.h"

using avqos_transfer::CAVQosClientR;
using avqos_transfer::CAVQosClientS;

namespace {

// The packets a sink recorded, one printed line each.
std::vector<std::string> PacketLines(const qostest::RecordingSink& sink, size_t from = 0) {
  // One printer is fed the packets in the order they were sent. Passing from prints just the tail:
  // with from = size - 3 the lines are those of the last three packets.
  qostool::QosPacketPrinter printer;
  for (size_t i = from; i < sink.sent.size(); ++i) {
    const auto& packet = sink.sent[i].bytes;
    printer.Parse(packet.data(), static_cast<uint32_t>(packet.size()), sink.sent[i].channelId, sink.sent[i].sessionId);
  }
  return printer.Lines();
}

// Plain substring match. The lines keep their log order, so the first result is the earliest
// record.
std::vector<std::string> LinesWith(const qostest::QosLogLines& log, const std::string& text) {
  std::vector<std::string> found;
  for (const auto& line : log.lines()) {
    if (line.find(text) != std::string::npos) found.push_back(line);
  }
  return found;
}

// Reads the integer that follows "key": in a one-line JSON record. The quotes and colon are part
// of the search, so "rtt" does not match inside a longer key. A missing key gives -999, which no
// test expects as a value; atoi stops at the first character that is not a digit, so the comma
// after the number needs no handling.
int JsonInt(const std::string& line, const std::string& key) {
  const std::string quoted = "\"" + key + "\":";
  const size_t at = line.find(quoted);
  if (at == std::string::npos) return -999;
  return std::atoi(line.c_str() + at + quoted.size());
}

// Counts State reports and key frame requests; the other callbacks give fixed answers. The
// counters are plain ints, so they suit callbacks made on the thread that reads them.
struct ClientEvents final : IAVQosClientSCallback {
  virtual ~ClientEvents() = default;
  int states = 0;
  int keyframeRequests = 0;
  HRESULT OnQosState(const QosState*, uint32_t, uint32_t) override {
    ++states;
    return S_OK;
  }
  HRESULT OnVideoWndSize(uint16_t, uint16_t) override { return S_OK; }
  HRESULT OnTransportFeedback(const uint8_t*, uint32_t) override { return S_OK; }
  void OnKeyframeRequest(const uint8_t*, uint32_t, uint32_t, uint32_t) override { ++keyframeRequests; }
  void OnVideoWndSizeV1(const void*, uint32_t) override {}
  bool OnV1NetBitrate(int32_t, int32_t) override { return false; }
  void OnV1BWOveruse() override {}
};

// Time stands still unless a test calls AdvanceMs, so calls made one after the other share the
// same millisecond. The parameters are static in CParamConfig and would otherwise carry over from
// one test to the next.
class QosClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::FreezeClockForTest();
    platform::SetMonotonicMsForTest(100000);
    avqos_transfer::CParamConfig::SetParam(avqos_transfer::QosParamRecord{});
  }
  void TearDown() override { platform::ResetClockForTest(); }
  // The platform call takes microseconds. A negative ms moves the clock back, which one NACK test
  // relies on.
  static void AdvanceMs(int64_t ms) { platform::AdvanceClockForTest(ms * 1000); }
};

// SetCallback itself sends, before any sample is written. The items begin with the FEC header
// word, low byte first: 0000, 0008 and 0010 read as 0x0000, 0x0800 and 0x1000, three successive
// indices of group 0. The third byte is the one-byte payload.
TEST_F(QosClientTest, SetCallbackPrimesTheReceiverWithThreeUnits) {
  qostest::RecordingSink sink;
  CAVQosClientS client(2, 7, 9);
  client.SetCallback(&sink, nullptr);
  const std::vector<std::string> expected = {
      "DataUnit k=4 r=1 seq=0 count=1 len=3 items=000000 [7, 9]",
      "DataUnit k=4 r=1 seq=1 count=1 len=3 items=000800 [7, 9]",
      "DataUnit k=4 r=1 seq=2 count=1 len=3 items=001000 [7, 9]",
  };
  EXPECT_EQ(PacketLines(sink), expected);
}

TEST_F(QosClientTest, WritesOfTheWrongMediaAreRefused) {
  qostest::RecordingSink sink;
  CAVQosClientS audio(1, 7, 9);
  CAVQosClientS video(2, 7, 9);
  audio.SetCallback(&sink, nullptr);
  video.SetCallback(&sink, nullptr);
  const uint8_t sample[10] = {};
  EXPECT_EQ(audio.WriteVideoSample(sample, 10, true), E_INVALIDARG);
  EXPECT_EQ(video.WriteAudioSample(sample, 10, 20), E_INVALIDARG);
  // Three priming units from each of the two clients, and nothing from the refused writes.
  EXPECT_EQ(sink.sent.size(), 6u);
}

// Six State reports one second apart, with audio flowing in between; the sixth
// carries an RTT or not.
TEST_F(QosClientTest, TheSixthStateLogsOneRecordWithTheSentRate) {
  for (const bool rttOnSixth : {true, false}) {
    qostest::QosLogLines log;
    qostest::RecordingSink sink;
    ClientEvents events;
    CAVQosClientS client(1, 7, 9);
    client.SetCallback(&sink, &events);
    // Rebuilds the expected bit rate from the packets themselves. counted marks how far the sink
    // has been read, so each packet falls into one second; the priming units fall into the first.
    uint32_t sentRateSum = 0;
    size_t counted = 0;
    const uint8_t sample[60] = {1, 2, 3};
    for (int step = 1; step <= 6; ++step) {
      for (int i = 0; i < 25; ++i) client.WriteAudioSample(sample, sizeof(sample), 20);
      AdvanceMs(1000);
      uint32_t bytes = 0;
      // Four bytes of each packet are left out of the rate that the record is compared with.
      for (; counted < sink.sent.size(); ++counted) bytes += static_cast<uint32_t>(sink.sent[counted].bytes.size() - 4);
      // Bytes in one second times 8 over 1000 is kbit/s, cut to a whole number per step. The
      // record must match the sum of these six cut values divided by 6, so rounding once at the
      // end could give a different number.
      sentRateSum += bytes * 8 / 1000;
      QosState state;
      state.lossRate = 3;
      // An RTT of 0 goes with a last argument of 0 in OnState: a report without an RTT. The first
      // five steps carry 60 in both runs, so the run with no RTT on the sixth shows that earlier
      // values do not bring the field into the record.
      state.rtt = step == 6 && !rttOnSixth ? 0 : 60;
      // Checked before the report is handed in, so the record can come from the sixth OnState and
      // from no earlier call.
      EXPECT_TRUE(LinesWith(log, "\"title\":\"cliaudsnd\"").empty());
      client.OnState(state, static_cast<uint16_t>(step), 7, 9, state.rtt != 0 ? 1 : 0);
    }
    const auto records = LinesWith(log, "\"title\":\"cliaudsnd\"");
    ASSERT_EQ(records.size(), 1u);
    const std::string& line = records[0];
    // rfind with position 0 can match at the start alone, which makes this a prefix check that
    // also fixes the order of the fields.
    EXPECT_EQ(line.rfind("{\"title\":\"cliaudsnd\",\"stmid\":0,\"channelId\":7,\"sessionId\":9,\"mediaDir\":\"S\",", 0), 0u)
        << line;
    // 6 steps of 25 frames are 150 frames over 6000 ms, so 25 a second.
    EXPECT_EQ(JsonInt(line, "FPS"), 25);
    EXPECT_EQ(JsonInt(line, "staTime"), 6000);
    EXPECT_GT(JsonInt(line, "bitRate"), 0);
    EXPECT_EQ(JsonInt(line, "bitRate"), static_cast<int>(sentRateSum / 6));
    EXPECT_EQ(JsonInt(line, "plr"), 3);
    EXPECT_EQ(line.find("\"rtt\":") != std::string::npos, rttOnSixth) << line;
    EXPECT_EQ(line.find("nackBitRate"), std::string::npos);
    EXPECT_NE(line.find("\"RScale\":\"0.750\"}"), std::string::npos) << line;
    EXPECT_EQ(events.states, 6);
  }
}

// The group size depends on the bit rate set through ChangeVideoEncParam as well as on the
// requested k and r. A request for 10 + 5 becomes 8 + 4 at 150000 but stands at 300000, where 16 +
// 8 is still cut to 12 + 6; at 400000 that stands too. In each case r stays half of k.
TEST_F(QosClientTest, LargeGroupsShrinkAtLowVideoRates) {
  struct Case {
    int k, r;
    int32_t bitrate;
    int wantK, wantR;
  };
  const Case cases[] = {{10, 5, 150000, 8, 4}, {16, 8, 300000, 12, 6}, {10, 5, 300000, 10, 5}, {16, 8, 400000, 16, 8}};
  for (const Case& c : cases) {
    qostest::RecordingSink sink;
    ClientEvents events;
    CAVQosClientS client(2, 7, 9);
    client.SetCallback(&sink, &events);
    VideoEncLayerParam layers;
    layers.snum = 1;
    layers.tlnum[0] = 2;
    layers.br[0][0] = c.bitrate / 2;
    // The second layer takes the remainder, so the two layers add up to exactly c.bitrate.
    layers.br[0][1] = c.bitrate - c.bitrate / 2;
    layers.br[0][2] = 1000000;  // beyond tlnum: not counted
    client.ChangeVideoEncParam(&layers, false);
    client.OnFECParam(-1, c.k, c.r, 1000);
    int k = 0, r = 0;
    client.GetFecParam(&k, &r);
    EXPECT_EQ(k, c.wantK) << c.k << " at " << c.bitrate;
    EXPECT_EQ(r, c.wantR) << c.k << " at " << c.bitrate;
  }
}

// A send client holding 60 groups of audio frames (k fixed at 4).
class NackAnswerTest : public QosClientTest {
 protected:
  void SetUp() override {
    QosClientTest::SetUp();
    client.SetCallback(&sink, &events);
    client.SetFEC(false, 4, 1);
    client.SetNackParam(true);
    const uint8_t sample[40] = {5};
    // 240 frames in groups of 4 fill the 60 groups. The clock does not move here, so all of them
    // are equally old when a test begins.
    for (int i = 0; i < 240; ++i) client.WriteAudioSample(sample, sizeof(sample), 20);
    int k = 0;
    client.GetFecParam(&k, nullptr);
    ASSERT_EQ(k, 4);
    // Packets sent during the setup are excluded; from here on Nack counts what its own call
    // added.
    sent = sink.sent.size();
  }
  // Entries {block, mask} for blocks first .. first + count - 1.
  size_t Nack(uint16_t first, uint32_t count, uint16_t mask = 1) {
    // An entry is four bytes: block, then mask, each low byte first. Bit i of the mask asks for
    // index i of that group, so the default mask of 1 asks for one frame per block. The return
    // value is the number of packets that reached the sink during OnNACK.
    std::vector<uint8_t> entries;
    for (uint32_t i = 0; i < count; ++i) {
      const auto block = static_cast<uint16_t>(first + i);
      entries.insert(entries.end(), {static_cast<uint8_t>(block), static_cast<uint8_t>(block >> 8),
                                     static_cast<uint8_t>(mask), static_cast<uint8_t>(mask >> 8)});
    }
    client.OnNACK(entries.data(), count, 7, 9);
    const size_t resent = sink.sent.size() - sent;
    sent = sink.sent.size();
    return resent;
  }

  qostest::RecordingSink sink;
  ClientEvents events;
  CAVQosClientS client{1, 7, 9};
  size_t sent = 0;
};

TEST_F(NackAnswerTest, ResendsStoredFramesWhileTheTrendIsGood) {
  // 0x000B is binary 1011, so bits 0, 1 and 3 are set.
  EXPECT_EQ(Nack(3, 1, 0x000B), 3u);  // indices 0, 1 and 3 of group 3
  const auto lines = PacketLines(sink, sink.sent.size() - 3);
  EXPECT_NE(lines[0].find("items=0300"), std::string::npos) << lines[0];  // header word of group 3, index 0: 0x0003
  EXPECT_EQ(Nack(3, 1, 0x0010), 0u);  // index 4 is parity, not stored
}

TEST_F(NackAnswerTest, NoResendWhileNackIsOffOrTheTrendIsBad) {
  client.SetNackParam(false);
  // This refusal must leave no trace: the same frame is asked for again below with the clock
  // unmoved, and would fall within the 8 ms spacing if it had been counted as a resend.
  EXPECT_EQ(Nack(1, 1), 0u);
  client.SetNackParam(true);
  QosState state;
  state.rtt = 30;
  client.OnState(state, 1, 7, 9, 1);
  EXPECT_EQ(Nack(1, 1), 1u);
  AdvanceMs(10);
  // A jump from 30 to 600 ms turns the trend bad, which also sets the flag that GetQosState
  // returns.
  state.rtt = 600;
  client.OnState(state, 2, 7, 9, 1);
  ASSERT_TRUE(client.RttTrendBad());
  QosState current;
  client.GetQosState(&current);
  EXPECT_EQ(current.flags, 1);
  AdvanceMs(10);
  // Group 2 has not been resent before, so neither the spacing nor the resend count can explain
  // this refusal; the trend alone does.
  EXPECT_EQ(Nack(2, 1), 0u);
  // A report without an RTT gives no new evidence on the trend, so the flag must not be cleared by
  // it.
  state.rtt = 0;
  client.OnState(state, 3, 7, 9, 0);
  client.GetQosState(&current);
  EXPECT_EQ(current.flags, 1);  // stays set
}

TEST_F(NackAnswerTest, ServesAtMost40EntriesOfOnePacket) {
  qostest::QosLogLines log;
  // All 55 blocks are among the 60 stored groups, so a count of 40 comes from the limit and not
  // from missing frames. Blocks 40 to 54 go unanswered and the excess is logged.
  EXPECT_EQ(Nack(0, 55), 40u);
  EXPECT_TRUE(log.HasPrefix("OnNACK stmid[0] entries[55] over 40"));
}

TEST_F(NackAnswerTest, ResendsOneFrameAtMostTenTimesAndNeverTwiceWithin8Ms) {
  EXPECT_EQ(Nack(5, 1), 1u);
  EXPECT_EQ(Nack(5, 1), 0u);
  // The spacing ends at exactly 8 ms: 7 ms after the resend is refused, 8 ms is served.
  AdvanceMs(7);
  EXPECT_EQ(Nack(5, 1), 0u);
  AdvanceMs(1);
  EXPECT_EQ(Nack(5, 1), 1u);
  // Two resends have been counted above. Of the 20 further requests, each 8 ms after the one
  // before, eight more are served and twelve are refused, giving 10.
  size_t total = 2;
  for (int i = 0; i < 20; ++i) {
    AdvanceMs(8);
    total += Nack(5, 1);
  }
  EXPECT_EQ(total, 10u);
  EXPECT_EQ(Nack(6, 1), 1u);  // other frames are served
}

// A frame's resend count lasts the encoder's retention: past it the key names another
// frame and is served afresh, within one NACK of 640 keys too. A clock moved back
// starts the counts over.
TEST_F(NackAnswerTest, ResendCountsLastTheRetentionThenTheKeyIsServedAgain) {
  // The ten resends happen at 0, 8, ... 72 ms and the clock ends at 80. The refusal that follows
  // is therefore due to the count, since the last resend is already 8 ms old.
  for (int i = 0; i < 10; ++i, AdvanceMs(8)) ASSERT_EQ(Nack(5, 1), 1u);
  EXPECT_EQ(Nack(5, 1), 0u);
  // The clock now stands at exactly kRetentionMs after the first resend, which still counts.
  // Another 8 ms puts that first one past the retention while the last of the ten is still within
  // it, and one more request is served.
  AdvanceMs(avqos_transfer::WFecEncoder::kRetentionMs - 80);
  EXPECT_EQ(Nack(5, 1), 0u) << "the first resend is still within the retention";
  AdvanceMs(8);
  EXPECT_EQ(Nack(5, 1), 1u) << "served again once the retention is over";

  // Forty entries of sixteen keys: blocks 0..39, four stored frames each; the same keys
  // again in the same millisecond are within the spacing.
  AdvanceMs(8);
  // 40 entries with 16 mask bits name 640 keys, of which 40 x 4 = 160 are stored. Group 5 was
  // resent just before, so the 8 ms step above is needed for its frame to be among them.
  EXPECT_EQ(Nack(0, 40, 0xFFFF), 160u);
  EXPECT_EQ(Nack(0, 40, 0xFFFF), 0u);
  AdvanceMs(avqos_transfer::WFecEncoder::kRetentionMs + 1);
  EXPECT_EQ(Nack(0, 40, 0xFFFF), 160u);

  // Group 7 was part of the large request, so its spacing must run out first.
  AdvanceMs(8);
  EXPECT_EQ(Nack(7, 1), 1u);
  // The frame is now asked for at a time 4 ms before its last resend. It is served, because the
  // counts start over; the repeat right after is refused, since the spacing then runs from the new
  // time.
  AdvanceMs(-4);
  EXPECT_EQ(Nack(7, 1), 1u);
  EXPECT_EQ(Nack(7, 1), 0u);
}

// A resend that waits in the send (a full socket) leaves the encoder to the writer thread.
TEST_F(NackAnswerTest, ResendsAreSentOutsideTheEncoderLock) {
  std::future<void> writer;
  bool writerDone = false;
  // While the first resend is inside the sink, another thread calls GetFecParam, which needs the
  // encoder's lock. If OnNACK held that lock during the send, the wait would run out after 2
  // seconds and leave writerDone false, so the test fails instead of hanging. The valid() check
  // lets the second resend pass without starting another thread.
  sink.onDataUnit = [&] {
    if (writer.valid()) return;
    writer = std::async(std::launch::async, [&] { client.GetFecParam(nullptr, nullptr); });
    writerDone = writer.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
  };
  EXPECT_EQ(Nack(3, 1, 0x0003), 2u);
  sink.onDataUnit = nullptr;
  // The task uses client and must end before the test does. If it was blocked during the send, it
  // can finish now that OnNACK has returned.
  writer.wait();
  EXPECT_TRUE(writerDone);
}

// Many threads write samples while the session thread takes State reports.
TEST_F(QosClientTest, SampleCountersAreSharedSafelyWithTheStateThread) {
  // Undoes the frozen clock of SetUp, so that time passes while the two threads work on the same
  // client.
  platform::ResetClockForTest();
  qostest::RecordingSink sink;
  CAVQosClientS client(1, 7, 9);
  // Tells the loop below when to stop. It has to be atomic because the writer thread clears it
  // while this thread reads it.
  std::atomic<bool> writing{true};
  client.SetCallback(&sink, nullptr);
  std::thread writer([&] {
    const uint8_t sample[30] = {};
    for (int i = 0; i < 2000; ++i) client.WriteAudioSample(sample, sizeof(sample), 20);
    writing = false;
  });
  uint16_t sequence = 0;
  QosState state;
  while (writing) client.OnState(state, sequence++, 7, 9, 0);
  writer.join();
  EXPECT_GT(client.GetSendBitrate() + sequence, 0u);
}

// A receive client with the parser the wrapper would give it.
struct Receiver {
  // Joins the three parts as a cycle: the parser hands messages to the client, the client points
  // back at the parser, and both send to the sink. The pointers lead into this object, so a copied
  // or moved Receiver would still point at the old one.
  Receiver(int32_t mediaType) : client(mediaType, 7, 9, &sink) {
    parser.SetMsgProcessor(&client);
    parser.m_pMsgCallback = &sink;
    client.m_pParser = &parser;
  }
  // One data unit of one FEC packet of a k = 1, r = 0 code: its own group.
  bool Unit(uint16_t sequence, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> packet(2 + payload.size());
    // The group number wraps at 1024, so sequence 1024 uses group 0 again. The flag is true
    // because the single packet of such a group is also its last. The word goes out low byte
    // first, ahead of the payload.
    const uint16_t word = avqos_transfer::FecHeaderWord(static_cast<uint16_t>(sequence % 1024), true, 0);
    packet[0] = static_cast<uint8_t>(word);
    packet[1] = static_cast<uint8_t>(word >> 8);
    std::copy(payload.begin(), payload.end(), packet.begin() + 2);
    return client.OnDataUnit(1, 0, sequence, packet.data(), 1, static_cast<uint32_t>(packet.size()), 7, 9);
  }
  // Prints everything sent since creation on every call, so the counts are cumulative; tests
  // compare them with an earlier count.
  std::vector<std::string> Sent(const std::string& prefix) {
    std::vector<std::string> found;
    for (const auto& line : PacketLines(sink)) {
      if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
    }
    return found;
  }

  // Declared ahead of the client, which takes its address on construction; the sink is thus built
  // first and destroyed last.
  qostest::RecordingSink sink;
  avqos_transfer::CAVQosMsgParser parser;
  CAVQosClientR client;
};

// The length includes the two-byte header word: 2 is a header with an empty payload, 1002 is a
// header with 1000 bytes. Both ends are accepted.
TEST_F(QosClientTest, ReceiverRefusesFrameLengthsOutside2To1002) {
  struct Case {
    uint32_t length;
    bool refused;
  };
  for (const Case c : {Case{1, true}, Case{1003, true}, Case{2, false}, Case{1002, false}, Case{0, true}}) {
    qostest::QosLogLines log;
    // A fresh receiver per case, since all of them use sequence 0.
    Receiver receiver(2);
    // One byte more than the length, so that data() points at real storage even for length 0 and
    // the refusal is due to the length alone.
    std::vector<uint8_t> items(c.length + 1, 0);
    const bool taken = receiver.client.OnDataUnit(4, 1, 0, items.data(), 1, c.length, 7, 9);
    EXPECT_EQ(log.HasPrefix("OnDataUnit stmid[0] Recieved Invalid FrameLen"), c.refused) << c.length;
    if (c.refused) {
      EXPECT_FALSE(taken) << c.length;
    }
  }
  Receiver receiver(2);
  std::vector<uint8_t> items(1002, 0);
  EXPECT_TRUE(receiver.client.OnDataUnit(4, 1, 0, items.data(), 1, 1002, 7, 9));
}

TEST_F(QosClientTest, NoStateBeforeSevenPacketsAndOneSecond) {
  qostest::QosLogLines log;
  Receiver receiver(1);
  const std::vector<uint8_t> frame(50, 1);
  for (uint16_t s = 0; s < 6; ++s) receiver.Unit(s, frame);
  // Enough time has passed but only six packets have come. The seventh, sent below without moving
  // the clock, completes the second condition, and the next tick sends State 0.
  AdvanceMs(1000);
  receiver.client.OnTimer();
  EXPECT_TRUE(receiver.Sent("State").empty());
  receiver.Unit(6, frame);
  receiver.client.OnTimer();
  auto states = receiver.Sent("State");
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0].rfind("State seq=0 ", 0), 0u) << states[0];
  for (int second = 1; second <= 5; ++second) {
    // Sequences 13 to 19 in the first round, so 7 to 12 never arrive: 6 lost of 13. Later rounds
    // follow on without a gap. A tick at 999 ms must send nothing; the one at 1000 ms sends the
    // next State.
    for (int i = 0; i < 7; ++i) receiver.Unit(static_cast<uint16_t>(6 + second * 7 + i), frame);
    AdvanceMs(999);
    receiver.client.OnTimer();
    EXPECT_EQ(receiver.Sent("State").size(), static_cast<size_t>(second));
    AdvanceMs(1);
    receiver.client.OnTimer();
  }
  states = receiver.Sent("State");
  ASSERT_EQ(states.size(), 6u);
  EXPECT_EQ(states[5].rfind("State seq=5 ", 0), 0u) << states[5];
  const auto records = LinesWith(log, "\"title\":\"cliaudrcv\"");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].rfind("{\"title\":\"cliaudrcv\",\"stmid\":0,\"channelId\":7,\"sessionId\":9,\"seqnum\":5,", 0), 0u)
      << records[0];
  // 6 / 13 is 46.2 %, taken as 47. The other five periods lost nothing, and 47 / 6 = 7.8 becomes
  // 8.
  EXPECT_EQ(JsonInt(records[0], "plr"), 8);  // 6 lost of 13 in the second period (47 %), averaged up over 6
  EXPECT_EQ(records[0].find("\"rtt\""), std::string::npos);
}

// A member who joins while the sender is inside a group hears the stream at once: the
// group's packets from before the join never come, and a wait for them (600 ms) would
// stay as delay in the receive buffer behind every later packet.
TEST_F(QosClientTest, AnAudioReceiverHandsOnTheFirstPacketsItGetsAtOnce) {
  struct Samples final : IAVQosSampleCallback {
    std::vector<uint8_t> first;  // the first payload byte of each sample
    void OnAudioSample(const uint8_t* data, uint32_t, uint32_t, uint32_t) override { first.push_back(data[0]); }
    void OnVideoSample(const uint8_t*, uint32_t, uint32_t, uint32_t) override {}
  };
  struct Packet {
    int group, index;  // of a k = 4, r = 1 stream; index 4 is the group's repair packet
  };
  struct Case {
    const char* name;
    std::vector<Packet> arrivals;
    std::vector<uint8_t> handedOn;  // the first payload byte of each: group * 10 + index
  } cases[] = {
      {"joined at a group's start", {{5, 0}, {5, 1}, {5, 2}}, {50, 51, 52}},
      {"joined inside a group", {{5, 2}, {5, 3}}, {52, 53}},
      {"joined at a group's last packet", {{5, 3}}, {53}},
      {"joined at a repair packet", {{5, 4}, {6, 0}, {6, 1}}, {60, 61}},
  };
  // The clock stays frozen and OnTimer is not called, so each sample has to come out of OnDataUnit
  // itself. A receiver that waited for the missing packets would hand on nothing here.
  for (const Case& c : cases) {
    Samples samples;
    Receiver receiver(1);
    receiver.client.SetCallback(nullptr, &samples);
    uint16_t sequence = 0;
    for (const Packet& a : c.arrivals) {
      // The whole packet is filled with the marker and the first two bytes are then overwritten by
      // the header word, so the first payload byte tells group and index: 52 is group 5, index 2.
      // The repair packet holds filler, not real parity; with no other packet of its group there
      // is nothing to rebuild from it.
      std::vector<uint8_t> packet(2 + 20, uint8_t(a.group * 10 + a.index));
      const uint16_t word = avqos_transfer::FecHeaderWord(uint16_t(a.group), a.index == 4, uint8_t(a.index));
      packet[0] = static_cast<uint8_t>(word);
      packet[1] = static_cast<uint8_t>(word >> 8);
      EXPECT_TRUE(receiver.client.OnDataUnit(4, 1, sequence++, packet.data(), 1, uint32_t(packet.size()), 7, 9));
    }
    EXPECT_EQ(samples.first, c.handedOn) << c.name;
  }
}

TEST_F(QosClientTest, AudioReceiverProbesRttEvery500MsFromCreation) {
  Receiver receiver(1);
  // 200 ticks of 10 ms cover 2000 ms from the start at 100000. The probes fall at 100500, 101000,
  // 101500 and 102000, so the first comes half a second after creation and not at once.
  for (int tick = 0; tick < 200; ++tick) {
    AdvanceMs(10);
    receiver.client.OnTimer();
  }
  const auto probes = receiver.Sent("RTT kind=2");
  ASSERT_EQ(probes.size(), 4u);
  EXPECT_NE(probes[0].find("ts=100500"), std::string::npos) << probes[0];
  EXPECT_NE(probes[3].find("ts=102000"), std::string::npos) << probes[3];
}

// Units whose only block is an out-of-sequence continuation: every one is a bad frame.
TEST_F(QosClientTest, KeyframeRequestsAtMostEvery2000MsAndNeverForAudio) {
  for (const int32_t media : {2, 1}) {
    Receiver receiver(media);
    uint16_t sequence = 0;
    const std::vector<uint8_t> bad = {3, 9, 16, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 4, 0, 4, 0};
    // Eight bad units a second keep the cause present for six seconds, so the spacing of 2000 ms
    // alone limits the video requests to three.
    for (int second = 0; second < 6; ++second) {
      for (int i = 0; i < 8; ++i) receiver.Unit(sequence++, bad);
      AdvanceMs(1000);
      receiver.client.OnTimer();
    }
    const auto requests = receiver.Sent("Keyframe");
    EXPECT_EQ(requests.size(), media == 2 ? 3u : 0u) << "media " << media;
  }
}

TEST_F(QosClientTest, NoPeriodicNackStepWithoutAnRtt) {
  for (const bool withRtt : {false, true}) {
    Receiver receiver(1);
    receiver.client.SetNackParam(true);
    if (withRtt) {
      // The last four bytes of the reply echo a tick, low byte first. Taking it 20 ms in the past
      // gives the receiver a round trip of 20 ms.
      const uint32_t sent = WBASELIB::WGetTickCount() - 20;
      const uint8_t reply[5] = {3, static_cast<uint8_t>(sent), static_cast<uint8_t>(sent >> 8),
                                static_cast<uint8_t>(sent >> 16), static_cast<uint8_t>(sent >> 24)};
      receiver.client.OnRttMsg(reply, 7, 9);
    }
    const std::vector<uint8_t> frame(50, 1);
    uint16_t sequence = 0;
    for (int group = 0; group < 12; ++group) {
      // Unit uses the group number as the sequence too, so the skip leaves a gap in both, which
      // the arrival of group 4 reveals.
      if (group == 3) continue;  // lost
      receiver.Unit(static_cast<uint16_t>(group), frame);
      ++sequence;
      AdvanceMs(20);
    }
    const size_t found = receiver.Sent("NACK").size();
    EXPECT_EQ(found, 1u);  // asked for while writing, RTT or not
    // No packets arrive during this second, so any further NACK is a repeat sent from OnTimer.
    // Those need an RTT; without one the count must stay at the single request made on arrival.
    for (int tick = 0; tick < 100; ++tick) {
      AdvanceMs(10);
      receiver.client.OnTimer();
    }
    const size_t later = receiver.Sent("NACK").size();
    if (withRtt) {
      EXPECT_GT(later, found);
    } else {
      EXPECT_EQ(later, found);
    }
  }
}

}  // namespace
