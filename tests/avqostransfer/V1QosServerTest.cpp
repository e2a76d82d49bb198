// The second-generation relay: receiver items, layer choice, sub-senders and reports.
#include "Sonvix/avqostransfer/V1QosServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Sonvix/avqostransfer/CAVQosMsgParser.h"
#include "Sonvix/avqostransfer/WFecEncoder.h"
#include "base/ByteOrder.h"
#include "base/WClock.h"
#include "platform/clock.h"
#include "tests/avqostransfer/QosTestHelpers.h"
#include "tests/avqostransfer/V1RelayTestKit.h"

using avqos_transfer::V1Layer;
using avqos_transfer::V1QosServer;
using avqos_transfer::V1QosServerSubSender;
using avqos_transfer::V1ReceiverItem;
using namespace v1relaytest;

namespace v1server_test {

// Drives one relay server by hand and checks what it writes. The parser and the server both hand
// their output to the recording wire, whose lists (media, acks, resends, reports) the tests count
// before and after a step. A typical test sends the encoder information, adds receivers, reports
// windows or overuse to move their layers, then pushes frames, since a change of spatial layer is
// completed by a key frame of the new layer. Time stands still unless a test advances it, so the
// limits in milliseconds can be tried on both sides.
class V1QosServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::FreezeClockForTest();
    parser.m_pMsgCallback = &wire;
    server.m_pParser = &parser;
    server.SetCallback(&wire, nullptr);
  }
  void TearDown() override { platform::ResetClockForTest(); }

  // The platform call takes microseconds, so 3001 ms becomes 3001000. Widening before the
  // multiplication matters: in 32 bits the product would wrap from 4294968 ms on.
  void Advance(uint32_t ms) { platform::AdvanceClockForTest(int64_t(ms) * 1000); }
  void EncInfo(const avqos_transfer::V1EncInfo& info) {
    const auto body = EncBody(info);
    server.OnVideoEncInfoV1(body.data(), kSource, kSourceSession);
  }
  // One single-segment frame of the source.
  void Frame(uint16_t seq, uint8_t sid, uint8_t tid, bool key, uint16_t frameNumber, uint16_t ref,
             uint32_t payload = 200) {
    // The segment is marked both first and last, so one call completes a frame, and the payload
    // length is also given as the length of the whole frame. The low byte of the sequence fills
    // the payload. Callers pass a key frame's own number as its reference and an earlier frame's
    // number for a delta frame.
    const auto bytes = SegmentBytes(true, true, seq, payload, uint8_t(seq), payload, frameNumber, ref);
    server.OnDataUnitV1MediaSeg(seq, bytes.data(), uint32_t(bytes.size()), key ? 1 : 0, sid, tid, kSource,
                                kSourceSession);
  }
  // The pointer is dereferenced unchecked, so the channel must belong to a receiver that is still
  // added, and the reference must not be kept across its removal.
  V1ReceiverItem& Item(uint32_t channel) { return *server.Receiver(channel); }
  void Window(uint32_t channel, uint16_t w, uint16_t h, uint32_t version = 1) {
    const auto body = WndBody(version, w, h);
    // The session is given as 1 although the tests add their receivers with sessions such as 50
    // and 60, so these tests rely on the window being matched by channel alone. A second window
    // for the same receiver is sent with a higher version.
    server.OnVideoWndSizeV1(body.data(), channel, 1);
  }
  // Returns a copy, so a list taken before a step can be compared with the one after it.
  std::vector<V1Layer> Layers(uint32_t channel) { return Item(channel).CurrentLayers().Layers(); }

  Wire wire;
  avqos_transfer::CAVQosMsgParser parser;
  // Declared last and therefore destroyed first, while the parser and the wire it points to still
  // exist.
  V1QosServer server{2};
};

TEST_F(V1QosServerTest, AddingAReceiverTwiceChangesOnlyItsSessionAndTheTypeFollowsProtocolAndReceiverType) {
  server.AddReceiver(5, 50, 1, 0);
  server.AddReceiver(5, 51, 0, 1);
  ASSERT_EQ(server.ReceiverCount(), 1u);
  EXPECT_EQ(Item(5).m_toSessionId, 51u);
  EXPECT_EQ(Item(5).m_itemType, V1ReceiverItem::kClient) << "the first values stay";

  // Receiver type 2 gives item type 0 with whole samples under either protocol. Otherwise protocol
  // 0 gives item type 0, and protocol 1 gives 2 for receiver type 1 and 1 for the types 0 and 3.
  struct Case {
    int32_t protocol, receiverType, itemType;
    uint8_t whole;
  } cases[] = {{0, 0, 0, 0}, {0, 1, 0, 0}, {1, 2, 0, 1}, {0, 2, 0, 1}, {1, 1, 2, 0}, {1, 0, 1, 0}, {1, 3, 1, 0}};
  // Each case needs a channel of its own: adding a channel again keeps the item type of its first
  // call, so a shared one would show the first row's result throughout.
  uint32_t channel = 10;
  for (const Case& c : cases) {
    server.AddReceiver(channel, 1, c.protocol, c.receiverType);
    EXPECT_EQ(Item(channel).m_itemType, c.itemType) << c.protocol << "/" << c.receiverType;
    EXPECT_EQ(Item(channel).m_wholeSample, c.whole) << c.protocol << "/" << c.receiverType;
    EXPECT_FALSE(Item(channel).HasCongestionController());
    ++channel;
  }
}

// A participant that joined again with a new session is not removed by the late close of
// its earlier one; the close of the session it has now removes it.
TEST_F(V1QosServerTest, TheCloseOfAnEarlierSessionLeavesTheReceiverThatJoinedAgain) {
  server.AddReceiver(5, 50, 1, 0);
  server.AddReceiver(5, 51, 1, 0);
  server.RemoveReceiver(5, 50);
  ASSERT_EQ(server.ReceiverCount(), 1u);
  EXPECT_EQ(Item(5).m_toSessionId, 51u);
  server.RemoveReceiver(5, 51);
  EXPECT_EQ(server.ReceiverCount(), 0u);
}

