// The second-generation send and receive clients, one at a time, on the frozen clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "Sonvix/avqostransfer/CAVQosMsgParser.h"
#include "Sonvix/avqostransfer/V1LayerInfo.h"
#include "Sonvix/avqostransfer/v1clientr.h"
#include "Sonvix/avqostransfer/v1clients.h"
#include "platform/clock.h"
#include "tests/avqostransfer/QosTestHelpers.h"

namespace {

using avqos_transfer::CAVQosClientRV1;
using avqos_transfer::CAVQosClientSV1;
using qostest::RecordingSink;
using qostest::SentPacket;

constexpr uint32_t kV1Ch = 7;
constexpr uint32_t kV1Sess = 9;

// First byte of a packet: type in the low nibble, sub-type above it.
constexpr uint8_t kV1MediaSegByte = 0x05;
// Sub-type 1 of type 5, so 0x15; plain media is sub-type 0 of the same type and a retransmission
// is sub-type 2 (0x25).
constexpr uint8_t kV1FecByte = 0x15;
constexpr uint8_t kV1EncInfoByte = 0xA3;
constexpr uint8_t kV1FeedbackByte = 0xE3;
constexpr uint8_t kV1NackReqByte = 0xD3;
constexpr uint8_t kV1EncInfoAckByte = 0xC3;

// Compares the whole first byte, not just the type nibble: counting 0x05 leaves out FEC (0x15) and
// resent (0x25) packets. An empty packet is skipped before its first byte is read.
int CountFirstByte(const std::vector<SentPacket>& sent, uint8_t first) {
  return static_cast<int>(std::count_if(sent.begin(), sent.end(), [&](const SentPacket& p) {
    return !p.bytes.empty() && p.bytes[0] == first;
  }));
}

// Each spatial layer doubles the size of the one below: layer 0 is 176x144, layer 1 is 352x288.
// The bitrate depends on the spatial layer alone, 100000 for layer 0 and 200000 for layer 1,
// whatever the temporal layer.
VideoEncLayerParam EncLayers(int spatial, int temporal) {
  VideoEncLayerParam param;
  param.snum = spatial;
  for (int s = 0; s < spatial; ++s) {
    param.width[s] = 176 << s;
    param.height[s] = 144 << s;
    param.tlnum[s] = temporal;
    param.fr[s] = 30;
    for (int t = 0; t < temporal; ++t) param.br[s][t] = 100000 * (s + 1);
  }
  return param;
}

// Stands in for the sender's owner. `overuses` counts what the client passes up, not what the
// estimator reports: an over-use the client answers by dropping a temporal layer leaves it
// unchanged.
class ClientCallbackRecorder final : public IAVQosClientSCallback {
 public:
  int overuses = 0;
  int netBitrates = 0;
  HRESULT OnQosState(const QosState*, uint32_t, uint32_t) override { return S_OK; }
  HRESULT OnVideoWndSize(uint16_t, uint16_t) override { return S_OK; }
  HRESULT OnTransportFeedback(const uint8_t*, uint32_t) override { return S_OK; }
  void OnKeyframeRequest(const uint8_t*, uint32_t, uint32_t, uint32_t) override {}
  void OnVideoWndSizeV1(const void*, uint32_t) override {}
  bool OnV1NetBitrate(int32_t, int32_t) override {
    ++netBitrates;
    return true;
  }
  void OnV1BWOveruse() override { ++overuses; }
};

class V1ClientClock : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::FreezeClockForTest();
    // Time starts at 100000 ms and then moves by AdvanceMs alone, so waits can be checked to the
    // millisecond. A fixture's members are constructed before SetUp runs, hence before the clock
    // is frozen.
    platform::SetMonotonicMsForTest(100000);
  }
  void TearDown() override { platform::ResetClockForTest(); }
  static void AdvanceMs(int64_t ms) { platform::AdvanceClockForTest(ms * 1000); }
};

