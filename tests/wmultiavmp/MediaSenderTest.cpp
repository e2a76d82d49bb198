/*
 * Checks the sending side without a server: the media header writers, the drop counter, and a
 * sender that has no session. Packets go in through the sender's public calls, and the outcome is
 * read from return values, drop counts, the pacer's pool and captured log lines. Feedback such as
 * key frame requests and bitrates is followed to fake encoder sources. Tests that need a second to
 * pass advance the shared test clock and must reset it before they end.
 */
#include "Sonvix/wmultiavmp/mediasender.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "base/WClock.h"
#include "gantrel/framework/configcenter.h"
#include "platform/clock.h"
#include "tests/support/FakeMediaEngines.h"
#include "tests/wmultiavmp/AvmpLogLines.h"

namespace {

using Bytes = std::vector<uint8_t>;
using wmultiavmp::CMediaSender;
namespace header = wmultiavmp::media_header;

TEST(MediaHeader, VideoHeaderInBothForms) {
  uint8_t out[8] = {};
  // The low digits of 0xA1 and 0x13 share the first byte as 0x31. Sizes are stored in units of
  // eight pixels, 1280 / 8 = 160 and 720 / 8 = 90, and the timestamp is written low byte first.
  ASSERT_EQ(header::WriteVideoHeader(out, false, 0xA1, 0x13, 1280, 720, 0x01020304), 7u);
  EXPECT_EQ(Bytes(out, out + 7), (Bytes{0x31, 160, 90, 0x04, 0x03, 0x02, 0x01}));
  ASSERT_EQ(header::WriteVideoHeader(out, true, 0x01, 0x01, 1280, 720, 0xF8000005), 8u);
  uint64_t word = 0;
  for (int i = 7; i >= 0; --i) word = (word << 8) | out[i];
  EXPECT_EQ(word & 0x3F, 0x31u) << "codec 1, key, bit 5 set";
  EXPECT_EQ((word >> 8) & 0xFFF, 160u);
  EXPECT_EQ((word >> 20) & 0xFFF, 90u);
  // 0xF8000005 has its top five bits set; cutting it to 27 bits leaves 5.
  EXPECT_EQ(word >> 32, 5u) << "the timestamp keeps its low 27 bits";
}

TEST(MediaHeader, AudioCodecModeByPayloadBitrate) {
  struct Case {
    uint8_t codec;
    uint32_t bytes;
    uint32_t ms;
    uint8_t mode;
  };
  const Case cases[] = {
      {1, 100, 20, 1},  {2, 20, 20, 4},   {2, 30, 20, 5},  {2, 60, 20, 6},  {2, 80, 20, 7},
      {2, 200, 40, 6},  {3, 18, 20, 8},   {3, 33, 20, 9},  {3, 47, 20, 10}, {3, 48, 20, 11},
      {7, 10, 20, 15},
  };
  // The mode does not follow bytes per millisecond alone: for codec 2, 80 bytes in 20 ms give 7
  // but 200 bytes in 40 ms give 6. For codec 3 a single byte, 47 against 48, separates modes 10
  // and 11. Codec 7 gets 15.
  for (const Case& c : cases)
    EXPECT_EQ(header::AudioCodecMode(c.codec, c.bytes, c.ms), c.mode) << int(c.codec) << " " << c.bytes;
}

// A sender whose session never logs in, for what needs no session.
class IdleSender : public CMediaSender {
 public:
  IdleSender() : CMediaSender(1) {}
  // Stops the sender while the derived object is still whole, before the base destructor runs.
  ~IdleSender() override { StopAndUnregister(); }
};

TEST(MediaSender, SendStatisticSmoothsTowardTheRangeDelta) {
  avmptest::AvmpLogLines log;
  IdleSender sender;
  // Starting from -1 makes the later zeros meaningful: they show that the call wrote its outputs.
  int delta = -1, x = -1, y = -1;
  ASSERT_TRUE(sender.GetSendStatistic(10, 13, &delta, &x, &y));
  EXPECT_EQ(delta, 1);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  // The raw delta is 18 but the first smoothed answer is 1, so a single report moves the average
  // only a small way.
  EXPECT_TRUE(log.Contains("GetSendStatistic,  deltaOrig 18, deltaSmoo 1, wFirstRecvSeqNum 10, wLastRecvSeqNum 13"));
  int last = delta;
  for (int i = 0; i < 60; ++i) {
    ASSERT_TRUE(sender.GetSendStatistic(10, 13, &delta, &x, &y));
    EXPECT_GE(delta, last);
    // The average closes in on 18 from below, and the integer output cuts off the fraction, so it
    // settles at 17 and does not reach 18.
    EXPECT_LT(delta, 18);
    last = delta;
  }
  EXPECT_GE(last, 17);
  // A null output makes the call return false.
  EXPECT_FALSE(sender.GetSendStatistic(10, 13, nullptr, &x, &y));
  EXPECT_EQ(sender.GetSendBitrateKbps(), 300u);
}

TEST(MediaSender, SendStatisticKeepsTheDeltaForAnEmptyOrReversedRange) {
  IdleSender sender;
  int delta = 0, x = 0, y = 0;
  ASSERT_TRUE(sender.GetSendStatistic(10, 13, &delta, &x, &y));
  // The double is compared exactly, since the integer delta would still read 1 after a small
  // change to the average.
  const double smoothed = sender.SmoothedDelta();
  // 10..9 is an empty range and 13..10 runs backwards; 40000..3 leaves the average alone too. The
  // call still succeeds and reports the last smoothed value.
  for (auto range : {std::pair<uint16_t, uint16_t>{10, 9}, {13, 10}, {40000, 3}}) {
    ASSERT_TRUE(sender.GetSendStatistic(range.first, range.second, &delta, &x, &y));
    EXPECT_EQ(sender.SmoothedDelta(), smoothed) << range.first << ".." << range.second;
    EXPECT_EQ(delta, 1);
  }
}

TEST(MediaSender, TransparentTailIsKeptOnlyWhenTheMessageHoldsIt) {
  avmptest::AvmpLogLines log;
  IdleSender sender;
  // The second byte is the tail length, and the tail is counted from the end of the message. With
  // length 3 the bytes a and b in between are passed over.
  const Bytes good = {1, 3, 'a', 'b', 'x', 'y', 'z'};
  sender.OnTransparentDataReceived(good.data(), uint32_t(good.size()));
  EXPECT_EQ(sender.StoredTail(), (Bytes{'x', 'y', 'z'}));
  // Tail length 6 in a message of 7: 6 > 7 - 2.
  const Bytes oversized = {1, 6, 'q', 'r', 's', 't', 'u'};
  sender.OnTransparentDataReceived(oversized.data(), uint32_t(oversized.size()));
  // A refused message must leave the tail stored earlier as it was.
  EXPECT_EQ(sender.StoredTail(), (Bytes{'x', 'y', 'z'}));
  EXPECT_TRUE(log.Contains("tail length 6 over message length 7, dropped"));
  // The largest tail that fits: 5 equals 7 - 2, so it covers everything after the two leading
  // bytes.
  const Bytes exact = {0, 5, 'q', 'r', 's', 't', 'u'};
  sender.OnTransparentDataReceived(exact.data(), uint32_t(exact.size()));
  EXPECT_EQ(sender.StoredTail(), (Bytes{'q', 'r', 's', 't', 'u'}));
}

TEST(MediaSender, V1QosPacketLongerThanTheStagingBufferIsRefused) {
  avmptest::AvmpLogLines log;
  IdleSender sender;
  sender.SetStreamKey("1001", 2, "3", 9);
  sender.SetAccessPointMode(true);
  sender.SetMediaVersion(1);
  // The header byte in front needs one place in the staging buffer: 1503 + 1 just fills its 1504
  // bytes, while a packet of 1504 would need 1505.
  const Bytes fits(wmultiavmp::kV1QosStagingBytes - 1, 0x11);
  EXPECT_EQ(sender.OnQosData(fits.data(), uint32_t(fits.size()), 0, 0), S_OK);
  EXPECT_FALSE(log.Contains("over the staging buffer"));
  const Bytes tooLong(wmultiavmp::kV1QosStagingBytes, 0x22);
  EXPECT_EQ(sender.OnQosData(tooLong.data(), uint32_t(tooLong.size()), 0, 0), E_FAIL) << "a refused packet";
  EXPECT_TRUE(log.Contains("SendQosV1 stmid[9] packet of 1504 bytes over the staging buffer, refused"));
}

TEST(MediaSender, DataUnitsAreRefusedWhileV1PacingRuns) {
  avmptest::AvmpLogLines log;
  IdleSender sender;
  // The two ways of sending exclude each other: whole packets are refused while this pacing is on,
  // pooled buffers while it is off.
  sender.Pacer().SetV1Pacing(true);
  const Bytes packet(100, 1);
  EXPECT_EQ(sender.OnDataUnit(2, packet.data(), 100, 0, 0), E_FAIL);
  EXPECT_TRUE(log.Contains("OnDataUnit v1pacing error"));
  sender.Pacer().SetV1Pacing(false);
  MediaSenderPacketBuffer* buffer = sender.GetDataUnitBuffer();
  ASSERT_NE(buffer, nullptr);
  sender.SendDataUnitBuffer(buffer);
  EXPECT_TRUE(log.Contains("SendDataUnitBuffer v1pacing error"));
  // SendDataUnitBuffer takes the buffer over even when it refuses it. A full free count shows that
  // it went back to the pool and the caller has nothing to release.
  EXPECT_EQ(sender.Pacer().FreeCount(), wmultiavmp::CSenderPacer::kPoolBuffers);
}

// Lines of the log that contain the text.
size_t LinesWith(const avmptest::AvmpLogLines& log, const std::string& text) {
  // Counts lines, not occurrences: a line holding the text twice still adds one.
  size_t n = 0;
  for (const std::string& line : log.Get()) n += line.find(text) != std::string::npos ? 1 : 0;
  return n;
}

// The first drop is due at once, even at tick 0. Then 1 and 999 stay silent, and 1000 answers 3
// for itself and those two. Across the wrap, 0xFFFFFF00 to 0x2E7 is 256 + 743 = 999 ms, still too
// early, and 0x2E8 makes it 1000.
TEST(DropCounter, ALineIsDueOncePerSecondWithTheDropsSinceTheLast) {
  struct Case {
    const char* what;
    std::vector<uint32_t> ticks;
    std::vector<uint32_t> due;  // what each drop answers
  };
  const Case cases[] = {
      {"from tick 0", {0, 1, 999, 1000, 1500, 2000}, {1, 0, 0, 3, 0, 2}},
      {"across the tick's wrap", {0xFFFFFF00u, 0xFFFFFFFFu, 0x2E7u, 0x2E8u}, {1, 0, 0, 3}},
      {"a quiet spell", {5000, 60000}, {1, 1}},
  };
  for (const Case& c : cases) {
    wmultiavmp::CDropCounter counter;
    for (size_t i = 0; i < c.ticks.size(); ++i) EXPECT_EQ(counter.Drop(c.ticks[i]), c.due[i]) << c.what << " " << i;
    // The total includes the drops that were answered with 0, so no loss goes uncounted.
    EXPECT_EQ(counter.Total(), c.ticks.size()) << c.what;
  }
}

// With the byte pacer on and every buffer queued, a data unit is not sent: the caller
// hears so, every drop is counted, and the log gets one line a second however many drop.
TEST(MediaSender, DataUnitsDroppedForWantOfABufferFailAndAreLoggedOnceASecond) {
  avmptest::AvmpLogLines log;
  IdleSender sender;
  sender.SetStreamKey("1001", 2, "3", 9);
  sender.Pacer().UpdatePacingRate(1000 - 32, WBASELIB::WGetTickCount());
  ASSERT_TRUE(sender.Pacer().V0PacingOn());
  const Bytes packet(100, 0x42);
  // A sender without a session passes nothing on, so each accepted unit keeps its buffer and the
  // loop uses up the whole pool, 512 by the log line below.
  for (uint32_t i = 0; i < wmultiavmp::CSenderPacer::kPoolBuffers; ++i)
    ASSERT_EQ(sender.OnDataUnit(2, packet.data(), 100, 0, 0), S_OK) << i;
  constexpr int kFlood = 300;
  for (int i = 0; i < kFlood; ++i) EXPECT_EQ(sender.OnDataUnit(2, packet.data(), 100, 0, 0), E_FAIL) << i;
  EXPECT_EQ(sender.DroppedDataUnits(), uint64_t(kFlood));
  EXPECT_EQ(LinesWith(log, "OnDataUnit stmid[9] no free buff"), 1u);
  EXPECT_TRUE(log.Contains("OnDataUnit stmid[9] no free buff, freeBufNum:0, BusyBufNum:512, dropped:1"));
  // Moves the clock on by 1,000,000 microseconds. The next drop then reports 300: the 299 silent
  // ones of the flood and itself.
  platform::AdvanceClockForTest(1000 * 1000);
  EXPECT_EQ(sender.OnDataUnit(2, packet.data(), 100, 0, 0), E_FAIL);
  // Other tests read the same clock, so it is put back as soon as the last timed call is done.
  platform::ResetClockForTest();
  EXPECT_EQ(LinesWith(log, "OnDataUnit stmid[9] no free buff"), 2u);
  EXPECT_TRUE(log.Contains("BusyBufNum:512, dropped:300")) << "the drops since the first line and this one";
  EXPECT_EQ(sender.DroppedDataUnits(), uint64_t(kFlood + 1));
  EXPECT_EQ(sender.OnDataUnit(2, nullptr, 0, 0, 0), S_OK) << "a null packet is nothing to send";
}

TEST(MediaSender, DataUnitLongerThanTheSendCopyFails) {
  avmptest::AvmpLogLines log;
  IdleSender sender;
  sender.SetStreamKey("1001", 2, "3", 9);
  struct Case {
    uint32_t version;  // 1 reserves a header byte in front of the packet
    uint32_t length;
    HRESULT result;
  };
  // The send copy holds 2048 bytes. Version 1 spends one of them on its header, so 2047 still fits
  // and 2048 would need 2049.
  const Case cases[] = {{0, 2048, S_OK}, {0, 2049, E_FAIL}, {1, 2047, S_OK}, {1, 2048, E_FAIL}};
  uint64_t failed = 0;
  for (const Case& c : cases) {
    sender.SetMediaVersion(c.version);
    const Bytes packet(c.length + 1, 0x17);
    EXPECT_EQ(sender.OnDataUnit(2, packet.data(), c.length, 0, 0), c.result) << c.version << " " << c.length;
    failed += c.result == E_FAIL ? 1 : 0;
    // Packets that are too long go into the same count as those dropped for want of a buffer.
    EXPECT_EQ(sender.DroppedDataUnits(), failed) << c.version << " " << c.length;
  }
  EXPECT_TRUE(log.Contains("OnDataUnit stmid[9] packet of 2049 bytes over the send copy, dropped:1"));
}

// The QoS packets and pooled buffers of the second generation share the pool: when it is
// empty they are dropped, counted and answered with a failure, and their lines too come
// once a second.
TEST(MediaSender, QosPacketsAndBufferRequestsOfAnEmptyPoolAreLoggedOnceASecond) {
  avmptest::AvmpLogLines log;
  IdleSender sender;
  sender.SetStreamKey("1001", 2, "3", 9);
  sender.SetAccessPointMode(true);
  sender.SetMediaVersion(1);
  // With this pacing on, a QoS packet waits in a pool buffer before it is sent, so an empty pool
  // stops it.
  sender.Pacer().SetV1Pacing(true);
  std::vector<MediaSenderPacketBuffer*> taken;
  // These buffers are taken but not queued, which is why the log lines below show BusyBufNum:0
  // although none is free.
  for (uint32_t i = 0; i < wmultiavmp::CSenderPacer::kPoolBuffers; ++i) taken.push_back(sender.GetDataUnitBuffer());
  for (MediaSenderPacketBuffer* buffer : taken) ASSERT_NE(buffer, nullptr);
  const Bytes qos(40, 0x33);
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(sender.GetDataUnitBuffer(), nullptr);
    EXPECT_EQ(sender.OnQosData(qos.data(), uint32_t(qos.size()), 0, 0), E_FAIL) << "a dropped packet";
  }
  // Just the QoS packets are counted here; the 200 failed buffer requests in the same loop do not
  // add to it.
  EXPECT_EQ(sender.DroppedQosPackets(), 200u);
  EXPECT_EQ(LinesWith(log, "GetDataUnitBuffer stmid[9] no free buff"), 1u);
  EXPECT_EQ(LinesWith(log, "OnQosData stmid[9] no free buff"), 1u);
  platform::AdvanceClockForTest(1000 * 1000);
  EXPECT_EQ(sender.GetDataUnitBuffer(), nullptr);
  EXPECT_EQ(sender.OnQosData(qos.data(), uint32_t(qos.size()), 0, 0), E_FAIL);
  platform::ResetClockForTest();
  EXPECT_EQ(LinesWith(log, "GetDataUnitBuffer stmid[9] no free buff"), 2u);
  EXPECT_EQ(LinesWith(log, "OnQosData stmid[9] no free buff"), 2u);
  // Both kinds of line reach 200 on their own, 199 silent drops and the latest one, so their
  // once-a-second limits do not share a counter.
  EXPECT_EQ(LinesWith(log, "BusyBufNum:0, dropped:200"), 2u) << "both lines carry the drops since their last";
  // The buffers belong to the pacer's pool and have to be handed back while the sender still
  // exists.
  for (MediaSenderPacketBuffer* buffer : taken) sender.Pacer().Release(buffer);
  EXPECT_EQ(sender.OnQosData(qos.data(), uint32_t(qos.size()), 0, 0), S_OK) << "queued once a buffer is free";
  EXPECT_EQ(sender.DroppedQosPackets(), 201u);
}