TEST_F(V1QosServerTest, AProbeRepeatingASequenceCountsInTheRatesButReachesNoReceiver) {
  EncInfo(ThreeLayers());
  server.AddReceiver(5, 50, 1, 0);
  Frame(1, 2, 0, true, 1, 1);
  ASSERT_EQ(wire.MediaTo(5), 1u);
  // The same sequence and the same bytes as the frame just relayed, now handed in as a probe. The
  // media count must stay at 1 while the log goes up to 2.
  const auto bytes = SegmentBytes(true, true, 1, 200, 1, 200, 1, 1);
  server.OnDataUnitV1ProbePacket(1, bytes.data(), uint32_t(bytes.size()), 1, 2, 0, kSource, kSourceSession);
  EXPECT_EQ(wire.MediaTo(5), 1u);
  // The feedback body holds little-endian fields: the lowest sequence at 0, the highest at 2, the
  // packet count at 4 and the byte count at 6. The byte count takes whole segments with their
  // headers, not just the 200 payload bytes.
  uint8_t body[avqos_transfer::kV1RecvInfoFeedbackBytes] = {};
  ASSERT_TRUE(server.BuildRecvInfoFeedback(WBASELIB::WGetTickCount(), body));
  EXPECT_EQ(WBASELIB::GetLe16(body + 4), 2u) << "both packets are in the received-packet log";
  EXPECT_EQ(WBASELIB::GetLe32(body + 6), 2u * bytes.size());
}

TEST_F(V1QosServerTest, ReportsWithoutReceiversAndTheWindowSummaryAfterTheLastIsRemoved) {
  // The time is an argument, so passing a moment one second ahead makes the report due without
  // moving the clock.
  server.SendRecvState(WBASELIB::WGetTickCount() + 1000);
  ASSERT_EQ(wire.states.size(), 1u);
  EXPECT_EQ(wire.states[0].second.bc, 0u);
  EXPECT_EQ(wire.states[0].second.bovr, 0u);
  EXPECT_EQ(wire.states[0].second.bplr, 0u);

  server.AddReceiver(5, 50, 1, 0);
  Window(5, 640, 360);
  server.RemoveReceiver(5, 50);
  ASSERT_FALSE(wire.wndReports.empty());
  const auto& summary = wire.wndReports.back().second;
  // With no receiver left, the fields at 4 and 8 show 0xFFFF and those at 6 and 10 show 0, which
  // is what a minimum and a maximum yield when nothing was compared.
  EXPECT_EQ(WBASELIB::GetLe16(&summary[4]), 0xFFFFu);
  EXPECT_EQ(WBASELIB::GetLe16(&summary[6]), 0u);
  EXPECT_EQ(WBASELIB::GetLe16(&summary[8]), 0xFFFFu);
  EXPECT_EQ(WBASELIB::GetLe16(&summary[10]), 0u);
}

TEST_F(V1QosServerTest, TwoLeafReceiversAreSummedIntoTheReportAndAnUnchangedStateAddsNothing) {
  server.AddReceiver(5, 50, 1, 0);
  server.AddReceiver(6, 60, 1, 0);
  QosState a, b;
  a.lossRate = 4;
  b.lossRate = 10;
  b.fecLossRate = 6;  // above 5: the bad flag
  server.OnState(a, 1, 5, 50, 0);
  server.OnState(b, 1, 6, 60, 0);
  uint32_t now = WBASELIB::WGetTickCount() + 1000;
  server.SendRecvState(now);
  ASSERT_EQ(wire.states.size(), 1u);
  // Both receivers reported, so the count is 2. One of the two has the bad flag, which gives 50
  // percent, and the loss is the mean of 4 and 10, which is 7.
  EXPECT_EQ(wire.states[0].second.bc, 2u);
  EXPECT_EQ(wire.states[0].second.bovr, 50u);
  EXPECT_EQ(wire.states[0].second.bplr, 7u);

  // Neither receiver has reported since the last summary, so the earlier states must not be
  // counted a second time.
  server.SendRecvState(now + 1000);
  ASSERT_EQ(wire.states.size(), 2u);
  EXPECT_EQ(wire.states[1].second.bc, 0u);
  EXPECT_EQ(wire.states[1].second.bplr, 0u);
}

TEST_F(V1QosServerTest, EncoderInformationOfTheStoredVersionIsOnlyAcknowledgedAndOversizedBodiesAreRefused) {
  EncInfo(ThreeLayers(3));
  ASSERT_EQ(wire.encAcks.size(), 1u);
  server.AddReceiver(5, 50, 1, 0);
  const auto layers = Layers(5);
  const size_t subSenders = server.SubSenders().size();

  avqos_transfer::V1EncInfo other = ThreeLayers(3);
  other.width[2] = 1920;  // same version, other layers: not taken
  EncInfo(other);
  ASSERT_EQ(wire.encAcks.size(), 2u);
  EXPECT_EQ(wire.encAcks[1].second, 3u);
  EXPECT_EQ(server.EncInfo().width[2], 1280);
  EXPECT_EQ(Layers(5), layers);
  EXPECT_EQ(server.SubSenders().size(), subSenders);

  // Five spatial layers, or five temporal layers within a spatial one, are each one more than is
  // accepted. The body has four temporal counts, at bytes 6 to 9, behind the spatial count at byte
  // 5.
  struct Case {
    int snum, tlnum;
  } refused[] = {{5, 1}, {3, 5}};
  for (const Case& c : refused) {
    // Version 9 differs from the stored 3, so a refusal can come only from the counts. They are
    // written straight into the bytes of an otherwise valid body.
    auto body = EncBody(ThreeLayers(9));
    body[5] = uint8_t(c.snum);
    for (int s = 0; s < 4; ++s) body[6 + s] = uint8_t(c.tlnum);
    server.OnVideoEncInfoV1(body.data(), kSource, kSourceSession);
    EXPECT_EQ(wire.encAcks.size(), 2u) << c.snum << "/" << c.tlnum << " is not acknowledged";
    EXPECT_EQ(server.EncInfo().version, 3u);
  }
}