class V1SendClientTest : public V1ClientClock {
 protected:
  void SetUp() override {
    V1ClientClock::SetUp();
    m_client.SetCallback(&m_sink, &m_callback);
  }
  // A new encoder shape, acknowledged at once unless asked otherwise.
  void Configure(int spatial, int temporal, bool acknowledge = true) {
    const VideoEncLayerParam param = EncLayers(spatial, temporal);
    m_client.ChangeVideoEncParam(&param, false);
    if (acknowledge) Acknowledge();
  }
  // Answers with the version read back from the last encoder-info packet in the sink. One must
  // therefore still be in `m_sink.sent`; after a clear the version would come back as 0.
  void Acknowledge() {
    avqos_transfer::V1EncInfo info;
    info.CopyFrom(EncLayers(2, 3));
    m_client.OnVideoEncInfoV1Ack(LastEncInfoVersion(), kV1Ch, kV1Sess);
  }
  uint32_t LastEncInfoVersion() {
    // Searches from the newest packet backwards, as several encoder-info packets may have gone
    // out. The length check guarantees the 3-byte header and a 66-byte body before FromWire reads
    // them.
    for (auto it = m_sink.sent.rbegin(); it != m_sink.sent.rend(); ++it) {
      if (it->bytes.size() >= 3 + 66 && it->bytes[0] == kV1EncInfoByte) {
        avqos_transfer::V1EncInfo info;
        EXPECT_TRUE(info.FromWire(it->bytes.data() + 3));
        return info.version;
      }
    }
    return 0;
  }
  // Expects S_OK for a frame of a dropped layer as well, so tests tell written from dropped by
  // whether Segments() grows. The fill byte names the layer: spatial 1, temporal 2 gives 18.
  void Write(uint8_t sid, uint8_t tid, bool key, size_t bytes = 600) {
    std::vector<uint8_t> body(bytes, static_cast<uint8_t>(sid * 16 + tid));
    const uint8_t head[4] = {0, 0, 0, 1};
    EXPECT_EQ(m_client.WriteVideoSampleV1(head, 4, body.data(), static_cast<uint32_t>(body.size()), key, sid, tid),
              S_OK);
  }
  int Segments() { return CountFirstByte(m_sink.sent, kV1MediaSegByte); }
  // The RTT travels in the state and `flags` separately. With flags 0 the statistics line shows no
  // RTT even if the state holds 40.
  void Report(uint32_t rtt, uint8_t flags) {
    QosState state;
    state.rtt = rtt;
    m_client.OnState(state, 0, kV1Ch, kV1Sess, flags);
  }

  // The sink and the callback are declared before the client that is given their addresses.
  // Members are destroyed in reverse order, so both outlive it.
  RecordingSink m_sink;
  ClientCallbackRecorder m_callback;
  CAVQosClientSV1 m_client{2, kV1Ch, kV1Sess, nullptr};
};

TEST_F(V1SendClientTest, RefusesAudioAndFirstGenerationVideo) {
  const uint8_t data[100] = {};
  // 0x80004001 is E_NOTIMPL. The empty sink below shows that the refused samples produced no
  // packet either.
  EXPECT_EQ(m_client.WriteAudioSample(data, sizeof(data), 20), HRESULT(0x80004001u));
  EXPECT_EQ(m_client.WriteVideoSample(data, sizeof(data), true), HRESULT(0x80004001u));
  EXPECT_TRUE(m_sink.sent.empty());
}

TEST_F(V1SendClientTest, AfterOneOveruseDropsTheTopTemporalLayerOfTheTopSpatialLayerOnly) {
  Configure(2, 3);
  Write(0, 0, true);
  Write(1, 0, true);
  // Calls the estimator's listener method directly, so the test needs no traffic that would cause
  // an over-use. Three temporal layers make 2 the highest index, and one over-use lowers it to 1.
  m_client.OnV1BweOverUseed();
  EXPECT_EQ(m_client.MaxTemporalLayer(), 1u);

  int before = Segments();
  Write(1, 2, false);
  EXPECT_EQ(Segments(), before) << "spatial 1 / temporal 2 is dropped";
  Write(0, 2, false);
  EXPECT_GT(Segments(), before) << "spatial 0 / temporal 2 is still written";
  // The sink keeps growing, so the count is taken afresh; otherwise the previous frame's segments
  // would satisfy the next check by themselves.
  before = Segments();
  Write(1, 1, false);
  EXPECT_GT(Segments(), before);
}

