// The server wrapper: generation checks, replayed receivers and settings, forwarding.
#include "Sonvix/avqostransfer/CAVQosServerWrapper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Sonvix/avqostransfer/CAVQosManager.h"
#include "Sonvix/avqostransfer/CAVQosServer.h"
#include "Sonvix/avqostransfer/V1QosServer.h"
#include "Sonvix/avqostransfer/WFecEncoder.h"
#include "platform/clock.h"
#include "tests/avqostransfer/QosTestHelpers.h"
#include "tests/avqostransfer/V1RelayTestKit.h"
#include "tests/support/TempHome.h"

using avqos_transfer::CAVQosServerBase;
using avqos_transfer::CAVQosServerWrapper;
using namespace v1relaytest;

namespace serverwrapper_test {

using Capture = qostest::PacketBytes;

// Lets a real writer build the packet and takes the bytes from its sink, so the tests feed the
// wrapper what a peer would send. at(0) throws if nothing was written.
std::vector<uint8_t> V0DataUnit() {
  Capture capture;
  avqos_transfer::CAVQosMsgParser writer;
  writer.m_pMsgCallback = &capture;
  std::vector<uint8_t> frame(100, 0x11);
  writer.WriteDataUnit(2, 0, 0, 1, frame.data(), 1, uint32_t(frame.size()), kSource, kSourceSession);
  return capture.packets.at(0);
}

// The sequence goes into the segment's bytes as well as the write call, so two calls with the same
// number give what the relay treats as duplicates.
std::vector<uint8_t> V1Segment(uint16_t seq, bool key) {
  Capture capture;
  avqos_transfer::CAVQosMsgParser writer;
  writer.m_pMsgCallback = &capture;
  const auto bytes = SegmentBytes(true, true, seq, 100, 1, 100, seq, seq);
  writer.WriteDataUnitV1MediaSeg(bytes.data(), uint32_t(bytes.size()), 2, key ? 1 : 0, 0, 0, seq, kSource,
                                 kSourceSession);
  return capture.packets.at(0);
}

// A receiver's State packet, as it writes one.
std::vector<uint8_t> ReceiverReport(uint32_t channel, uint32_t session) {
  Capture capture;
  avqos_transfer::CAVQosMsgParser writer;
  writer.m_pMsgCallback = &capture;
  writer.WriteState(QosState{}, 1, channel, session, 0);
  return capture.packets.at(0);
}

// Answers lines.size() when no line matches, so a caller has to check the result against the size
// before using it as an index.
size_t IndexOf(const std::vector<std::string>& lines, const std::string& prefix) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind(prefix, 0) == 0) return i;
  }
  return lines.size();
}

