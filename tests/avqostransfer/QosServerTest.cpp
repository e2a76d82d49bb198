/*
 * Feeds a relay server data units made by a test FEC sender and checks what it sends on. Calls go
 * straight into the server; its packets leave through a parser into a recording sink, which parses
 * them again and files the messages in vectors by kind. Time stands still unless a test moves it:
 * one helper only shifts the clock, another also runs the server's timer, on which reports, key
 * frame requests and window messages depend. Tests that vary a setting build a new relay for each
 * case on the same parser and sink, so what they count has to be cleared or compared with an
 * earlier count.
 */
#include "Sonvix/avqostransfer/CAVQosServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "Sonvix/avqostransfer/AVQosPacketSink.h"
#include "Sonvix/avqostransfer/CAVQosMsgParser.h"
#include "Sonvix/avqostransfer/WFecEncoder.h"
#include "platform/clock.h"
#include "tests/avqostransfer/QosTestHelpers.h"

using avqos_transfer::CAVQosMsgParser;
using avqos_transfer::CAVQosServer;
using avqos_transfer::FecGroupOf;
using avqos_transfer::FecHeaderWord;
using avqos_transfer::FecIndexOf;
using avqos_transfer::FecLastOf;
using avqos_transfer::WFecEncoder;

namespace qosserver_test {

using Packet = std::vector<uint8_t>;

// The log tests spell these two values out, as in "source[100,7]" and "ssid":7, so a change here
// has to be made in those strings too.
constexpr uint32_t kSource = 100;
constexpr uint32_t kSourceSession = 7;

// Every packet the relay writes, decoded.
struct Unit {
  uint32_t channelId;
  uint8_t k, r;
  uint16_t sequence;
  // Each item still starts with its two-byte FEC header word: a 98-byte frame is held as 100
  // bytes.
  std::vector<Packet> items;
};
struct State {
  uint32_t channelId;
  uint16_t sequence;
  QosState state;
};

// Plays two parts: the sink that takes raw packets from the server, and the message processor that
// its own reader calls back with the decoded fields.
class Wire final : public AVQosPacketSink, public avqos_transfer::AVQosV1Ignored {
 public:
  std::vector<Unit> units;
  std::vector<State> states;
  std::vector<std::vector<avqos_transfer::QosNackEntry>> nacks;
  std::vector<std::pair<uint16_t, uint16_t>> windows;
  std::vector<Packet> samples;
  int keyframeRequests = 0;

  Wire() { m_reader.SetMsgProcessor(this); }

  // The reader's verdict is dropped and S_OK returned regardless, so a packet that cannot be
  // parsed shows up as a missing record, not as an error to the server.
  HRESULT OnQosData(const uint8_t* packet, uint32_t length, uint32_t channelId, uint32_t sessionId) override {
    m_reader.Parse(packet, length, channelId, sessionId);
    return S_OK;
  }
  HRESULT OnDataUnit(int32_t, const uint8_t* packet, uint32_t length, uint32_t channelId,
                     uint32_t sessionId) override {
    m_reader.Parse(packet, length, channelId, sessionId);
    return S_OK;
  }
  HRESULT OnRelaySample(int32_t, const uint8_t* sample, uint32_t length, bool, uint32_t, uint32_t) override {
    samples.emplace_back(sample, sample + length);
    return S_OK;
  }