TEST_F(V1SendClientTest, EncoderInfoPrecedesEveryFrameUntilAcknowledged) {
  Configure(2, 3, false);
  EXPECT_EQ(CountFirstByte(m_sink.sent, kV1EncInfoByte), 1) << "sent at once on the change";
  for (int i = 0; i < 3; ++i) {
    // Emptied before each frame so that front() is the first packet of this very frame. The loop
    // covers a key frame (i = 0) and two delta frames.
    m_sink.sent.clear();
    Write(0, 0, i == 0);
    ASSERT_FALSE(m_sink.sent.empty());
    EXPECT_EQ(m_sink.sent.front().bytes[0], kV1EncInfoByte) << "frame " << i;
  }
  // Must come before the clear: the acknowledged version is read from the packets still in the
  // sink.
  Acknowledge();
  m_sink.sent.clear();
  Write(0, 0, false);
  EXPECT_GT(Segments(), 0);
  EXPECT_EQ(CountFirstByte(m_sink.sent, kV1EncInfoByte), 0);
}

struct SpatialDropCase {
  uint32_t rtt;     // the state reports' RTT, 0 for none
  uint32_t waitMs;  // min(average RTT + 100, 400)
};

class V1SpatialDropTest : public V1SendClientTest, public ::testing::WithParamInterface<SpatialDropCase> {};

TEST_P(V1SpatialDropTest, SecondOveruseGivesUpASpatialLayerAfterTheWaitAndOnlyOnce) {
  Configure(2, 3);
  // For the case of RTT 0 no report is made at all, which leaves the average at its initial value
  // and the wait at 100 ms.
  if (GetParam().rtt != 0) Report(GetParam().rtt, 1);
  m_client.OnV1BweOverUseed();  // temporal 2 -> 1, the layer-change time is now
  ASSERT_EQ(m_client.MaxTemporalLayer(), 1u);
  AdvanceMs(GetParam().waitMs);
  // Exactly at the end of the wait is still too early; the limit has to be exceeded. This refused
  // over-use must not restart the wait either, or the single millisecond added next would not be
  // enough.
  m_client.OnV1BweOverUseed();
  EXPECT_EQ(m_callback.overuses, 0) << "not before the wait is over";
  AdvanceMs(1);
  m_client.OnV1BweOverUseed();
  EXPECT_EQ(m_callback.overuses, 1);
  EXPECT_EQ(m_client.MaxTemporalLayer(), 0u);
  AdvanceMs(1000);
  m_client.OnV1BweOverUseed();
  EXPECT_EQ(m_callback.overuses, 1) << "once until the encoder changes";

  // The same shape again still counts as an encoder change: temporal layer 2 is back, so the next
  // over-use lowers it to 1, and a spatial layer may be given up once more. The RTT average
  // carries over, hence the same wait.
  Configure(2, 3);
  m_client.OnV1BweOverUseed();
  EXPECT_EQ(m_client.MaxTemporalLayer(), 1u);
  AdvanceMs(GetParam().waitMs + 1);
  m_client.OnV1BweOverUseed();
  EXPECT_EQ(m_callback.overuses, 2);
}

// No report gives 0 + 100 = 100 ms, an RTT of 200 gives 300 ms, and 700 would give 800 but is held
// at 400 ms. A single report sets the average to its own value.
INSTANTIATE_TEST_SUITE_P(Rtt, V1SpatialDropTest,
                         ::testing::Values(SpatialDropCase{0, 100}, SpatialDropCase{200, 300},
                                           SpatialDropCase{700, 400}));

TEST_F(V1SendClientTest, SetFecOnlySwitchesAutomaticMode) {
  // The values are remembered instead of written out, so the check is that 12 and 7 were not taken
  // over, whatever the adjuster starts with.
  const int k = m_client.FecAdjust().K(), r = m_client.FecAdjust().R();
  EXPECT_EQ(m_client.SetFEC(true, 12, 7), S_OK);
  EXPECT_EQ(m_client.FecAdjust().K(), k);
  EXPECT_EQ(m_client.FecAdjust().R(), r);
  int gotK = 0, gotR = 0;
  m_client.GetFecParam(&gotK, &gotR);
  EXPECT_EQ(gotK, 4);
  EXPECT_EQ(gotR, 1);
}