TEST(MediaSender, FeedbackReachesTheVideoEncoder) {
  // Declared outside the inner block, so its reference count can still be read after the sender is
  // gone.
  testsupport::FakeVideoEncSource source;
  {
    IdleSender sender;
    sender.SetStreamKey("1001", 2, "3", 9);
    ASSERT_TRUE(sender.InitVideo(&source));
    sender.OnKeyframeRequest(nullptr, 0, 0, 0);
    EXPECT_TRUE(source.Called("ForceEncodeVideoKeyFrame()"));
    // Window sizes reach the encoder only with window adaptation on.
    sender.OnVideoWndSize(640, 360);
    EXPECT_FALSE(source.Called("AdjustVideoParamByWndSize(640x360*1)"));
    sender.EnableWinSizeAdaptive(true);
    sender.OnVideoWndSize(640, 360);
    EXPECT_TRUE(source.Called("AdjustVideoParamByWndSize(640x360*1)"));
    EXPECT_TRUE(sender.OnV1NetBitrate(500, 2));
    EXPECT_TRUE(source.Called("SetV1NetBitrate(500,2)"));
    // A bitrate of zero is turned down with false.
    EXPECT_FALSE(sender.OnV1NetBitrate(0, 2));
    sender.OnV1BWOveruse();
    EXPECT_TRUE(source.Called("AdjustSpatialLayer()"));
    EXPECT_EQ(sender.Pacer().GetState().probeRateKbps, 10u);
    // The sender holds exactly one reference while it lives, and gives it up when it is destroyed.
    EXPECT_EQ(source.RefCount(), 1);
  }
  EXPECT_EQ(source.RefCount(), 0);
}