TEST_F(V1QosServerTest, SequencesWrappingPastZeroKeepTheHighestAndTheFeedbackRange) {
  // The highest sequence starts at 0: walk it up in steps a serial comparison accepts.
  uint8_t body[avqos_transfer::kV1RecvInfoFeedbackBytes] = {};
  // Going from 0 directly to 60000 would look like a step of 5536 backwards in 16 bits. Two steps
  // of 30000 each stay below half the range and count as forward.
  for (uint16_t seq : {uint16_t(30000), uint16_t(60000)}) Frame(seq, 0, 0, true, seq, seq);
  // Building a feedback also ends its interval: the next one below covers just the four packets
  // that follow, so its range starts at 65534 and not at 30000.
  ASSERT_TRUE(server.BuildRecvInfoFeedback(WBASELIB::WGetTickCount(), body));
  EXPECT_EQ(server.HighestSequence(), 60000u);
  for (uint16_t seq : {uint16_t(65534), uint16_t(65535), uint16_t(0), uint16_t(1)}) Frame(seq, 0, 0, true, seq, seq);
  EXPECT_EQ(server.HighestSequence(), 1u);
  ASSERT_TRUE(server.BuildRecvInfoFeedback(WBASELIB::WGetTickCount(), body));
  // The lowest sequence is 65534 and the highest 1. The range is in serial order across the wrap,
  // where a plain numeric comparison would give 0 and 65535.
  EXPECT_EQ(WBASELIB::GetLe16(body + 0), 65534u);
  EXPECT_EQ(WBASELIB::GetLe16(body + 2), 1u);
  EXPECT_EQ(WBASELIB::GetLe16(body + 4), 4u);
}

TEST_F(V1QosServerTest, ASmallWindowGetsTheBaseSpatialLayerWithItsTopTemporalLayer) {
  EncInfo(ThreeLayers());
  server.AddReceiver(5, 50, 1, 0);
  // Layers are written as spatial, then temporal. A client holds one entry, the spatial layer it
  // watches with the highest temporal layer it gets, so {2, 2} is everything the source offers.
  EXPECT_EQ(Layers(5), (std::vector<V1Layer>{{2, 2}})) << "no window yet: the top layer";
  Window(5, 320, 180);
  ASSERT_FALSE(wire.wndAcks.empty());
  // The window report by itself leaves the layers alone. The move comes from redistribution with
  // the settled reason, called directly here so that the test need not wait for it.
  server.ReDistributeReceiver(&Item(5), V1ReceiverItem::kWndSettled, -1, 0);
  EXPECT_EQ(Layers(5), (std::vector<V1Layer>{{0, 2}}));
}

TEST_F(V1QosServerTest, ASettledWindowWaitsWhileProbingBelowItAndMovesOtherwise) {
  EncInfo(ThreeLayers());
  server.AddReceiver(5, 50, 1, 0);
  Window(5, 320, 180);
  server.ReDistributeReceiver(&Item(5), V1ReceiverItem::kWndSettled, -1, 0);
  Window(5, 1280, 720, 2);
  Item(5).Bwe().SetIsProbe(true);
  EXPECT_FALSE(server.ReDistributeReceiver(&Item(5), V1ReceiverItem::kWndSettled, -1, 0));
  EXPECT_EQ(Layers(5), (std::vector<V1Layer>{{0, 2}}));
  // No new window is sent: the 1280x720 one was kept through the refused attempt, so the same call
  // succeeds as soon as probing ends.
  Item(5).Bwe().SetIsProbe(false);
  EXPECT_TRUE(server.ReDistributeReceiver(&Item(5), V1ReceiverItem::kWndSettled, -1, 0));
  EXPECT_EQ(Layers(5), (std::vector<V1Layer>{{2, 2}}));
}

TEST_F(V1QosServerTest, OveruseOnAClientDropsATemporalLayerThenASpatialLayerNotTooSoon) {
  EncInfo(ThreeLayers());
  server.AddReceiver(5, 50, 1, 0);
  Window(5, 640, 360);
  server.ReDistributeReceiver(&Item(5), V1ReceiverItem::kWndSettled, -1, 0);
  ASSERT_EQ(Layers(5), (std::vector<V1Layer>{{1, 2}}));
  Frame(1, 1, 0, true, 1, 1);  // the key frame that completes the switch
  ASSERT_EQ(Item(5).WaitingSubSender(), nullptr);
  EXPECT_TRUE(server.OnReceiverOveruse(&Item(5)));
  EXPECT_EQ(Layers(5), (std::vector<V1Layer>{{1, 1}}));
  // The limit is exclusive: a second step exactly 100 ms after the first is refused, and at 101 ms
  // it is taken.
  Advance(100);  // RTT 0: the gap is 100 ms
  EXPECT_FALSE(server.OnReceiverOveruse(&Item(5)));
  EXPECT_EQ(Layers(5), (std::vector<V1Layer>{{1, 1}}));
  Advance(1);
  EXPECT_TRUE(server.OnReceiverOveruse(&Item(5)));
  // From {1, 1} the next step skips {1, 0}. It goes down one spatial layer and starts there with
  // the full temporal range.
  EXPECT_EQ(Layers(5), (std::vector<V1Layer>{{0, 2}}));
  EXPECT_EQ(Item(5).PreviousLayers().Layers(), (std::vector<V1Layer>{{1, 0}}));
  EXPECT_NE(Item(5).WaitingSubSender(), nullptr) << "the switch waits for a key frame";
  // Until it comes, only the base temporal layer of the old spatial layer goes out.
  const size_t before = wire.MediaTo(5);
  Frame(2, 1, 1, false, 2, 1);
  Frame(3, 1, 0, false, 3, 1);
  EXPECT_EQ(wire.MediaTo(5), before + 1);
  // This key frame belongs to the new spatial layer. It ends the wait and is itself forwarded,
  // which makes two packets since the switch began: the base temporal frame of the old layer and
  // this one.
  Frame(4, 0, 0, true, 4, 4);
  EXPECT_EQ(Item(5).WaitingSubSender(), nullptr);
  EXPECT_EQ(wire.MediaTo(5), before + 2);
}