TEST_F(V1SendClientTest, FrameLengthOfAThousandBecomes998) {
  // 999 passes unchanged although it is larger than 998, so this is an exception for the exact
  // value 1000, not an upper limit or a rounding.
  const struct {
    int given;
    int expected;
  } cases[] = {{1000, 998}, {999, 999}, {600, 600}};
  for (const auto& c : cases) {
    m_client.OnFECParamChanged(4, 1, 0, c.given);
    for (int sid = 0; sid < CAVQosClientSV1::kPackers; ++sid) {
      EXPECT_EQ(m_client.PackerFrameLen(sid), c.expected) << c.given << " packer " << sid;
    }
  }
}

TEST_F(V1SendClientTest, WritesOneStatisticsLinePerSixReportsWithRttOnlyWhenTheSixthCarriedOne) {
  qostest::QosLogLines log;
  // Rescans the whole log at each call, so the result counts all lines so far: one after the first
  // six reports, two after the next six.
  auto lines = [&] {
    std::vector<std::string> found;
    for (const auto& line : log.lines()) {
      if (line.find("\"clividsnd\"") != std::string::npos) found.push_back(line);
    }
    return found;
  };
  for (int i = 0; i < 6; ++i) {
    AdvanceMs(1000);
    // Five reports with the RTT flag and a sixth without must give a line with no RTT. The second
    // round is the reverse, and its sixth report alone supplies the 40.
    Report(40, i < 5 ? 1 : 0);
    EXPECT_EQ(lines().size(), i < 5 ? 0u : 1u) << "report " << i;
  }
  EXPECT_EQ(lines()[0].find("\"rtt\""), std::string::npos) << lines()[0];
  for (int i = 0; i < 6; ++i) {
    AdvanceMs(1000);
    Report(i < 5 ? 0 : 40, i < 5 ? 0 : 1);
  }
  ASSERT_EQ(lines().size(), 2u);
  EXPECT_NE(lines()[1].find("\"rtt\":40"), std::string::npos) << lines()[1];
}

// A receiver reports an RTT of 0x7FFFFFFF, then one that is negative after the cast, while
// frames go out every 10 ms for 3 s: the sender keeps at most 1900 ms of segments, and a
// segment lost 100 ms ago is still resent. Taken as they came, 0x7FFFFFFF kept every
// segment and spaced resends weeks apart, and the smoothed RTT past 2^31 that followed
// (negative as an int) dropped every segment at once.
TEST_F(V1SendClientTest, AnAbsurdReportedRttLeavesTheStoreBoundedAndLossesRepaired) {
  constexpr uint8_t kV1ResendByte = 0x25;
  Configure(1, 1);
  size_t most = 0;
  for (int ms = 0; ms < 3000; ms += 10) {
    // Reports come at 0, 1000 and 2000 ms, each before that tick's frame. The first two carry the
    // largest positive int; the third, 0xFFFFFFFB, is -5 once cast.
    if (ms % 1000 == 0) Report(ms < 2000 ? 0x7FFFFFFFu : 0xFFFFFFFBu, 0);
    Write(0, 0, ms == 0);
    most = std::max(most, m_client.NackStoreSize());
    AdvanceMs(10);
  }
  EXPECT_GE(Segments(), 300);
  // With one segment every 10 ms, 1900 ms span 190 intervals and so 191 segments, counting both
  // ends.
  EXPECT_LE(most, 191u) << "1900 ms of 10 ms segments at most";
  std::vector<uint16_t> sent;
  for (const SentPacket& p : m_sink.sent) {
    if (p.bytes.size() > 4 && p.bytes[0] == kV1MediaSegByte) {
      // The sequence number sits in bytes 2 and 3, low byte first.
      sent.push_back(static_cast<uint16_t>(p.bytes[2] | p.bytes[3] << 8));
    }
  }
  ASSERT_GE(sent.size(), 10u);
  // The tenth from the end went out at 2900 ms and the clock now stands at 3000 ms, which makes it
  // the segment lost 100 ms ago. The size check above keeps the index in range.
  const uint16_t lost = sent[sent.size() - 10];
  m_sink.sent.clear();
  m_client.OnNackReqV1({lost}, kV1Ch, kV1Sess);
  ASSERT_EQ(CountFirstByte(m_sink.sent, kV1ResendByte), 1);
  for (const SentPacket& p : m_sink.sent) {
    if (p.bytes[0] == kV1ResendByte) {
      EXPECT_EQ(static_cast<uint16_t>(p.bytes[2] | p.bytes[3] << 8), lost);
    }
  }
}