TEST(MediaSender, CongestionEstimateReachesTheEncoderLessFecAndAudioTarget) {
  CConfigCenter* config = new CConfigCenter(nullptr, nullptr, "");
  // The test's own reference. It is dropped at the end, after the inner block has destroyed both
  // senders that were given the config.
  config->NonDelegatingAddRef();
  config->Set("sonvix.trans.qos.bwadp", "true");
  testsupport::FakeVideoEncSource video;
  testsupport::FakeAudioEncSource audio;
  {
    IdleSender videoSender;
    videoSender.SetStreamKey("1001", 2, "3", 9);
    videoSender.SetGlobalInterface(nullptr, config);
    ASSERT_TRUE(videoSender.InitVideo(&video));
    // Without a client k = 4, r = 0: the media target whole.
    videoSender.OnNetworkChanged(1000050, 1000000, 0, 20);
    // Taking hundredths first cuts 1000050 / 100 to 10000, and times 93 that is 930000; 1000000
    // leads to the same figure. The missing 7 percent is held back from the encoder.
    EXPECT_TRUE(video.Called("SetV0NetBitRate(930000)"));
    IdleSender audioSender;
    audioSender.SetStreamKey("1001", 1, "1", 10);
    audioSender.SetGlobalInterface(nullptr, config);
    ASSERT_TRUE(audioSender.InitAudio(&audio));
    audioSender.OnNetworkChanged(64000, 64000, 0, 20);
    // 64000 / 100 * 93 = 59520, the same share as for video.
    EXPECT_EQ(audio.TargetBitrate(), 64000u / 100 * 93);
  }
  config->NonDelegatingRelease();
}

}  // namespace