TEST_F(V1QosServerTest, OveruseOnARelayReceiverClampsTemporalLayersThenDropsTheTopSpatialLayer) {
  EncInfo(ThreeLayers());
  server.AddReceiver(5, 50, 1, 1);
  // A relay receiver holds one entry for each spatial layer, since it has to pass all of them on,
  // while a client holds one entry in total.
  ASSERT_EQ(Layers(5), (std::vector<V1Layer>{{0, 2}, {1, 2}, {2, 2}}));
  EXPECT_TRUE(server.OnReceiverOveruse(&Item(5)));
  EXPECT_EQ(Layers(5), (std::vector<V1Layer>{{0, 1}, {1, 1}, {2, 1}}));
  Advance(400);
  EXPECT_FALSE(server.OnReceiverOveruse(&Item(5))) << "within 400 ms";
  Advance(1);
  EXPECT_TRUE(server.OnReceiverOveruse(&Item(5)));
  // Dropping spatial layer 2 gives the remaining two their full temporal range back, so the clamp
  // to 1 does not pile up on top of the lost layer.
  EXPECT_EQ(Layers(5), (std::vector<V1Layer>{{0, 2}, {1, 2}}));
  EXPECT_EQ(Item(5).ReceiverEncInfo().snum, 2) << "the relay is told the reduced layers";
  ASSERT_FALSE(wire.encInfos.empty());
  EXPECT_EQ(wire.encInfos.back().first, 5u);
  // Byte 5 of the body is the spatial layer count, so the relay receiver has been sent the reduced
  // set and not the source's three layers.
  EXPECT_EQ(wire.encInfos.back().second[5], 2);
}

TEST_F(V1QosServerTest, AfterResumingDeltaFramesWaitForAKeyFrameWhichStartsAtSequenceZero) {
  EncInfo(ThreeLayers());
  server.AddReceiver(5, 50, 1, 0);
  Frame(1, 2, 0, true, 1, 1);
  Frame(2, 2, 0, false, 2, 1);
  ASSERT_EQ(wire.MediaTo(5), 2u);
  server.PauseReceiver(5, 50, true);
  Frame(3, 2, 0, false, 3, 2);
  EXPECT_EQ(wire.MediaTo(5), 2u);
  server.PauseReceiver(5, 50, false);
  // Frame 4 refers to frame 3, which passed while the receiver was paused. Without frame 3 it
  // could not be decoded, so it is held back although the pause is over.
  Frame(4, 2, 0, false, 4, 3);
  EXPECT_EQ(wire.MediaTo(5), 2u);
  Frame(5, 2, 0, true, 5, 5);
  ASSERT_EQ(wire.MediaTo(5), 3u);
  // The source numbered this segment 5. The receiver sees the relay's own numbering, which begins
  // again at 0 with the key frame that restarts it.
  EXPECT_EQ(wire.media.back().seq, 0u);
  EXPECT_EQ(wire.media.back().key, 1u);
}

TEST_F(V1QosServerTest, AV0NackOfAKeyResentElevenTimesIsCountedButNotAnswered) {
  EncInfo(ThreeLayers());
  server.AddReceiver(5, 50, 0, 0);
  Frame(1, 2, 0, true, 1, 1);
  ASSERT_EQ(wire.v0Units.size(), 1u);
  const uint8_t row[4] = {0, 0, 1, 0};  // group 0, bit 0
  // Twelve requests 10 ms apart, at 0 to 110 ms. The first eleven are answered, the last one at
  // 100 ms, and the twelfth raises only the request counter.
  for (int i = 0; i < 12; ++i) {
    server.OnNACK(row, 1, 5, 50);
    Advance(10);
  }
  EXPECT_EQ(wire.v0Units.size(), 1u + 11u);
  EXPECT_EQ(Item(5).V0NackRequests(), 12u);
  server.OnNACK(row, 1, 6, 60);  // unknown receiver
  EXPECT_EQ(Item(5).V0NackRequests(), 12u);
}

// The answer record of a key is forgotten 600 ms after its last resend, so the key is
// answered again when the frame numbers come round; kept for ever, every key of a long
// meeting would in time have used up its 11 answers.
TEST_F(V1QosServerTest, AV0KeyAnsweredElevenTimesIsAnsweredAgainOnceItsRecordAged) {
  EncInfo(ThreeLayers());
  server.AddReceiver(5, 50, 0, 0);
  Frame(1, 2, 0, true, 1, 1);
  const uint8_t row[4] = {0, 0, 1, 0};
  for (int i = 0; i < 12; ++i) {
    server.OnNACK(row, 1, 5, 50);
    Advance(10);
  }
  ASSERT_EQ(wire.v0Units.size(), 1u + 11u);
  Advance(580);  // 600 ms after the last answer (at 100 ms): still remembered
  server.OnNACK(row, 1, 5, 50);
  EXPECT_EQ(wire.v0Units.size(), 1u + 11u);
  // The clock now stands 601 ms after the last answer. The refused requests at 110 ms and 700 ms
  // did not renew the record; had they done so, this millisecond would not be enough.
  Advance(1);
  server.OnNACK(row, 1, 5, 50);
  EXPECT_EQ(wire.v0Units.size(), 1u + 12u);
}