// The encoder path, the receiver's feedback and the pacer's sent-reports all reach the
// bandwidth estimator; every one of them goes through the client lock.
TEST(V1SendClientThreadsTest, EstimatorCallsFromThreeThreadsAreSerialised) {
  // Without the fixture the clock is not frozen, so the three threads run against real time. The
  // sink is declared first and so outlives the client that points to it.
  RecordingSink sink;
  CAVQosClientSV1 client(2, kV1Ch, kV1Sess, nullptr);
  client.SetCallback(&sink, nullptr);
  std::thread encoder([&] {
    std::vector<uint8_t> body(3000, 1);
    for (int i = 0; i < 300; ++i) {
      client.WriteVideoSampleV1(nullptr, 0, body.data(), static_cast<uint32_t>(body.size()), i % 30 == 0, 0, 0);
    }
  });
  std::thread feedback([&] {
    uint8_t record[30] = {};
    // Each record reports three packets, i to i + 2, to match the count of 3 in byte 4. Numbers
    // are stored low byte first: 300 becomes 0x2C, 0x01. Bytes 28 and 29 hold the feedback
    // sequence, which rises with each record.
    for (uint16_t i = 1; i <= 300; ++i) {
      record[0] = static_cast<uint8_t>(i);  // lowest sequence: newer than the start
      record[1] = static_cast<uint8_t>(i >> 8);
      record[2] = static_cast<uint8_t>(i + 2);
      record[3] = static_cast<uint8_t>((i + 2) >> 8);
      record[4] = 3;
      record[28] = static_cast<uint8_t>(i);
      record[29] = static_cast<uint8_t>(i >> 8);
      client.OnV1RecvInfoFeedback(record, kV1Ch, kV1Sess);
    }
  });
  std::thread pacer([&] {
    for (uint16_t i = 0; i < 300; ++i) client.OnPacketSent(MediaSenderPacketBuffer::kMediaSegment, i, 1000, i);
  });
  encoder.join();
  feedback.join();
  pacer.join();
  // Read after all three joins, so no thread is still writing. One frame was written per loop
  // turn, key or not.
  EXPECT_EQ(client.FramesWritten(), 300u);
}

// ---------------------------------------------------------------------------------
// The receive client, fed with what a send client wrote.

class V1FrameRecorder final : public IAVQosSampleCallback {
 public:
  // Whole frames are copied out of the callback, so tests can compare them with `m_written` after
  // the call has returned.
  std::vector<std::vector<uint8_t>> frames;
  void OnAudioSample(const uint8_t*, uint32_t, uint32_t, uint32_t) override {}
  void OnVideoSample(const uint8_t* data, uint32_t length, uint32_t, uint32_t) override {
    frames.emplace_back(data, data + length);
  }
};