TEST(QosServerWrapperTest, ReceiversAddedBeforeTheFirstPacketComeBeforeTheSettingsInTheNewServer) {
  qostest::QosLogLines log;
  Wire wire;
  CAVQosServerWrapper wrapper(2);
  wrapper.SetCallback(&wire, nullptr);
  // Out of numerical order on purpose of the check: the lines below are searched for by receiver,
  // so no order among the receivers themselves is demanded.
  const uint32_t channels[] = {31, 7, 19};
  for (uint32_t c : channels) wrapper.AddReceiver(c, c + 100, 0, 0);
  wrapper.AddReceiver(7, 999, 1, 1);  // an existing entry keeps its first kind and takes the new session
  EXPECT_EQ(wrapper.CurrentGeneration(), CAVQosServerWrapper::kNone);
  const auto unit = V0DataUnit();
  // No server exists until this packet. The wrapper has to remember the receivers, the callback
  // and the NACK setting until then and hand them over now.
  wrapper.WriteDataUnit(unit.data(), uint32_t(unit.size()), kSource, kSourceSession);
  ASSERT_EQ(wrapper.CurrentGeneration(), CAVQosServerWrapper::kV0);

  const auto& lines = log.lines();
  // curType is the generation before the packet, 0 for none. The V1 test below sees 1, because it
  // starts from a V0 server.
  const size_t check = IndexOf(lines, "CheckV0Server [100,7] curType:0, func:OnDataUnit");
  // Nobody called SetNackParam, so this line shows the wrapper's own defaults: enabled, threshold
  // 200.
  const size_t nack = IndexOf(lines, "SetNackParam NACK enable [1],rttThreshold=200");
  const size_t callback = IndexOf(lines, "SetCallback[");
  ASSERT_LT(check, lines.size());
  ASSERT_LT(nack, lines.size());
  ASSERT_LT(callback, lines.size());
  std::vector<std::string> added;
  // Looks only between the check and the NACK line. A receiver replayed after the settings would
  // not be collected, and the count of three would fail.
  for (size_t i = check; i < nack; ++i) {
    if (lines[i].rfind("AddReceiver[", 0) == 0) added.push_back(lines[i]);
  }
  // Four AddReceiver calls but three lines: the second call for channel 7 updated its entry.
  ASSERT_EQ(added.size(), 3u);
  // Holds as long as one of the three lines names the receiver; it fails only when none does.
  EXPECT_NE(added[0].find("to[31,131]") == std::string::npos && added[1].find("to[31,131]") == std::string::npos &&
                added[2].find("to[31,131]") == std::string::npos,
            true);
  EXPECT_NE(std::find_if(added.begin(), added.end(),
                         [](const std::string& l) { return l.find("to[7,999]") != std::string::npos; }),
            added.end());
  EXPECT_LT(nack, callback);
  // The inner server is reachable only inside the callback. The cast gives null for the other
  // generation, and a failing ASSERT leaves just the lambda, not the test.
  wrapper.Inspect([](CAVQosServerBase* inner) {
    auto* v0 = dynamic_cast<avqos_transfer::CAVQosServer*>(inner);
    ASSERT_NE(v0, nullptr);
    EXPECT_EQ(v0->ReceiverCount(), 3u);
  });
}

TEST(QosServerWrapperTest, AV1SegmentReplacesAV0ServerByAV1ServerWithTheSameReceivers) {
  qostest::QosLogLines log;
  Wire wire;
  CAVQosServerWrapper wrapper(2);
  wrapper.SetCallback(&wire, nullptr);
  wrapper.AddReceiver(5, 50, 1, 0);
  wrapper.AddReceiver(6, 60, 1, 1);
  // Removed while no server exists, so the removal has to take effect in the wrapper's list;
  // otherwise receiver 6 would come back in both servers.
  wrapper.RemoveReceiver(6, 60);
  wrapper.AddReceiver(8, 80, 1, 1);
  const auto unit = V0DataUnit();
  wrapper.WriteDataUnit(unit.data(), uint32_t(unit.size()), kSource, kSourceSession);
  ASSERT_EQ(wrapper.CurrentGeneration(), CAVQosServerWrapper::kV0);
  // Set on the running V0 server. The V1 server made afterwards must start with false and 300, not
  // with the defaults.
  wrapper.SetNackParam(false, 300);

  const auto segment = V1Segment(1, true);
  // A media packet of the other generation is what triggers the replacement; no call asks for it.
  wrapper.WriteDataUnit(segment.data(), uint32_t(segment.size()), kSource, kSourceSession);
  ASSERT_EQ(wrapper.CurrentGeneration(), CAVQosServerWrapper::kV1);
  EXPECT_TRUE(log.HasPrefix("CheckV1Server [100,7] curType:1, func:OnDataUnitV1MediaSeg"));
  wrapper.Inspect([](CAVQosServerBase* inner) {
    auto* v1 = dynamic_cast<avqos_transfer::V1QosServer*>(inner);
    ASSERT_NE(v1, nullptr);
    EXPECT_EQ(v1->ReceiverCount(), 2u);
    ASSERT_NE(v1->Receiver(5), nullptr);
    ASSERT_NE(v1->Receiver(8), nullptr);
    EXPECT_EQ(v1->Receiver(6), nullptr);
    // The kind given to AddReceiver survives the change of server as well: the final 1 becomes
    // kRelay.
    EXPECT_EQ(v1->Receiver(8)->m_itemType, avqos_transfer::V1ReceiverItem::kRelay);
    EXPECT_FALSE(v1->NackEnabled());
    EXPECT_EQ(v1->NackRttThreshold(), 300);
  });
  EXPECT_EQ(wire.MediaTo(5), 1u);
  EXPECT_EQ(wire.MediaTo(8), 1u);

  // The same V0 unit as before. The generation follows the source's packets in both directions.
  wrapper.WriteDataUnit(unit.data(), uint32_t(unit.size()), kSource, kSourceSession);
  EXPECT_EQ(wrapper.CurrentGeneration(), CAVQosServerWrapper::kV0) << "and back when the source does";
}