// A receiver without a report for 5 s gets no media and leaves the window summary sent
// to the source; its next report brings both back.
TEST_F(V1QosServerTest, AQuietReceiverGetsNoMediaAndLeavesTheWindowUntilItReportsAgain) {
  EncInfo(ThreeLayers());
  server.AddReceiver(5, 50, 1, 0);
  server.AddReceiver(6, 60, 1, 0);
  server.AddReceiver(7, 70, 1, 2);  // local: whole samples, never a report
  Frame(100, 0, 0, true, 100, 100);  // the source is known before the windows come
  Window(5, 1280, 720);
  Window(6, 640, 360);
  server.OnTimer();
  uint16_t seq = 101;
  // One key frame on every spatial layer, so each receiver finds a frame it can take, whichever
  // layer it is on or waits for.
  const auto round = [&] {
    for (uint8_t sid = 0; sid < 3; ++sid, ++seq) Frame(seq, sid, 0, true, seq, seq);
  };
  const auto report = [&](uint32_t channel, uint32_t session) {
    QosState state;
    server.OnState(state, seq, channel, session, 0);
  };
  // The latest summary written to the source, searched from the end because the list can hold
  // reports to other channels too. The field at 6 is the greatest width; 0 means that no summary
  // went to the source.
  const auto widest = [&] {
    for (auto it = wire.wndReports.rbegin(); it != wire.wndReports.rend(); ++it) {
      if (it->first == kSource) return WBASELIB::GetLe16(&it->second[6]);
    }
    return uint16_t(0);
  };
  for (int second = 0; second < 4; ++second) {
    report(5, 50);
    report(6, 60);
    Advance(1000);
    server.OnTimer();
  }
  size_t to5 = wire.MediaTo(5), to6 = wire.MediaTo(6);
  round();
  ASSERT_GT(wire.MediaTo(5), to5);
  ASSERT_GT(wire.MediaTo(6), to6);
  EXPECT_EQ(widest(), 1280);
  // Receiver 5 last reported at 3000 ms. After these four seconds the clock shows 8000 ms, which
  // is exactly 5000 ms of silence and not yet enough; the tick at 9000 ms finds 6000 ms and marks
  // it quiet.
  for (int second = 0; second < 4; ++second) {
    report(6, 60);
    Advance(1000);
    server.OnTimer();
  }
  EXPECT_FALSE(Item(5).Quiet()) << "5000 ms without a report is not yet quiet";
  report(6, 60);
  Advance(1000);
  server.OnTimer();
  ASSERT_TRUE(Item(5).Quiet());
  EXPECT_FALSE(Item(6).Quiet());
  EXPECT_FALSE(Item(7).Quiet()) << "a local receiver never reports and is never quiet";
  EXPECT_EQ(widest(), 640) << "the quiet receiver no longer steers the source's window";
  to5 = wire.MediaTo(5);
  to6 = wire.MediaTo(6);
  round();
  EXPECT_EQ(wire.MediaTo(5), to5);
  EXPECT_GT(wire.MediaTo(6), to6);
  // The report itself wakes the receiver and updates the source's window. No timer tick lies
  // between this call and the checks below.
  report(5, 50);
  EXPECT_FALSE(Item(5).Quiet());
  EXPECT_EQ(widest(), 1280);
  round();
  EXPECT_GT(wire.MediaTo(5), to5);
}

TEST_F(V1QosServerTest, AFirstGenerationReceiverMovedToAnotherSubSenderGoesOnWithLaterFecGroups) {
  EncInfo(ThreeLayers());
  server.AddReceiver(5, 50, 0, 0);
  uint16_t number = 1;
  for (int i = 0; i < 9; ++i, ++number) Frame(number, 2, 0, i == 0, number, i == 0 ? number : number - 1);
  V1QosServerSubSender* first = Item(5).CurrentSubSender();
  ASSERT_NE(first, nullptr);
  const size_t before = wire.v0Frames.size();
  // More packets than frames, because FEC packets go out beside the nine data packets.
  ASSERT_GT(before, 9u);
  auto group = [&](size_t i) { return avqos_transfer::FecGroupOf(WBASELIB::GetLe16(wire.v0Frames[i].second.data())); };
  auto index = [&](size_t i) { return avqos_transfer::FecIndexOf(WBASELIB::GetLe16(wire.v0Frames[i].second.data())); };
  uint16_t lastGroup = 0;
  for (size_t i = 0; i < before; ++i) {
    // Indexes 0 to 3 in a group are data and higher ones are FEC. Nine data packets fill groups 0
    // and 1 and open group 2, so a restart at group 0 after the move would be a visible step back.
    if (index(i) < 4) lastGroup = group(i);
  }
  ASSERT_GE(lastGroup, 2u);

  server.OnVideoWndWidth(320, 180, 5, 50);
  server.ReDistributeReceiver(&Item(5), V1ReceiverItem::kWndSettled, -1, 0);
  for (int i = 0; i < 6; ++i, ++number) Frame(number, 0, 0, i == 0, number, i == 0 ? number : number - 1);
  ASSERT_NE(Item(5).CurrentSubSender(), first);
  ASSERT_EQ(Item(5).CurrentLayers().GetMaxSid(), 0);
  ASSERT_GT(wire.v0Frames.size(), before + 5);
  // The receiver's FEC decoder drops groups behind the last one it saw: every data
  // packet, before and after the move, is the one after the one before it.
  int previous = -1;
  for (size_t i = 0; i < wire.v0Frames.size(); ++i) {
    if (index(i) >= 4) continue;
    // Turns group and index into one running number: group 1, index 3 is 7 and group 2, index 0 is
    // 8. A move in the middle of a group must continue at the next index, not skip to a new group.
    const int position = group(i) * 4 + index(i);
    if (previous >= 0) {
      EXPECT_EQ(position, previous + 1) << "data packet " << i << ", " << before << " before the move";
    }
    previous = position;
  }
  // Its NACKs are answered with what it was sent: the first data packet after the move.
  const size_t moved = before + (index(before) < 4 ? 0 : 1);
  const uint16_t key = avqos_transfer::FecRetransmissionKey(WBASELIB::GetLe16(wire.v0Frames[moved].second.data()));
  // The quotient by 32 goes into the first two bytes, low byte first, and the remainder picks a
  // bit of the mask: key 65 gives {2, 0, 2, 0}. With the last byte fixed at 0, this form can
  // express remainders below 8 only.
  const uint8_t row[4] = {uint8_t((key / 32) & 0xFF), uint8_t((key / 32) >> 8), uint8_t(1u << (key % 32)), 0};
  const size_t sent = wire.v0Frames.size();
  server.OnNACK(row, 1, 5, 50);
  ASSERT_EQ(wire.v0Frames.size(), sent + 1);
  // The whole frame is compared, header included, so the resend must carry the group and index the
  // receiver was sent and not a fresh number.
  EXPECT_EQ(wire.v0Frames.back().second, wire.v0Frames[moved].second);
}