  // Overloads the sink's method of the same name: that one gets a whole packet, this one the
  // fields the reader took out of it.
  bool OnDataUnit(uint8_t k, uint8_t r, uint16_t sequence, const uint8_t* items, uint32_t itemCount,
                  uint32_t itemLength, uint32_t channelId, uint32_t) override {
    Unit unit{channelId, k, r, sequence, {}};
    // Items lie back to back without separators. With itemLength 100, item 2 is bytes 200 to 299.
    for (uint32_t i = 0; i < itemCount; ++i) unit.items.emplace_back(items + i * itemLength, items + (i + 1) * itemLength);
    units.push_back(unit);
    return true;
  }
  void OnState(const QosState& state, uint16_t sequence, uint32_t channelId, uint32_t, uint8_t) override {
    states.push_back({channelId, sequence, state});
  }
  void OnVideoWndWidth(uint16_t width, uint16_t height, uint32_t, uint32_t) override {
    windows.emplace_back(width, height);
  }
  void OnNACK(const uint8_t* entries, uint32_t count, uint32_t, uint32_t) override {
    // An entry is four bytes, two little-endian words: group, then bitmap. The bytes 28 00 03 00
    // (hex) read as group 40, bitmap 0x0003.
    std::vector<avqos_transfer::QosNackEntry> list;
    for (uint32_t i = 0; i < count; ++i) {
      list.push_back({static_cast<uint16_t>(entries[4 * i] | entries[4 * i + 1] << 8),
                      static_cast<uint16_t>(entries[4 * i + 2] | entries[4 * i + 3] << 8)});
    }
    nacks.push_back(list);
  }
  // No test here looks at these four kinds, so they are swallowed.
  void OnRttMsg(const uint8_t*, uint32_t, uint32_t) override {}
  void OnCfgMsg(const uint8_t*, uint32_t, uint32_t) override {}
  void OnDelayMsg(const avqos_transfer::QosDelayMsg&, uint32_t, uint32_t) override {}
  void OnTransportFeedback(const uint8_t*, uint32_t, uint32_t, uint32_t) override {}
  void OnKeyframeMsg(const uint8_t*, uint32_t, uint32_t) override { ++keyframeRequests; }

  // Gives copies in the order of sending, so back() is the latest unit to that channel and stays
  // usable after units is cleared.
  std::vector<Unit> UnitsTo(uint32_t channelId) const {
    std::vector<Unit> out;
    for (const auto& u : units) {
      if (u.channelId == channelId) out.push_back(u);
    }
    return out;
  }