// A participant that joined again with a new session: the late close of its earlier one
// removes nothing, in the first-generation server or the layered one that replaces it,
// and the layered one gets the receiver with its new session.
TEST(QosServerWrapperTest, TheCloseOfAnEarlierSessionLeavesTheReceiverThatJoinedAgain) {
  qostest::QosLogLines log;
  Wire wire;
  CAVQosServerWrapper wrapper(2);
  wrapper.SetCallback(&wire, nullptr);
  wrapper.AddReceiver(5, 50, 1, 0);
  const auto unit = V0DataUnit();
  wrapper.WriteDataUnit(unit.data(), uint32_t(unit.size()), kSource, kSourceSession);
  ASSERT_EQ(wrapper.CurrentGeneration(), CAVQosServerWrapper::kV0);
  wrapper.AddReceiver(5, 51, 1, 0);
  // Channel 5 matches but session 50 is no longer current, so this has to be ignored. Matching by
  // channel alone would cut off the participant that has just joined.
  wrapper.RemoveReceiver(5, 50);
  wrapper.Inspect([](CAVQosServerBase* inner) {
    auto* v0 = dynamic_cast<avqos_transfer::CAVQosServer*>(inner);
    ASSERT_NE(v0, nullptr);
    EXPECT_EQ(v0->ReceiverCount(), 1u);
  });
  const auto segment = V1Segment(1, true);
  wrapper.WriteDataUnit(segment.data(), uint32_t(segment.size()), kSource, kSourceSession);
  ASSERT_EQ(wrapper.CurrentGeneration(), CAVQosServerWrapper::kV1);
  wrapper.Inspect([](CAVQosServerBase* inner) {
    auto* v1 = dynamic_cast<avqos_transfer::V1QosServer*>(inner);
    ASSERT_NE(v1, nullptr);
    ASSERT_NE(v1->Receiver(5), nullptr);
    // The new server is filled from what the wrapper remembers, so this proves that the wrapper,
    // and not just the V0 server, took over session 51.
    EXPECT_EQ(v1->Receiver(5)->m_toSessionId, 51u);
  });
  // With the current session the removal works, which shows that the earlier one was ignored for
  // its session and not for some other reason.
  wrapper.RemoveReceiver(5, 51);
  wrapper.Inspect([](CAVQosServerBase* inner) {
    auto* v1 = dynamic_cast<avqos_transfer::V1QosServer*>(inner);
    ASSERT_NE(v1, nullptr);
    EXPECT_EQ(v1->ReceiverCount(), 0u);
  });
}

// 0x80004005 is E_FAIL. The first half runs with no server at all, the last check with a V0 server
// that has no receivers.
TEST(QosServerWrapperTest, WithoutAnInnerServerQueriesFailAndPacketsOnlyLog) {
  qostest::QosLogLines log;
  CAVQosServerWrapper wrapper(2);
  QosState state;
  EXPECT_EQ(wrapper.GetReceiverQosState(&state, 42), HRESULT(0x80004005u));
  EXPECT_EQ(wrapper.GetSenderQosState(&state), HRESULT(0x80004005u));
  EXPECT_EQ(wrapper.SubscribeSenderQosState(), HRESULT(0x80004005u));
  EXPECT_EQ(wrapper.SetReceiverVideoWndSize(1, 0, 320, 180), HRESULT(0x80004005u));

  Capture capture;
  avqos_transfer::CAVQosMsgParser writer;
  writer.m_pMsgCallback = &capture;
  QosState report;
  writer.WriteState(report, 1, 5, 50, 0);
  const auto body = WndBody(1, 320, 180);
  writer.WriteVideoWndSizeV1(body.data(), 5, 50);
  // Two packets, a State and a window message, written for the same receiver.
  for (const auto& p : capture.packets) wrapper.WriteQosData(p.data(), uint32_t(p.size()), 5, 50);
  EXPECT_TRUE(log.HasPrefix("OnState error, m_upQSImpl null"));
  EXPECT_TRUE(log.HasPrefix("OnVideoWndSizeV1 error from:5,50, m_upQSImpl null"));
  // Messages from receivers do not create a server; only media from a source does.
  EXPECT_EQ(wrapper.CurrentGeneration(), CAVQosServerWrapper::kNone);

  const auto unit = V0DataUnit();
  wrapper.WriteDataUnit(unit.data(), uint32_t(unit.size()), kSource, kSourceSession);
  EXPECT_EQ(wrapper.GetReceiverQosState(&state, 42), HRESULT(0x80004005u)) << "an unknown receiver through the wrapper";
}

