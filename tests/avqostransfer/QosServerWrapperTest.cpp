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
#include "tests/avqostransfer/QosTestHelpers.h"
#include "tests/avqostransfer/V1RelayTestKit.h"
#include "tests/support/TempHome.h"

using avqos_transfer::CAVQosServerBase;
using avqos_transfer::CAVQosServerWrapper;
using namespace v1relaytest;

namespace serverwrapper_test {

using Capture = qostest::PacketBytes;

std::vector<uint8_t> V0DataUnit() {
  Capture capture;
  avqos_transfer::CAVQosMsgParser writer;
  writer.m_pMsgCallback = &capture;
  std::vector<uint8_t> frame(100, 0x11);
  writer.WriteDataUnit(2, 0, 0, 1, frame.data(), 1, uint32_t(frame.size()), kSource, kSourceSession);
  return capture.packets.at(0);
}

std::vector<uint8_t> V1Segment(uint16_t seq, bool key) {
  Capture capture;
  avqos_transfer::CAVQosMsgParser writer;
  writer.m_pMsgCallback = &capture;
  const auto bytes = SegmentBytes(true, true, seq, 100, 1, 100, seq, seq);
  writer.WriteDataUnitV1MediaSeg(bytes.data(), uint32_t(bytes.size()), 2, key ? 1 : 0, 0, 0, seq, kSource,
                                 kSourceSession);
  return capture.packets.at(0);
}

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
  const uint32_t channels[] = {31, 7, 19};
  for (uint32_t c : channels) wrapper.AddReceiver(c, c + 100, 0, 0);
  wrapper.AddReceiver(7, 999, 1, 1);  // an existing entry keeps its first kind and takes the new session
  EXPECT_EQ(wrapper.CurrentGeneration(), CAVQosServerWrapper::kNone);
  const auto unit = V0DataUnit();
  wrapper.WriteDataUnit(unit.data(), uint32_t(unit.size()), kSource, kSourceSession);
  ASSERT_EQ(wrapper.CurrentGeneration(), CAVQosServerWrapper::kV0);

  const auto& lines = log.lines();
  const size_t check = IndexOf(lines, "CheckV0Server [100,7] curType:0, func:OnDataUnit");
  const size_t nack = IndexOf(lines, "SetNackParam NACK enable [1],rttThreshold=200");
  const size_t callback = IndexOf(lines, "SetCallback[");
  ASSERT_LT(check, lines.size());
  ASSERT_LT(nack, lines.size());
  ASSERT_LT(callback, lines.size());
  std::vector<std::string> added;
  for (size_t i = check; i < nack; ++i) {
    if (lines[i].rfind("AddReceiver[", 0) == 0) added.push_back(lines[i]);
  }
  ASSERT_EQ(added.size(), 3u);
  EXPECT_NE(added[0].find("to[31,131]") == std::string::npos && added[1].find("to[31,131]") == std::string::npos &&
                added[2].find("to[31,131]") == std::string::npos,
            true);
  EXPECT_NE(std::find_if(added.begin(), added.end(),
                         [](const std::string& l) { return l.find("to[7,999]") != std::string::npos; }),
            added.end());
  EXPECT_LT(nack, callback);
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
  wrapper.RemoveReceiver(6, 60);
  wrapper.AddReceiver(8, 80, 1, 1);
  const auto unit = V0DataUnit();
  wrapper.WriteDataUnit(unit.data(), uint32_t(unit.size()), kSource, kSourceSession);
  ASSERT_EQ(wrapper.CurrentGeneration(), CAVQosServerWrapper::kV0);
  wrapper.SetNackParam(false, 300);

  const auto segment = V1Segment(1, true);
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
    EXPECT_EQ(v1->Receiver(8)->m_itemType, avqos_transfer::V1ReceiverItem::kRelay);
    EXPECT_FALSE(v1->NackEnabled());
    EXPECT_EQ(v1->NackRttThreshold(), 300);
  });
  EXPECT_EQ(wire.MediaTo(5), 1u);
  EXPECT_EQ(wire.MediaTo(8), 1u);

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
    EXPECT_EQ(v1->Receiver(5)->m_toSessionId, 51u);
  });
  wrapper.RemoveReceiver(5, 51);
  wrapper.Inspect([](CAVQosServerBase* inner) {
    auto* v1 = dynamic_cast<avqos_transfer::V1QosServer*>(inner);
    ASSERT_NE(v1, nullptr);
    EXPECT_EQ(v1->ReceiverCount(), 0u);
  });
}

TEST(QosServerWrapperTest, WithoutAnInnerServerQueriesAnswerZeroOrFailAndPacketsOnlyLog) {
  qostest::QosLogLines log;
  CAVQosServerWrapper wrapper(2);
  QosState state;
  EXPECT_EQ(wrapper.GetReceiverQosState(&state, 42), S_OK);
  EXPECT_EQ(wrapper.GetSenderQosState(&state), S_OK);
  EXPECT_EQ(wrapper.SubscribeSenderQosState(), HRESULT(0x80004005u));
  EXPECT_EQ(wrapper.SetReceiverVideoWndSize(1, 0, 320, 180), HRESULT(0x80004005u));

  Capture capture;
  avqos_transfer::CAVQosMsgParser writer;
  writer.m_pMsgCallback = &capture;
  QosState report;
  writer.WriteState(report, 1, 5, 50, 0);
  const auto body = WndBody(1, 320, 180);
  writer.WriteVideoWndSizeV1(body.data(), 5, 50);
  for (const auto& p : capture.packets) wrapper.WriteQosData(p.data(), uint32_t(p.size()), 5, 50);
  EXPECT_TRUE(log.HasPrefix("OnState error, m_upQSImpl null"));
  EXPECT_TRUE(log.HasPrefix("OnVideoWndSizeV1 error from:5,50, m_upQSImpl null"));
  EXPECT_EQ(wrapper.CurrentGeneration(), CAVQosServerWrapper::kNone);

  const auto unit = V0DataUnit();
  wrapper.WriteDataUnit(unit.data(), uint32_t(unit.size()), kSource, kSourceSession);
  EXPECT_EQ(wrapper.GetReceiverQosState(&state, 42), S_OK) << "an unknown receiver through the wrapper";
}

TEST(QosServerWrapperTest, TheManagerCreatesTicksAndDestroysServerWrappers) {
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
  bool nack = false;
  wrapper->Inspect([&](CAVQosServerBase* inner) {
    auto* v1 = dynamic_cast<avqos_transfer::V1QosServer*>(inner);
    ASSERT_NE(v1, nullptr);
    nack = v1->NackEnabled() && v1->NackRttThreshold() == 200;
  });
  EXPECT_TRUE(nack) << "a new wrapper's NACK setting";
  avqos_transfer::CAVQosManager::DestroyServer(wrapper);
  EXPECT_EQ(avqos_transfer::CAVQosManager::ServerCount(), 0u);
  avqos_transfer::CAVQosManager::Release();
}

}  // namespace serverwrapper_test