 private:
  CAVQosMsgParser m_reader;
};


// The header word is little-endian: bytes 0x34 0x12 give 0x1234. The packet must hold at least two
// bytes.
uint16_t WordOf(const Packet& p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// As a base class of the fixture it is built before the server and destroyed after it, so the
// server never sees the real clock.
struct FrozenClock {
  FrozenClock() { platform::FreezeClockForTest(); }
  ~FrozenClock() { platform::ResetClockForTest(); }
};

class QosServerTest : public ::testing::Test, private FrozenClock {
 protected:
  // Closes the loop: the server writes through the parser, the parser hands the packets to wire.
  // Local samples need no packet, and the server has wire as its callback for what it delivers
  // directly.
  explicit QosServerTest(int32_t mediaType = 2) : server(mediaType) {
    parser.m_pMsgCallback = &wire;
    parser.SetMsgProcessor(&server);
    server.m_pParser = &parser;
    server.SetCallback(&wire, nullptr);
  }

  // One data unit from an origin.
  bool Send(const std::vector<Packet>& items, int k, int r, uint32_t channelId = kSource,
            uint32_t sessionId = kSourceSession) {
    // All items must have the same length and there must be at least one, because the length of
    // the first is passed for the whole unit.
    Packet unit;
    for (const auto& p : items) unit.insert(unit.end(), p.begin(), p.end());
    // The unit sequence runs on across calls and origins, so units from a second origin continue
    // the numbering of the first.
    return server.OnDataUnit(static_cast<uint8_t>(k), static_cast<uint8_t>(r), m_sequence++, unit.data(),
                             static_cast<uint32_t>(items.size()), static_cast<uint32_t>(items.front().size()),
                             channelId, sessionId);
  }
  // Each packet in a unit of its own.
  void SendEach(const std::vector<Packet>& packets, int k, int r) {
    for (const auto& p : packets) Send({p}, k, r);
  }
  // Moves the clock without a tick; whatever the server does in OnTimer has to be triggered
  // separately. The factor 1000 turns milliseconds into the clock's microseconds, widened first so
  // that the product cannot overflow 32 bits.
  static void Advance(uint32_t ms) { platform::AdvanceClockForTest(int64_t(ms) * 1000); }
  // The manager's tick, every 10 ms.
  void Run(uint32_t ms) {
    // The clock moves before each tick, and the time is rounded up to whole ticks: Run(20) ticks
    // at 10 and 20 ms, Run(25) would tick three times.
    for (uint32_t t = 0; t < ms; t += 10) {
      Advance(10);
      server.OnTimer();
    }
  }
  // Bit i of the mask asks for position i of the block. Block 1 with mask 1 << 2 goes out as the
  // bytes 01 00 04 00 and asks for frame 1.2.
  void Nack(uint32_t channelId, uint16_t block, uint16_t mask) {
    const uint8_t entry[4] = {static_cast<uint8_t>(block), static_cast<uint8_t>(block >> 8),
                              static_cast<uint8_t>(mask), static_cast<uint8_t>(mask >> 8)};
    server.OnNACK(entry, 1, channelId, 1);
  }
  // Uses session 1, the one the tests give to AddReceiver.
  void ReportState(uint32_t channelId, uint16_t sequence, QosState state) {
    server.OnState(state, sequence, channelId, 1, 0);
  }

  // Members are destroyed in reverse order, so the server goes first, while the parser and sink it
  // points to still exist.
  Wire wire;
  CAVQosMsgParser parser;
  CAVQosServer server;
  uint16_t m_sequence = 0;
};

class AudioQosServerTest : public QosServerTest {
 protected:
  AudioQosServerTest() : QosServerTest(1) {}
};

// The sender makes seven positions a group, 0 to 6. With one repair the receiver is due 4 + 1 = 5
// of them, so 5 and 6 must not appear. The whole list is compared, which also catches a duplicate
// or a change of order.
TEST_F(QosServerTest, AReceiverWithOneRepairGetsTheFirstFivePositionsOfEachGroupTheFifthFlaggedLast) {
  server.AddReceiver(10, 1, 0, 0);
  ASSERT_EQ(server.Receiver(10)->m_r, 1);
  SendEach(qostest::FecSenderStream(4, 3, 98, 4), 4, 3);
  std::vector<std::string> group1;
  for (const auto& unit : wire.UnitsTo(10)) {
    EXPECT_EQ(unit.k, 4);
    EXPECT_EQ(unit.r, 1);
    for (const auto& item : unit.items) {
      const uint16_t word = WordOf(item);
      if (FecGroupOf(word) == 1) {
        group1.push_back(std::to_string(FecIndexOf(word)) + (FecLastOf(word) ? "L" : ""));
      }
    }
  }
  EXPECT_EQ(group1, (std::vector<std::string>{"0", "1", "2", "3", "4L"}));
}

TEST_F(QosServerTest, ReadyFramesAreGroupedIntoUnitsOfAtMost1002BytesAndFifteenFrames) {
  struct Case {
    int framelen;
    // With the header word the frames are 100 and 50 bytes. Ten of 100 make 1000 bytes and an
    // eleventh would pass 1002, so bytes decide; twenty of 50 would fit in 1000 bytes, so there
    // the limit of fifteen frames decides.
    std::vector<size_t> sizes;
  } cases[] = {{98, {10, 10}}, {48, {15, 5}}};
  uint32_t channel = 10;
  for (const auto& c : cases) {
    wire.units.clear();
    CAVQosServer relay(2);
    // The parser is the only link to wire this relay gets, and it is enough for media sent as
    // packets.
    relay.m_pParser = &parser;
    relay.AddReceiver(channel, 1, 0, 0);
    auto stream = qostest::FecSenderStream(4, 1, c.framelen, 5);
    stream.resize(20);
    Packet unit;
    for (const auto& p : stream) unit.insert(unit.end(), p.begin(), p.end());
    // All twenty frames arrive in a single unit, so the split seen at the receiver is the relay's
    // own.
    relay.OnDataUnit(4, 1, 0, unit.data(), 20, static_cast<uint32_t>(c.framelen + 2), kSource, kSourceSession);
    std::vector<size_t> sizes;
    for (const auto& u : wire.UnitsTo(channel)) sizes.push_back(u.items.size());
    EXPECT_EQ(sizes, c.sizes) << c.framelen;
    ++channel;
  }
}

TEST_F(QosServerTest, NackedFramesAreResentFromTheStoreAtMostElevenTimesAndWhatIsMissingIsAskedUpstream) {
  server.AddReceiver(10, 1, 0, 0);
  SendEach(qostest::FecSenderStream(4, 1, 98, 3), 4, 1);
  // Counts units that hold nothing but frame 1.2. The first forwarding of that frame can look the
  // same, which is why the checks work from a count taken beforehand.
  const auto resends = [&] {
    size_t count = 0;
    for (const auto& u : wire.UnitsTo(10)) count += u.items.size() == 1 && WordOf(u.items[0]) == FecHeaderWord(1, false, 2);
    return count;
  };
  const size_t before = resends();
  Nack(10, 1, 1u << 2);
  Nack(10, 1, 1u << 2);  // within 8 ms
  EXPECT_EQ(resends(), before + 1);
  // Together with the one resend above, only ten of these twelve requests are answered: 1 + 10 =
  // 11.
  for (int i = 0; i < 12; ++i) {
    Advance(10);
    Nack(10, 1, 1u << 2);
  }
  EXPECT_EQ(resends(), before + 11);
  const Unit answer = wire.UnitsTo(10).back();
  // Five packets a group put frame 1.2 at index 5 + 2 = 7. The comparison covers the header word
  // too.
  EXPECT_EQ(answer.items[0], qostest::FecSenderStream(4, 1, 98, 3)[7]);  // data 1.2, as sent

  // The record ages out 600 ms after its last resend, at a State step.
  Run(1000);
  Nack(10, 1, 1u << 2);
  EXPECT_EQ(resends(), before + 12);

  // A frame the relay never had is asked for upstream.
  wire.nacks.clear();
  // Only groups 0 to 2 were sent, so the store cannot answer for group 40. The ticks that follow
  // give the upstream request time to go out, with both asked positions kept in its bitmap.
  Nack(10, 40, 0x0003);
  Run(20);
  ASSERT_FALSE(wire.nacks.empty());
  EXPECT_EQ(wire.nacks[0][0].group, 40);
  EXPECT_EQ(wire.nacks[0][0].bitmap, 0x0003);
}

// A receiver that asks for every frame the relay keeps, every 8 ms for a second: it is
// resent at most twice what it was forwarded over that second (and 16 kB), not up to
// eleven times everything kept.
TEST_F(QosServerTest, AFloodOfRequestsGetsAtMostTwiceTheStreamResent) {
  server.AddReceiver(10, 1, 0, 0);
  constexpr int kGroups = 100;
  SendEach(qostest::FecSenderStream(4, 1, 400, kGroups), 4, 1);
  // Reads and empties the record, so each call gives only the bytes sent since the call before.
  const auto bytesTo = [&] {
    uint64_t bytes = 0;
    for (const auto& u : wire.UnitsTo(10))
      for (const auto& item : u.items) bytes += item.size();
    wire.units.clear();
    return bytes;
  };
  const uint64_t forwarded = bytesTo();
  uint64_t resent = 0;
  // 125 rounds, each asking for 400 data frames of 402 bytes. Eleven resends of each would come to
  // 1768800 bytes; if all 500 packets were forwarded, that is 201000 bytes and the limit is
  // 418384.
  for (uint32_t ms = 0; ms < 1000; ms += 8) {
    for (uint16_t group = 0; group < kGroups; ++group) Nack(10, group, 0x000F);
    resent += bytesTo();
    Advance(8);
  }
  // Without a sizeable stream the upper limit would prove little.
  ASSERT_GT(forwarded, 100000u);
  EXPECT_GT(resent, 0u) << "requests are still answered";
  EXPECT_LE(resent, 2 * forwarded + 16 * 1024) << "forwarded " << forwarded;
}

TEST_F(QosServerTest, TheUpstreamStateSumsUpTheReceiversAndItsRembNeedsEnoughOfThem) {
  struct Case {
    uint8_t badPercent;
    int withRemb;
    // Among four receivers, one with a remb is 25 percent and two are 50. The value is passed on
    // only where that share is above badPercent: 25 is not above 25, 50 is, and 50 is not above
    // 60.
    uint32_t remb;
  } cases[] = {{25, 1, 0xFF00}, {25, 2, 600}, {60, 2, 0xFF00}};
  for (const auto& c : cases) {
    CAVQosServer relay(2);
    relay.m_pParser = &parser;
    // Byte 6 of the settings carries the percentage; Config() is read at the same index below.
    uint8_t cfg[8] = {0, 0, 0, 0, 0, 0, c.badPercent, 0};
    relay.OnCfgMsg(cfg, kSource, kSourceSession);
    for (uint32_t id = 10; id < 14; ++id) relay.AddReceiver(id, 1, 0, 0);
    const auto stream = qostest::FecSenderStream(4, 1, 98, 3);
    for (uint16_t s = 0; s < stream.size(); ++s) {
      relay.OnDataUnit(4, 1, s, stream[s].data(), 1, 100, kSource, kSourceSession);
    }
    const uint32_t loss[4] = {10, 5, 0, 3};
    for (uint32_t i = 0; i < 4; ++i) {
      QosState state;
      state.lossRate = loss[i];
      state.fecLossRate = i == 0 ? 60 : 0;  // the first one is judged bad
      // The first two receivers get 500 and 700, whose mean is the expected 600. The others keep
      // the default.
      if (static_cast<int>(i) < c.withRemb) state.remb = 500 + 200 * i;
      relay.OnState(state, 1, 10 + i, 1, 0);
    }
    wire.states.clear();
    Advance(1000);
    relay.OnTimer();
    ASSERT_EQ(wire.states.size(), 1u);
    const auto& up = wire.states[0];
    EXPECT_EQ(up.channelId, kSource);
    EXPECT_EQ(up.state.bc, 4u);
    // One bad receiver of four, in percent.
    EXPECT_EQ(up.state.bovr, 25u);
    EXPECT_EQ(up.state.bplr, 4u);  // 18 / 4
    EXPECT_EQ(up.state.remb, c.remb) << int(c.badPercent) << " " << c.withRemb;
    EXPECT_EQ(relay.Config()[6], c.badPercent);
  }
}

TEST_F(QosServerTest, ANewReceiverAsksTheSourceForOneKeyFrameAtMostEveryTwoSeconds) {
  SendEach(qostest::FecSenderStream(4, 1, 98, 1), 4, 1);
  server.AddReceiver(10, 1, 0, 0);
  server.AddReceiver(11, 1, 0, 0);
  // The first at once, for both: the relay's start is no earlier request to space from.
  Run(20);
  EXPECT_EQ(wire.keyframeRequests, 1);
  // This request falls inside the two seconds after the first one, so it is held back and not
  // dropped: nothing by 1920 ms, sent by 2120 ms.
  server.AddReceiver(12, 1, 0, 0);
  Run(1900);
  EXPECT_EQ(wire.keyframeRequests, 1);
  Run(200);
  EXPECT_EQ(wire.keyframeRequests, 2);
  Run(4000);
  // Nothing is waiting any more. The two seconds are a minimum gap, not a period for repeating.
  EXPECT_EQ(wire.keyframeRequests, 2);
}

// Receivers may join before the source sends: their request is kept for it.
TEST_F(QosServerTest, AKeyFrameRequestMadeBeforeTheSourceIsKnownWaitsForIt) {
  server.AddReceiver(10, 1, 0, 0);
  // Three seconds stay below the five after which a receiver without a State counts as quiet.
  Run(3000);
  EXPECT_EQ(wire.keyframeRequests, 0);
  SendEach(qostest::FecSenderStream(4, 1, 98, 1), 4, 1);
  Run(10);
  EXPECT_EQ(wire.keyframeRequests, 1);
}

TEST_F(QosServerTest, FeedbackIsSwitchedOffOnceAReceiverIsPastItsStartAndTheSwitchIsLogged) {
  struct Case {
    uint16_t stateSequence;
    int units;
    // Either condition is enough: a State sequence above 8 or more than 120 units forwarded. A
    // stateSequence of 0 means that no State is sent at all, which leaves the unit count alone to
    // decide.
    bool switched;
  } cases[] = {{8, 120, false}, {9, 10, true}, {0, 121, true}};
  for (const auto& c : cases) {
    qostest::QosLogLines log;
    CAVQosServer relay(2);
    relay.m_pParser = &parser;
    relay.AddReceiver(10, 1, 0, 0);
    const auto stream = qostest::FecSenderStream(4, 1, 98, 30);  // every packet is forwarded
    for (int s = 0; s < c.units; ++s) {
      relay.OnDataUnit(4, 1, static_cast<uint16_t>(s), stream[s].data(), 1, 100, kSource, kSourceSession);
    }
    if (c.stateSequence != 0) relay.OnState(QosState{}, c.stateSequence, 10, 1, 0);
    // Still in use here although the limits are already passed in two cases: the switch is made in
    // the timer step, not on arrival.
    ASSERT_TRUE(relay.Receiver(10)->m_feedbackInUse);
    Advance(1000);
    relay.OnTimer();
    EXPECT_EQ(!relay.Receiver(10)->m_feedbackInUse, c.switched) << c.stateSequence << " " << c.units;
    EXPECT_EQ(log.HasPrefix("[10,1] useFeedback set to false staetseq="), c.switched);
  }
}

TEST_F(QosServerTest, TheSourceIsToldTheWidestRecentReceiverWindow) {
  for (uint32_t id = 10; id < 13; ++id) server.AddReceiver(id, 1, 0, 0);
  server.SetReceiverVideoWndSize(10, 0, 1920, 1080);
  // Makes the 1920x1080 window 11 s old, too old to count, so the widest of the two fresh ones has
  // to win.
  Advance(11000);
  // All three report, so only the age of their windows tells them apart.
  for (uint32_t id = 10; id < 13; ++id) ReportState(id, 1, QosState{});
  SendEach(qostest::FecSenderStream(4, 1, 98, 2), 4, 1);
  server.SetReceiverVideoWndSize(11, 0, 640, 360);
  // The second way a window arrives: as the receiver's own message instead of a call from the
  // host.
  server.OnVideoWndWidth(1280, 720, 12, 1);
  wire.windows.clear();
  Run(1000);
  ASSERT_FALSE(wire.windows.empty());
  EXPECT_EQ(wire.windows.back(), (std::pair<uint16_t, uint16_t>{1280, 720}));
}

// A local receiver never sends a State; its window still steers the source after 5 s.
TEST_F(QosServerTest, ALocalReceiversWindowCountsWithoutReports) {
  server.AddReceiver(10, 1, 0, 2);
  server.AddReceiver(11, 1, 0, 0);
  SendEach(qostest::FecSenderStream(4, 1, 98, 2), 4, 1);
  Advance(6000);
  // Only receiver 11 reports. If silence counted against the local receiver 10, the narrower
  // 640x360 would be sent.
  ReportState(11, 1, QosState{});
  server.SetReceiverVideoWndSize(10, 0, 1280, 720);
  server.OnVideoWndWidth(640, 360, 11, 1);
  wire.windows.clear();
  Run(1000);
  ASSERT_FALSE(wire.windows.empty());
  EXPECT_EQ(wire.windows.back(), (std::pair<uint16_t, uint16_t>{1280, 720}));
}

// A receiver without a State for 5 s gets no media until it reports again.
TEST_F(QosServerTest, AQuietReceiverGetsNoMediaUntilItReportsAgain) {
  server.AddReceiver(10, 1, 0, 0);
  server.AddReceiver(11, 1, 0, 0);
  const auto stream = qostest::FecSenderStream(4, 1, 98, 6);
  // Carried over between calls of group, so each one sends five new packets and nothing is taken
  // for a duplicate.
  size_t next = 0;
  const auto group = [&] {
    for (int i = 0; i < 5; ++i) Send({stream[next++]}, 4, 1);
  };
  group();
  ASSERT_FALSE(wire.UnitsTo(10).empty());
  Advance(5001);
  // Keeps receiver 11 active as a control: the same units must reach it and not receiver 10.
  ReportState(11, 1, QosState{});
  const size_t to10 = wire.UnitsTo(10).size(), to11 = wire.UnitsTo(11).size();
  group();
  EXPECT_EQ(wire.UnitsTo(10).size(), to10);
  EXPECT_GT(wire.UnitsTo(11).size(), to11);
  ReportState(10, 1, QosState{});
  group();
  EXPECT_GT(wire.UnitsTo(10).size(), to10);
}

// Every sixth State of a receiver, and every sixth step of the relay, is summed up in
// one "qosinfo" record.
TEST_F(QosServerTest, ReceiversAndTheRelayLogTheirQosinfoRecords) {
  qostest::QosLogLines log;
  server.AddReceiver(10, 1, 0, 0);
  const auto stream = qostest::FecSenderStream(4, 1, 98, 40);
  size_t next = 0;
  for (uint16_t step = 1; step <= 6; ++step) {
    for (int i = 0; i < 9; ++i) Send({stream[next++]}, 4, 1);
    QosState state;
    state.lossRate = step;
    state.remb = 700;
    ReportState(10, step, state);
    Advance(1000);
    server.OnTimer();
  }
  std::vector<std::string> records;
  for (const auto& line : log.lines()) {
    // rfind with position 0 compares only at the start of the line.
    if (line.rfind("{\"title\":\"qosinfo\"", 0) == 0) records.push_back(line);
  }
  // In the sixth round the State comes before the tick, so the receiver's record precedes the
  // relay's.
  ASSERT_EQ(records.size(), 2u);
  // regex_match has to cover the whole line, so a field added, left out or moved fails the test.
  // Only fields that depend on rates are matched loosely.
  EXPECT_TRUE(std::regex_match(
      records[0], std::regex(R"(\{"title":"qosinfo","st":6000,"cid":10,"sid":1,"scid":100,"ssid":7,"mt":"v","md":"s",)"
                             R"("seq":6,"br":0,"plr":4,"fplr":0,"pld":0,"ov":0,"rscale":[0-9.]+,"r":[0-9]+,"bc":0,)"
                             R"("bovr":0,"bplr":0,"bfplr":0,"bpld":0,"nackbr":0,"nackcnt":0,"remb":700\})")))
      << records[0];
  EXPECT_TRUE(std::regex_match(
      records[1], std::regex(R"(\{"title":"qosinfo","st":6000,"cid":100,"sid":7,"mt":"v","md":"r","seq":5,"br":[0-9]+,)"
                             R"("plr":0,"fplr":0,"fplc":0,"pld":0,"bc":1,"bovr":0,"bplr":[0-9]+,"bfplr":0,"bpld":0,)"
                             R"("nackc":0,"remb":700\})")))
      << records[1];
}

TEST_F(AudioQosServerTest, ALocalReceiverGetsTheRepairedSamples) {
  server.AddReceiver(20, 1, 0, CAVQosServer::kLocalReceiver);
  auto stream = qostest::FecSenderStream(3, 1, 40, 5);  // 0.0 0.1 0.2 | 0.3 1.0 1.1 1.2 | 1.3 2.0 ...
  // Position 5, counting from 0.0. Its group still has 1.0, 1.2 and the repair 1.3, enough to
  // rebuild one lost frame.
  stream.erase(stream.begin() + 5);          // data 1.1
  SendEach(stream, 3, 1);
  EXPECT_TRUE(wire.units.empty());  // nothing goes out as packets
  ASSERT_GE(wire.samples.size(), 9u);
  for (int s = 0; s < 9; ++s) {
    Packet expected(40);
    // Samples come in playing order without header words. Sample 4 is group 4 / 3 = 1, index 4 % 3
    // = 1: the frame that was taken out.
    for (int b = 0; b < 40; ++b) expected[b] = qostest::FecFill(s / 3, s % 3, b);
    EXPECT_EQ(wire.samples[s], expected) << s;
  }
}

TEST_F(QosServerTest, AnotherOriginTakesOverOnlyAfterTheSourceFellSilent) {
  struct Case {
    uint32_t silenceMs;
    uint32_t channelId;
    uint32_t sessionId;
    // Another channel has to wait for 3000 ms of silence, and 2990 is not enough. A new session on
    // the source's own channel is followed at once.
    bool followed;
  } cases[] = {{0, 200, 9, false}, {2990, 200, 9, false}, {3000, 200, 9, true}, {0, kSource, 8, true}};
  for (const auto& c : cases) {
    // A new log for each case; a line kept from an earlier one would break the cases that expect
    // none.
    qostest::QosLogLines log;
    wire.units.clear();
    CAVQosServer relay(2);
    relay.m_pParser = &parser;
    relay.AddReceiver(10, 1, 0, 0);
    const auto stream = qostest::FecSenderStream(4, 1, 98, 2);
    relay.OnDataUnit(4, 1, 0, stream[0].data(), 1, 100, kSource, kSourceSession);
    Advance(c.silenceMs);
    const size_t before = wire.UnitsTo(10).size();
    relay.OnDataUnit(4, 1, 1, stream[1].data(), 1, 100, c.channelId, c.sessionId);
    EXPECT_EQ(relay.SourceChannelId(), c.followed ? c.channelId : kSource) << c.silenceMs;
    EXPECT_EQ(relay.SourceSessionId(), c.followed ? c.sessionId : kSourceSession) << c.silenceMs;
    // An ignored unit changes nothing for the receiver either: it is dropped, not forwarded under
    // the old source.
    EXPECT_EQ(wire.UnitsTo(10).size(), before + (c.followed ? 1 : 0)) << c.silenceMs;
    EXPECT_EQ(log.HasPrefix("OnDataUnit from[200,9] ignored, source[100,7] is live"), !c.followed);
  }
}

}  // namespace qosserver_test