// What the wrapper answers for a packet: a failure when it is not taken, that is when
// the reader refuses it or the source guard drops it.
TEST(QosServerWrapperTest, APacketNotTakenAnswersAFailure) {
  qostest::QosLogLines log;
  Wire wire;
  CAVQosServerWrapper wrapper(2);
  wrapper.SetCallback(&wire, nullptr);
  wrapper.AddReceiver(5, 50, 1, 0);
  const auto report = ReceiverReport(5, 50);
  const struct {
    const char* name;
    std::vector<uint8_t> packet;
    uint32_t channel, session;
    HRESULT result;
  } cases[] = {
      {"a receiver's report before any relay exists", report, 5, 50, HRESULT(0x80004005u)},
      {"a segment of the source", V1Segment(1, true), kSource, kSourceSession, S_OK},
      {"the next one", V1Segment(2, false), kSource, kSourceSession, S_OK},
      {"a receiver's report", report, 5, 50, S_OK},
      {"a data unit of 4 bytes", qostest::Bytes("11000000"), kSource, kSourceSession, HRESULT(0x80004005u)},
      {"a control packet of 2 bytes", qostest::Bytes("1302"), 5, 50, HRESULT(0x80004005u)},
      {"a segment of a second sender while the source is live", V1Segment(3, true), kSource + 1, kSourceSession,
       HRESULT(0x80004005u)},
      {"a segment of a receiver", V1Segment(4, true), 5, 50, HRESULT(0x80004005u)},
      {"the source again", V1Segment(5, false), kSource, kSourceSession, S_OK},
  };
  // Both entry points are given every packet and must agree, whichever kind it is. The second copy
  // of a segment still answers S_OK: a duplicate counts as taken, though it is not forwarded
  // again.
  for (const auto& c : cases) {
    EXPECT_EQ(wrapper.WriteDataUnit(c.packet.data(), uint32_t(c.packet.size()), c.channel, c.session), c.result)
        << c.name;
    EXPECT_EQ(wrapper.WriteQosData(c.packet.data(), uint32_t(c.packet.size()), c.channel, c.session), c.result)
        << c.name << " as QoS data";
  }
  EXPECT_EQ(wrapper.WriteDataUnit(nullptr, 0, kSource, kSourceSession), HRESULT(0x80004005u));
  // Segments 1, 2 and 5. The first one counts although it is also the packet that created the
  // relay; segments 3 and 4 came from senders that are not the source.
  EXPECT_EQ(wire.MediaTo(5), 3u) << "the source's three segments, each once: the second copies are duplicates";
}

// A packet written into the wrapper from inside one of its sink's callbacks (as a
// server that loops a packet back would) gets its own answer; the packet whose
// forwarding ran the callback keeps its own.
class NestingSink final : public AVQosPacketSink {
 public:
  // Has to be set before the first packet goes in, as the callback uses it without a check.
  CAVQosServerWrapper* wrapper = nullptr;
  std::vector<uint8_t> nested;  // written on the first media packet out
  std::vector<HRESULT> nestedAnswers;
  HRESULT OnQosData(const uint8_t*, uint32_t, uint32_t, uint32_t) override { return S_OK; }
  HRESULT OnDataUnit(int32_t, const uint8_t*, uint32_t, uint32_t, uint32_t) override {
    // The answer is stored only after the nested write returns. A nested packet that sent media
    // itself would enter here again while the list is still empty, so nested has to be one that
    // causes no media.
    if (nestedAnswers.empty())
      nestedAnswers.push_back(wrapper->WriteDataUnit(nested.data(), uint32_t(nested.size()), 5, 50));
    return S_OK;
  }
};