// A real sender produces the input: Frame() takes its packets from `m_senderSink`, and Feed()
// passes them through `m_reader` to the receiver, whose frames end up in `m_samples`. What the
// receiver sends back goes through `m_writer` into `m_sink`. Loss and reordering are made by
// choosing which packets to feed, and when.
class V1ReceiveClientTest : public V1ClientClock {
 protected:
  void SetUp() override {
    V1ClientClock::SetUp();
    m_sender.SetCallback(&m_senderSink, nullptr);
    const VideoEncLayerParam param = EncLayers(2, 3);
    m_sender.ChangeVideoEncParam(&param, false);
    m_sender.OnVideoEncInfoV1Ack(1, kV1Ch, kV1Sess);
    m_client.m_pParser = &m_writer;
    m_writer.m_pMsgCallback = &m_sink;
    m_client.SetCallback(&m_sink, &m_samples);
    m_reader.SetMsgProcessor(&m_client);
  }
  // The media segments (and, when asked, FEC packets) of one frame, in sending order.
  std::vector<SentPacket> Frame(uint8_t sid, uint8_t tid, bool key, size_t bytes, bool withFec = false) {
    // Each call returns just its own frame's packets, as copies, so they can be held back, altered
    // or fed after later calls. Sequence numbers follow the order of the Frame() calls, not of the
    // Feed() calls.
    m_senderSink.sent.clear();
    std::vector<uint8_t> body(bytes);
    // The content shifts with the frame number, so neighbouring frames differ in every byte and a
    // mix-up shows: byte 0 is 0 in the first frame and 1 in the second.
    for (size_t i = 0; i < bytes; ++i) body[i] = static_cast<uint8_t>(i * 7 + m_frameCount);
    ++m_frameCount;
    const uint8_t head[4] = {0, 0, 0, 1};
    m_sender.WriteVideoSampleV1(head, 4, body.data(), static_cast<uint32_t>(bytes), key, sid, tid);
    std::vector<uint8_t> whole(head, head + 4);
    whole.insert(whole.end(), body.begin(), body.end());
    // Recorded with the 4-byte start code, since the receiver delivers it as part of the frame.
    // The index counts frames written, including those a test does not feed.
    m_written.push_back(whole);
    std::vector<SentPacket> packets;
    for (auto& p : m_senderSink.sent) {
      if (p.bytes[0] == kV1MediaSegByte || (withFec && p.bytes[0] == kV1FecByte)) packets.push_back(p);
    }
    return packets;
  }
  void Feed(const SentPacket& packet) {
    m_reader.Parse(packet.bytes.data(), static_cast<uint32_t>(packet.bytes.size()), kV1Ch, kV1Sess);
  }
  void Feed(const std::vector<SentPacket>& packets) {
    for (const auto& p : packets) Feed(p);
  }
  std::vector<std::vector<uint8_t>> FeedbackRecords() {
    std::vector<std::vector<uint8_t>> records;
    for (const auto& p : m_sink.sent) {
      // Drops the 3-byte message header, so offsets in the returned records count from the start
      // of the body.
      if (p.bytes[0] == kV1FeedbackByte) records.emplace_back(p.bytes.begin() + 3, p.bytes.end());
    }
    return records;
  }
  // Moves in 10 ms steps with a timer call after each, so periodic work falls due as it would in a
  // running client. One jump of 200 ms would give it a single call.
  void Tick(int ms) {
    for (int t = 0; t < ms; t += 10) {
      AdvanceMs(10);
      m_client.OnTimer();
    }
  }

  RecordingSink m_senderSink;
  CAVQosClientSV1 m_sender{2, kV1Ch, kV1Sess, nullptr};
  RecordingSink m_sink;
  V1FrameRecorder m_samples;
  avqos_transfer::CAVQosMsgParser m_writer;
  avqos_transfer::CAVQosMsgParser m_reader;
  CAVQosClientRV1 m_client{2, kV1Ch, kV1Sess, &m_sink};
  std::vector<std::vector<uint8_t>> m_written;
  int m_frameCount = 0;
};

TEST_F(V1ReceiveClientTest, LateAndReorderedSegmentsAreStillReassembled) {
  auto key = Frame(0, 0, true, 2500);
  ASSERT_GE(key.size(), 3u);
  // Sequences arrive as 0, 2, 1 within the key frame; the size check above guarantees that both
  // swapped segments exist.
  std::swap(key[1], key[2]);
  Feed(key);
  auto next = Frame(0, 0, false, 1500);
  ASSERT_GE(next.size(), 2u);
  Feed(std::vector<SentPacket>(next.begin() + 1, next.end()));
  Feed(next[0]);  // older than every sequence before it
  // The newest frame waits for one after it.
  Feed(Frame(0, 0, false, 500));
  ASSERT_GE(m_samples.frames.size(), 2u);
  EXPECT_EQ(m_samples.frames[0], m_written[0]);
  EXPECT_EQ(m_samples.frames[1], m_written[1]);
}