TEST_F(V1QosServerTest, ASharedSubSenderLetsEachReceiverFilterItsTemporalLayers) {
  EncInfo(ThreeLayers());
  server.AddReceiver(5, 50, 1, 0);
  server.AddReceiver(6, 60, 1, 0);
  for (uint32_t c : {5u, 6u}) {
    Window(c, 320, 180);
    server.ReDistributeReceiver(&Item(c), V1ReceiverItem::kEncInfo, -1, 0);
  }
  // Receiver 6 went through the same steps as 5, so one overuse takes it from {0, 2} straight to
  // {0, 0}. It stays on the same spatial layer and therefore on the shared sub-sender.
  server.OnReceiverOveruse(&Item(6));
  ASSERT_EQ(Layers(5), (std::vector<V1Layer>{{0, 2}}));
  ASSERT_EQ(Layers(6), (std::vector<V1Layer>{{0, 0}}));
  ASSERT_EQ(server.SubSenders().size(), 1u);
  ASSERT_EQ(Item(5).CurrentSubSender(), Item(6).CurrentSubSender());
  Frame(1, 0, 0, true, 1, 1);
  Frame(2, 0, 2, false, 2, 1);
  EXPECT_EQ(wire.MediaTo(5), 2u);
  EXPECT_EQ(wire.MediaTo(6), 1u);
}

TEST_F(V1QosServerTest, AKeyFrameSwitchesEveryWaitingReceiver) {
  EncInfo(ThreeLayers());
  server.AddReceiver(5, 50, 1, 0);
  server.AddReceiver(6, 60, 1, 0);
  for (uint32_t c : {5u, 6u}) {
    Window(c, 320, 180);
    server.ReDistributeReceiver(&Item(c), V1ReceiverItem::kWndSettled, -1, 0);
  }
  V1QosServerSubSender* target = Item(5).WaitingSubSender();
  ASSERT_NE(target, nullptr);
  ASSERT_EQ(Item(6).WaitingSubSender(), target);
  EXPECT_EQ(target->WaitingCount(), 2u);
  Frame(1, 0, 0, false, 1, 1);
  EXPECT_EQ(target->WaitingCount(), 2u) << "a delta frame switches nobody";
  Frame(2, 0, 0, true, 2, 2);
  EXPECT_EQ(target->WaitingCount(), 0u);
  EXPECT_EQ(Item(5).CurrentSubSender(), target);
  EXPECT_EQ(Item(6).CurrentSubSender(), target);
}

TEST(V1SubSenderFrames, PaddingFollowsOnlyAPayloadShorterThanTheRoomAndOversizedPayloadsAreRefused) {
  // The header takes 8 bytes in a first segment and 4 in a later one, so 992 and 996 both fill
  // 1000 bytes exactly and leave no room for padding. One byte less, 991, has padding in the last
  // byte, and one more, 993, is refused.
  struct Case {
    bool first;
    uint32_t payload;
    bool built;
    bool padded;
  } cases[] = {{true, 992, true, false}, {true, 991, true, true},  {true, 993, false, false},
               {false, 996, true, false}, {false, 500, true, true}, {false, 1389, false, false}};
  // The sample starts at sequence 7 and is 5000 bytes long. A later segment with sequence 9
  // therefore gets piece index 9 - 7 = 2, and the first frame carries the 5000.
  const auto firstBytes = SegmentBytes(true, false, 7, 10, 1, 5000, 3, 3);
  auto firstSegment = avqos_transfer::V1MediaSegment::Make(firstBytes.data(), uint32_t(firstBytes.size()), 1, 0, 0);
  avqos_transfer::V1MediaSample sample(*firstSegment, 0);
  for (const Case& c : cases) {
    const auto bytes = SegmentBytes(c.first, false, c.first ? 7 : 9, c.payload, 0x5A, 5000, 3, 3);
    auto segment = avqos_transfer::V1MediaSegment::Make(bytes.data(), uint32_t(bytes.size()), 1, 0, 0);
    ASSERT_TRUE(segment);
    // Eight bytes beyond the frame are filled with 0xEE, so a write past its end shows up in the
    // last check.
    std::vector<uint8_t> frame(V1QosServerSubSender::kV0FrameBytes + 8, 0xEE);
    EXPECT_EQ(V1QosServerSubSender::BuildV0Frame(sample, *segment, frame.data()), c.built) << c.payload;
    if (!c.built) continue;
    const uint32_t header = c.first ? 8 : 4;
    EXPECT_EQ(frame[0], c.first ? 1 : 3);
    EXPECT_EQ(frame[1], c.first ? 0 : 2) << "piece index";
    EXPECT_EQ(WBASELIB::GetLe16(&frame[2]), (c.payload + header) & 0x3FF);
    if (c.first) {
      EXPECT_EQ(WBASELIB::GetLe32(&frame[4]), 5000u);
    }
    EXPECT_EQ(frame[header + c.payload - 1], 0x5A);
    if (c.padded) {
      EXPECT_EQ(frame[header + c.payload], 4);
    }
    EXPECT_EQ(frame[V1QosServerSubSender::kV0FrameBytes], 0xEE) << "nothing past the frame";
  }
}