TEST(QosServerWrapperTest, APacketWrittenFromInsideASinkCallbackAnswersForItselfOnly) {
  qostest::QosLogLines log;
  for (const bool nestedTaken : {false, true}) {
    // Declared before the wrapper, so it outlives the wrapper that calls it.
    NestingSink sink;
    CAVQosServerWrapper wrapper(2);
    sink.wrapper = &wrapper;
    wrapper.SetCallback(&sink, nullptr);
    wrapper.AddReceiver(5, 50, 1, 0);
    // A receiver's segment is dropped by the source guard; its report is taken.
    sink.nested = nestedTaken ? ReceiverReport(5, 50) : V1Segment(9, true);
    const auto segment = V1Segment(1, true);
    // S_OK in both rounds. If the answer were kept in one place for the whole wrapper, the nested
    // failure would overwrite it and the first round would fail here.
    EXPECT_EQ(wrapper.WriteDataUnit(segment.data(), uint32_t(segment.size()), kSource, kSourceSession), S_OK)
        << (nestedTaken ? "beside a nested packet taken" : "beside a nested packet dropped");
    // Exactly one also shows that the segment was forwarded during the very call that created the
    // relay.
    ASSERT_EQ(sink.nestedAnswers.size(), 1u);
    EXPECT_EQ(sink.nestedAnswers[0], nestedTaken ? S_OK : HRESULT(0x80004005u));
  }
}