// The stream's very first segment lost: its retransmission, arriving after the rest of
// the key frame, completes the frame.
TEST_F(V1ReceiveClientTest, AKeyFrameWhoseFirstSegmentIsRetransmittedLastIsDelivered) {
  auto key = Frame(0, 0, true, 2500);
  ASSERT_GE(key.size(), 3u);
  Feed(std::vector<SentPacket>(key.begin() + 1, key.end()));
  EXPECT_TRUE(m_samples.frames.empty());
  SentPacket again = key[0];
  // Rewrites bits 4 to 6 and keeps the type nibble and the top bit: 0x05 becomes 0x25. Sequence
  // and payload stay as they were first sent.
  again.bytes[0] = uint8_t((again.bytes[0] & 0x8F) | (2 << 4));  // sub-type 2: a retransmission
  Feed(again);
  ASSERT_EQ(m_samples.frames.size(), 1u);
  EXPECT_EQ(m_samples.frames[0], m_written[0]);
}

// The key frame's first segments reset the statistics, after which the stream is taken
// to start at 0 and the segment already held is asked for. Its resend is a duplicate,
// and still answers the request: it is not asked for again.
TEST_F(V1ReceiveClientTest, AResendOfASegmentAlreadyHeldAnswersItsRequest) {
  auto key = Frame(0, 0, true, 2500);
  ASSERT_GE(key.size(), 3u);
  const auto requests = [&] {
    return std::count_if(m_sink.sent.begin(), m_sink.sent.end(),
                         [](const SentPacket& p) { return !p.bytes.empty() && p.bytes[0] == kV1NackReqByte; });
  };
  Feed(key);
  // The request comes from the timer, so time has to pass before one can be seen.
  Tick(200);
  ASSERT_GE(requests(), 1) << "the first segment is asked for";
  SentPacket again = key[0];
  again.bytes[0] = uint8_t((again.bytes[0] & 0x8F) | (2 << 4));  // sub-type 2: a retransmission
  Feed(again);
  const auto before = requests();
  // A further second of traffic gives an unanswered request ample occasion to be repeated.
  for (int i = 0; i < 10; ++i) {
    Feed(Frame(0, 0, false, 500));
    Tick(100);
  }
  EXPECT_EQ(requests(), before);
  // The key frame and ten delta frames, each delivered once; the duplicate adds none. The last
  // frame has no successor, so it is the ticks that let it out.
  EXPECT_EQ(m_samples.frames.size(), 11u);
}

TEST_F(V1ReceiveClientTest, AfterAResumeNoFeedbackGoesOutUntilAKeyFrameSegment) {
  Feed(Frame(0, 0, true, 800));
  Tick(100);
  EXPECT_EQ(FeedbackRecords().size(), 1u);
  m_client.SetRecvPaused(true);
  m_client.SetRecvPaused(false);
  m_sink.sent.clear();
  Feed(Frame(0, 0, false, 800));
  // A record falls due every 100 ms, so this is time for three of them. The delta frame does
  // arrive, but it does not start the feedback again.
  Tick(300);
  EXPECT_TRUE(FeedbackRecords().empty());
  Feed(Frame(0, 0, true, 800));
  Tick(100);
  EXPECT_EQ(FeedbackRecords().size(), 1u);
}

TEST_F(V1ReceiveClientTest, AFrameWhoseReferenceNeverArrivedIsNeverDelivered) {
  Feed(Frame(0, 0, true, 800));
  // The return value is dropped on purpose: the sender has used up the sequence numbers and
  // recorded the frame as `m_written[1]`, but the receiver sees none of it.
  Frame(0, 0, false, 800);  // lost on the way, with no repair
  Feed(Frame(0, 0, false, 800));
  // Four seconds show that waiting does not release the dependent frame either, although all of
  // its own segments arrived.
  Tick(4000);
  ASSERT_EQ(m_samples.frames.size(), 1u);
  EXPECT_EQ(m_samples.frames[0], m_written[0]);
}