// A frame with one segment too long for a first-generation frame reaches that receiver
// not at all: the pieces that fit would only leave it a frame it cannot complete.
TEST_F(V1QosServerTest, AFrameWithAnOversizedSegmentIsDroppedWholeForAFirstGenerationReceiver) {
  EncInfo(ThreeLayers());
  server.AddReceiver(5, 50, 0, 0);
  // The first segment, 500 bytes, would fit on its own. Nothing of it may go out before the relay
  // has established that the second fits as well.
  auto twoSegments = [&](uint16_t seq, uint16_t frameNumber, uint32_t second) {
    const auto head = SegmentBytes(true, false, seq, 500, 1, 500 + second, frameNumber, frameNumber);
    const auto tail = SegmentBytes(false, true, uint16_t(seq + 1), second, 2);
    server.OnDataUnitV1MediaSeg(seq, head.data(), uint32_t(head.size()), 1, 2, 0, kSource, kSourceSession);
    server.OnDataUnitV1MediaSeg(uint16_t(seq + 1), tail.data(), uint32_t(tail.size()), 1, 2, 0, kSource,
                                kSourceSession);
  };
  twoSegments(1, 1, 1200);
  EXPECT_TRUE(wire.v0Frames.empty()) << "no piece of the oversized frame";
  // This frame is a key frame with its own reference, so it does not depend on the one that was
  // dropped.
  twoSegments(3, 2, 900);
  EXPECT_GE(wire.v0Frames.size(), 2u) << "the next frame that fits goes out";
}

// A source that comes back in a new session starts its numbering afresh: once it has
// taken over, its segments and frames are relayed although their numbers are lower.
TEST_F(V1QosServerTest, ASourceTakenOverAfterItsSilenceIsFollowedFromItsOwnFirstNumbers) {
  EncInfo(ThreeLayers());
  server.AddReceiver(5, 50, 1, 0);
  for (uint16_t n = 0; n < 20; ++n) Frame(uint16_t(4000 + n), 2, 0, n == 0, uint16_t(900 + n), uint16_t(n == 0 ? 900 : 899 + n));
  const size_t before = wire.MediaTo(5);
  ASSERT_EQ(before, 20u);
  // By now the old source has been silent for more than three seconds. Sequences 1 to 5 lie about
  // 4000 behind its last, 4019, and would pass for old packets if the numbering were not begun
  // anew.
  Advance(3001);
  for (uint16_t n = 1; n <= 5; ++n) {
    const auto bytes = SegmentBytes(true, true, n, 200, uint8_t(n), 200, n, uint16_t(n == 1 ? 1 : n - 1));
    server.OnDataUnitV1MediaSeg(n, bytes.data(), uint32_t(bytes.size()), n == 1 ? 1 : 0, 2, 0, 999, 9);
  }
  EXPECT_EQ(server.SourceChannelId(), 999u);
  EXPECT_EQ(wire.MediaTo(5), before + 5) << "the new source's segments reach the receiver";
}

TEST_F(V1QosServerTest, ASecondOriginTakesTheSourceOnlyAfterItsSilence) {
  EncInfo(ThreeLayers());
  server.AddReceiver(5, 50, 1, 0);
  Frame(1, 2, 0, true, 1, 1);
  ASSERT_EQ(server.SourceChannelId(), kSource);
  const auto bytes = SegmentBytes(true, true, 2, 200, 2, 200, 2, 2);
  server.OnDataUnitV1MediaSeg(2, bytes.data(), uint32_t(bytes.size()), 1, 2, 0, 999, 9);
  EXPECT_EQ(server.SourceChannelId(), kSource);
  EXPECT_EQ(wire.MediaTo(5), 1u) << "the intruder's segment is not relayed";
  Advance(2999);
  server.OnDataUnitV1MediaSeg(2, bytes.data(), uint32_t(bytes.size()), 1, 2, 0, 999, 9);
  EXPECT_EQ(server.SourceChannelId(), kSource);
  // Makes 5999 ms since the source's single frame. The same segment was refused at 0 and at 2999
  // ms, so the silence alone decides and not the packet.
  Advance(3000);
  server.OnDataUnitV1MediaSeg(2, bytes.data(), uint32_t(bytes.size()), 1, 2, 0, 999, 9);
  EXPECT_EQ(server.SourceChannelId(), 999u);
  EXPECT_EQ(server.SourceSessionId(), 9u);
  EXPECT_EQ(wire.MediaTo(5), 2u);
}