// Before any relay exists anyone may send: each kind of message logs once a second, not
// once a packet.
TEST(QosServerWrapperTest, MessagesBeforeAnyRelayLogEachKindOnceASecond) {
  // The inner block ends before the clock is reset, so the wrapper and the log live entirely in
  // frozen time.
  platform::FreezeClockForTest();
  {
    qostest::QosLogLines log;
    CAVQosServerWrapper wrapper(2);
    Capture capture;
    avqos_transfer::CAVQosMsgParser writer;
    writer.m_pMsgCallback = &capture;
    writer.WriteState(QosState{}, 1, 5, 50, 0);
    const auto body = WndBody(1, 320, 180);
    writer.WriteVideoWndSizeV1(body.data(), 5, 50);
    const auto count = [&log](const std::string& prefix) {
      return std::count_if(log.lines().begin(), log.lines().end(),
                           [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    };
    // 3 x 200 rounds of two packets make 1200 messages. The 200 rounds of one second all happen at
    // the same instant, so each kind may log just once in them: 3 lines a kind.
    for (int second = 0; second < 3; ++second) {
      for (int i = 0; i < 200; ++i) {
        // Each message is answered with a failure whether or not it is logged; only the log is
        // limited.
        for (const auto& p : capture.packets)
          EXPECT_EQ(wrapper.WriteQosData(p.data(), uint32_t(p.size()), 5, 50), HRESULT(0x80004005u));
      }
      // In microseconds: exactly one second, which is already enough for the next line.
      platform::AdvanceClockForTest(1000000);
    }
    EXPECT_EQ(count("OnState error, m_upQSImpl null"), 3);
    EXPECT_EQ(count("OnVideoWndSizeV1 error from:5,50, m_upQSImpl null"), 3);
  }
  platform::ResetClockForTest();
}

// The layered relay's states: a receiver's is its last report, the sender's the report
// last sent to the source; what it cannot fill answers a failure.
TEST(QosServerWrapperTest, TheLayeredRelaysStatesAreItsReportsAndFailWhereThereIsNone) {
  platform::FreezeClockForTest();
  {
    Wire wire;
    CAVQosServerWrapper wrapper(2);
    wrapper.SetCallback(&wire, nullptr);
    wrapper.AddReceiver(5, 50, 1, 0);
    const auto segment = V1Segment(1, true);
    ASSERT_EQ(wrapper.WriteDataUnit(segment.data(), uint32_t(segment.size()), kSource, kSourceSession), S_OK);
    ASSERT_EQ(wrapper.CurrentGeneration(), CAVQosServerWrapper::kV1);

    QosState report;
    report.lossRate = 7;
    report.fecLossRate = 3;
    report.recvBitrate = 1234;
    report.rtt = 41;
    Capture capture;
    avqos_transfer::CAVQosMsgParser writer;
    writer.m_pMsgCallback = &capture;
    writer.WriteState(report, 1, 5, 50, 0);
    ASSERT_EQ(wrapper.WriteQosData(capture.packets.at(0).data(), uint32_t(capture.packets.at(0).size()), 5, 50), S_OK);

    QosState state;
    // A value the report does not contain, so a call that answers S_OK without filling the state
    // is noticed. The 77 in up.bc further down serves the same end.
    state.lossRate = 99;
    ASSERT_EQ(wrapper.GetReceiverQosState(&state, 5), S_OK);
    EXPECT_EQ(state.lossRate, 7u);
    EXPECT_EQ(state.fecLossRate, 3u);
    EXPECT_EQ(state.recvBitrate, 1234u);
    EXPECT_EQ(wrapper.GetReceiverQosState(&state, 6), HRESULT(0x80004005u)) << "an unknown receiver";
    EXPECT_EQ(wrapper.GetReceiverQosState(nullptr, 5), HRESULT(0x80004005u));

    wrapper.OnTimer();  // the first tick only starts the report's second
    // 1.1 s, safely past the report interval that the first tick started.
    platform::AdvanceClockForTest(1100 * 1000);
    wrapper.OnTimer();
    // Ends up at the last state sent to the source. It points into wire.states, so nothing more
    // may be sent while it is in use.
    const QosState* sent = nullptr;
    for (const auto& [channel, s] : wire.states) {
      if (channel == kSource) sent = &s;
    }
    ASSERT_NE(sent, nullptr) << "no report reached the source";
    QosState up;
    up.bc = 77;
    ASSERT_EQ(wrapper.GetSenderQosState(&up), S_OK);
    EXPECT_EQ(up.bc, sent->bc);
    EXPECT_EQ(up.bc, 1u) << "the one receiver that reported";
    EXPECT_EQ(up.bplr, sent->bplr);
    // The mean over the one receiver that reported: 7 / 1.
    EXPECT_EQ(up.bplr, 7u);
    EXPECT_EQ(up.recvBitrate, sent->recvBitrate);
    EXPECT_EQ(up.lossRate, sent->lossRate);
    // A null state gives E_POINTER here but E_FAIL in GetReceiverQosState above; callers cannot
    // test both for the same code.
    EXPECT_EQ(wrapper.GetSenderQosState(nullptr), E_POINTER);
  }
  platform::ResetClockForTest();
}

TEST(QosServerWrapperTest, TheManagerCreatesTicksAndDestroysServerWrappers) {
  // Has to exist before Init, so that the file lands in the temporary home, and is destroyed last.
  testsupport::TempHome home;  // the manager writes its parameter file into Documents
  ASSERT_EQ(avqos_transfer::CAVQosManager::Init(nullptr, nullptr, 1), 1);
  CAVQosServerWrapper* wrapper = avqos_transfer::CAVQosManager::CreateServer(2);
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(avqos_transfer::CAVQosManager::ServerCount(), 1u);
  Wire wire;
  wrapper->SetCallback(&wire, nullptr);
  wrapper->AddReceiver(5, 50, 1, 0);
  const auto segment = V1Segment(1, true);
  wrapper->WriteDataUnit(segment.data(), uint32_t(segment.size()), kSource, kSourceSession);
  // Stays false if the cast in the lambda fails, so the check after it fails as well.
  bool nack = false;
  wrapper->Inspect([&](CAVQosServerBase* inner) {
    auto* v1 = dynamic_cast<avqos_transfer::V1QosServer*>(inner);
    ASSERT_NE(v1, nullptr);
    nack = v1->NackEnabled() && v1->NackRttThreshold() == 200;
  });
  EXPECT_TRUE(nack) << "a new wrapper's NACK setting";
  // The manager made the wrapper and ends its life here, so the pointer must not be used
  // afterwards. It also comes before wire, the wrapper's callback, goes out of scope.
  avqos_transfer::CAVQosManager::DestroyServer(wrapper);
  EXPECT_EQ(avqos_transfer::CAVQosManager::ServerCount(), 0u);
  avqos_transfer::CAVQosManager::Release();
}

}  // namespace serverwrapper_test