TEST_F(V1ReceiveClientTest, AKeyFrameOfANewSpatialLayerResetsTheStatistics) {
  qostest::QosLogLines log;
  auto resets = [&] {
    return std::count_if(log.lines().begin(), log.lines().end(),
                         [](const std::string& line) { return line.find("resetStats") != std::string::npos; });
  };
  // Frames of several segments: the very first sequence is not newer than the start.
  Feed(Frame(0, 0, true, 2500));
  EXPECT_EQ(resets(), 1);
  Feed(Frame(0, 0, true, 2500));
  EXPECT_EQ(resets(), 1) << "same layer";
  Feed(Frame(1, 0, true, 2500));
  EXPECT_EQ(resets(), 2) << "new layer";
  // Delta frames of the layer already known leave the statistics alone; it takes a key frame and a
  // new layer together.
  Feed(Frame(1, 0, false, 2500));
  EXPECT_EQ(resets(), 2);
}

TEST_F(V1ReceiveClientTest, AFeedbackRecordWithoutSegmentsStillCarriesLossRttAndItsSequence) {
  const uint32_t sentAt = static_cast<uint32_t>(platform::MonotonicUs() / 1000);
  AdvanceMs(40);
  // The send time is echoed in bytes 1 to 4, low byte first: 100000 is 0x000186A0, so A0 86 01 00.
  // It was taken before the 40 ms advance, which makes the measured RTT 40.
  const uint8_t answer[5] = {3, static_cast<uint8_t>(sentAt), static_cast<uint8_t>(sentAt >> 8),
                             static_cast<uint8_t>(sentAt >> 16), static_cast<uint8_t>(sentAt >> 24)};
  m_client.OnRttMsg(answer, kV1Ch, kV1Sess);
  Tick(200);
  const auto records = FeedbackRecords();
  ASSERT_GE(records.size(), 2u);
  for (size_t i = 0; i < records.size(); ++i) {
    const auto& r = records[i];
    ASSERT_EQ(r.size(), 30u);
    // With no media received, the first 22 bytes of the record stay zero. The RTT and the sequence
    // are filled in all the same, and the sequence counts up from 0 with each record.
    EXPECT_TRUE(std::all_of(r.begin(), r.begin() + 22, [](uint8_t b) { return b == 0; })) << i;
    EXPECT_EQ(r[24] | (r[25] << 8), 40) << "smoothed RTT";
    EXPECT_EQ(r[28] | (r[29] << 8), static_cast<int>(i)) << "feedback sequence";
  }
}

TEST_F(V1ReceiveClientTest, RefusedEncoderInfoIsNeitherAcknowledgedNorActedOn) {
  avqos_transfer::V1EncInfo info;
  info.CopyFrom(EncLayers(2, 3));
  uint8_t body[avqos_transfer::kVideoEncInfoV1BodyBytes];
  info.ToWire(body);
  m_client.OnVideoEncInfoV1(body, kV1Ch, kV1Sess);
  EXPECT_EQ(CountFirstByte(m_sink.sent, kV1EncInfoAckByte), 1) << "a valid body is acknowledged";

  // Five spatial layers do not fit the record.
  m_sink.sent.clear();
  uint8_t bad[sizeof(body)];
  std::memcpy(bad, body, sizeof(body));
  avqos_transfer::V1EncInfo probe;
  bool patched = false;
  // Finds the byte by trial, without relying on the body's layout: each byte equal to 2 is set to
  // 5 and kept if FromWire then refuses the body, otherwise put back. At the end `bad` differs
  // from the valid body in one byte.
  for (size_t i = 0; i < sizeof(bad) && !patched; ++i) {
    if (bad[i] != 2) continue;
    bad[i] = 5;
    patched = !probe.FromWire(bad);
    if (!patched) bad[i] = 2;
  }
  ASSERT_TRUE(patched) << "no byte turns the body into five spatial layers";
  m_client.OnVideoEncInfoV1(bad, kV1Ch, kV1Sess);
  // Checks for no packet of any kind, so a refused body causes neither an acknowledgement nor
  // another message.
  EXPECT_TRUE(m_sink.sent.empty());
}

}  // namespace