// One receiver reports an RTT of 0x7FFFFFFF, then -5, at 50 % loss, and floods the relay
// with 50 requests a second for all it was sent lately; another loses 5 % and asks for
// what it lost. The first one's store stays within its cap and its resends within twice
// its stream rate, yet a real loss of it is still repaired; the second gets 99 %.
TEST_F(V1QosServerTest, AReceiversReportsAndRequestsCannotMakeItsStoreOrResendsUnbounded) {
  EncInfo(ThreeLayers());
  server.AddReceiver(5, 50, 1, 0);
  server.AddReceiver(6, 60, 1, 0);
  Window(5, 320, 180);
  Window(6, 320, 180);
  server.ReDistributeReceiver(&Item(5), V1ReceiverItem::kWndSettled, -1, 0);
  server.ReDistributeReceiver(&Item(6), V1ReceiverItem::kWndSettled, -1, 0);
  server.OnTimer();
  const auto report = [&](uint32_t channel, uint32_t session, uint32_t rtt, uint32_t loss) {
    QosState state;
    state.rtt = rtt;
    state.lossRate = loss;
    server.OnState(state, 1, channel, session, 0);
  };
  // 100 segments of 1011 bytes a second to each receiver; every 20th to 6 is lost.
  uint16_t seq = 1;
  size_t seen6 = 0;  // media to 6 looked at so far
  std::vector<uint16_t> lost6;
  std::vector<uint16_t> got6;
  const auto tick = [&] {
    Frame(seq, 0, 0, true, seq, seq, 1000);
    ++seq;
    // Continues where the last look ended, so each media packet to 6 is sorted once, into lost or
    // received. Sequences with remainder 7 by 20 are the lost ones, which is 5 percent.
    for (; seen6 < wire.media.size(); ++seen6) {
      const MediaOut& m = wire.media[seen6];
      if (m.channelId != 6) continue;
      if (m.seq % 20 == 7) {
        lost6.push_back(m.seq);
      } else {
        got6.push_back(m.seq);
      }
    }
    Advance(10);
  };
  for (int ms = 0; ms < 3000; ms += 10) {
    if (ms % 1000 == 0) {
      // 0xFFFFFFFB is -5 when read as a signed 32-bit number. It is reported from 1500 ms on, and
      // the store must hold an RTT of 0 afterwards, neither negative nor huge.
      report(5, 50, ms < 1500 ? 0x7FFFFFFFu : 0xFFFFFFFBu, 50);
      report(6, 60, 40, 5);
      server.OnTimer();
    }
    if (ms == 1500) report(5, 50, 0xFFFFFFFBu, 50);
    tick();
    if (!lost6.empty()) server.OnNackReqV1(lost6, 6, 60);
    lost6.clear();
  }
  const avqos_transfer::V1NackBuffer& store = Item(5).NackBuffer();
  // One segment every 10 ms over 1900 ms, with both ends counted, is 190 + 1.
  EXPECT_LE(store.Size(), 191u) << "1900 ms of 10 ms segments at most";
  EXPECT_LE(store.StoredBytes(), store.ByteCap());
  EXPECT_EQ(store.Rtt(), 0);
  std::vector<uint16_t> sentTo5;
  for (const MediaOut& m : wire.media) {
    if (m.channelId == 5) sentTo5.push_back(m.seq);
  }
  ASSERT_GT(sentTo5.size(), 290u);
  // The clock moves 10 ms after every frame, so the tenth packet from the end was sent 100 ms ago.
  const uint16_t realLoss = sentTo5[sentTo5.size() - 10];
  server.OnNackReqV1({realLoss}, 5, 50);
  ASSERT_FALSE(wire.resends.empty());
  EXPECT_EQ(wire.resends.back().channelId, 5u);
  EXPECT_EQ(wire.resends.back().seq, realLoss) << "a real loss 100 ms old is repaired";

  // The flood: 50 requests within a second, each for the last 100 sequences 5 was sent.
  const auto bytesTo = [&](const std::vector<MediaOut>& out, uint32_t channel) {
    uint64_t n = 0;
    for (const MediaOut& m : out) n += m.channelId == channel ? m.length : 0;
    return n;
  };
  const uint64_t mediaBefore = bytesTo(wire.media, 5);
  const uint64_t resentBefore = bytesTo(wire.resends, 5);
  // Each round runs two ticks of 10 ms, so fifty rounds last one second and ask for about 5000
  // segments, or 5 MB. The limit checked below comes to about 400 kB.
  for (int r = 0; r < 50; ++r) {
    for (int i = 0; i < 2; ++i) {
      tick();
      if (!lost6.empty()) server.OnNackReqV1(lost6, 6, 60);
      lost6.clear();
    }
    std::vector<uint16_t> last100;
    // Walks back from the newest packet and inserts at the front, so the request lists the
    // sequences in the order they were sent.
    for (auto it = wire.media.rbegin(); it != wire.media.rend() && last100.size() < 100; ++it) {
      if (it->channelId == 5) last100.insert(last100.begin(), it->seq);
    }
    server.OnNackReqV1(last100, 5, 50);
  }
  // The second before the flood and the flood's own second were forwarded at ~100 kB each.
  const uint64_t forwarded = 100 * 1011 + (bytesTo(wire.media, 5) - mediaBefore);
  const uint64_t resent = bytesTo(wire.resends, 5) - resentBefore;
  EXPECT_LE(resent, 2 * forwarded) << "resends within twice the stream rate";
  EXPECT_GT(resent, 0u);
  for (const MediaOut& m : wire.resends) {
    if (m.channelId == 6) got6.push_back(m.seq);
  }
  // A sequence can arrive more than once, so duplicates are removed before counting. With some 400
  // packets sent and 20 of them lost, 99 percent is reached only if the resends repair nearly all
  // of the loss.
  std::sort(got6.begin(), got6.end());
  got6.erase(std::unique(got6.begin(), got6.end()), got6.end());
  const size_t sentTo6 = wire.MediaTo(6);
  EXPECT_GE(got6.size() * 100, sentTo6 * 99) << got6.size() << " of " << sentTo6;
}

}  // namespace v1server_test
