/*
 * Checks what the QoS server base does by itself, with the operations of a generation stubbed out.
 * In the first test a delay message is serialised by one parser, captured by its sink and fed to a
 * second parser, which hands it to the server; the server adds its hop and writes the result back
 * through that same parser towards the source. The second test calls the base's callback and write
 * entry points with no parser attached and reads the outcome from the log. Sinks and log are the
 * points of observation, so nothing touches a network.
 */
#include "Sonvix/avqostransfer/AVQosBases.h"

#include <gtest/gtest.h>

#include "tests/avqostransfer/QosTestHelpers.h"

using avqos_transfer::CAVQosServerBase;
using avqos_transfer::QosDelayMsg;

namespace {

// The server base with every operation it leaves to a generation doing nothing.
class BareServer final : public CAVQosServerBase {
 public:
  BareServer() : CAVQosServerBase(1) {}
  // Fills fields inherited from the base directly, so that a relay has a destination and an RTT
  // sample without any earlier traffic.
  void SetSource(uint32_t channelId, uint32_t sessionId, uint32_t rtt) {
    m_sourceChannelId = channelId;
    m_sourceSessionId = sessionId;
    m_lastRttSample = rtt;
  }
  // None of the overrides from here on writes or logs, so whatever a test finds in its sink or log
  // comes from the base or the parser. The delay message handler is not among them, which leaves
  // the base's own in place.
  void OnTimer() override {}
  bool OnDataUnit(uint8_t, uint8_t, uint16_t, const uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t) override {
    return true;
  }
  void OnState(const QosState&, uint16_t, uint32_t, uint32_t, uint8_t) override {}
  void OnVideoWndWidth(uint16_t, uint16_t, uint32_t, uint32_t) override {}
  void OnNACK(const uint8_t*, uint32_t, uint32_t, uint32_t) override {}
  void OnRttMsg(const uint8_t*, uint32_t, uint32_t) override {}
  void OnCfgMsg(const uint8_t*, uint32_t, uint32_t) override {}
  void OnTransportFeedback(const uint8_t*, uint32_t, uint32_t, uint32_t) override {}
  void OnVideoEncInfoV1(const uint8_t*, uint32_t, uint32_t) override {}
  void OnVideoEncInfoV1Ack(uint32_t, uint32_t, uint32_t) override {}
  void OnWndInfoV1Ack(uint32_t, uint32_t, uint32_t) override {}
  void OnKeyframeMsg(const uint8_t*, uint32_t, uint32_t) override {}
  void OnDataUnitV1MediaSeg(uint16_t, const uint8_t*, uint32_t, uint8_t, uint8_t, uint8_t, uint32_t, uint32_t) override {}
  void OnDataUnitV1FecPacket(const uint8_t*, uint32_t, uint16_t, uint32_t, uint8_t, uint32_t, uint32_t) override {}
  void OnDataUnitV1NackPacket(uint16_t, const uint8_t*, uint32_t, uint8_t, uint8_t, uint8_t, uint32_t,
                              uint32_t) override {}
  void OnDataUnitV1ProbePacket(uint16_t, const uint8_t*, uint32_t, uint8_t, uint8_t, uint8_t, uint32_t,
                               uint32_t) override {}
  void OnVideoWndSizeV1(const uint8_t*, uint32_t, uint32_t) override {}
  void OnNackReqV1(const std::vector<uint16_t>&, uint32_t, uint32_t) override {}
  void OnV1RecvInfoFeedback(const uint8_t*, uint32_t, uint32_t) override {}
  HRESULT AddReceiver(uint32_t, uint32_t, int32_t, int32_t) override { return S_OK; }
  HRESULT RemoveReceiver(uint32_t, uint32_t) override { return S_OK; }
  HRESULT PauseReceiver(uint32_t, uint32_t, bool) override { return S_OK; }
  HRESULT GetReceiverQosState(QosState*, uint32_t) override { return S_OK; }
  HRESULT GetSenderQosState(QosState*) override { return S_OK; }
  void SetNackParam(bool, uint32_t) override {}
  HRESULT SubscribeSenderQosState() override { return S_OK; }
  HRESULT SubscribeReceiverQosState(uint32_t, uint32_t) override { return S_OK; }
  HRESULT UnSubscribeSenderQosState() override { return S_OK; }
  HRESULT UnSubscribeReceiverQosState(uint32_t, uint32_t) override { return S_OK; }
  HRESULT SetReceiverVideoWndSize(uint32_t, uint32_t, uint16_t, uint16_t) override { return S_OK; }
};

}  // namespace

TEST(AVQosServerBase, RelaysADelayMessageToTheSourceWithItsOwnHop) {
  qostest::RecordingSink sink;
  avqos_transfer::CAVQosMsgParser parser;
  // Packets the parser writes end up in this sink, so it shows what the server relays.
  parser.m_pMsgCallback = &sink;
  BareServer server;
  // The two are linked both ways: the server writes through the parser, and SetMsgProcessor below
  // makes the parser deliver what it parses to the server. Without the first link the relay would
  // have no way out, without the second the message would not reach the server.
  server.m_pParser = &parser;
  server.SetSource(21, 22, 0x10033);  // only the low 16 bits travel
  parser.SetMsgProcessor(&server);

  QosDelayMsg delay;
  delay.hopCount = 1;
  delay.ts = 500;
  delay.bufferDelay = 60;
  delay.lastValue = 1;
  // One entry to go with hopCount 1; the relay is expected to raise both together.
  delay.hopRtts = {40};
  delay.text = "m";
  // Used just to turn the message into bytes: its sink keeps the packet, which is then parsed as
  // if it had arrived from [1, 2].
  avqos_transfer::CAVQosMsgParser receiver;
  qostest::RecordingSink receiverSink;
  receiver.m_pMsgCallback = &receiverSink;
  receiver.WriteDelayMsg(delay, 1, 2);
  ASSERT_EQ(receiverSink.sent.size(), 1u);

  ASSERT_TRUE(parser.Parse(receiverSink.sent[0].bytes.data(), static_cast<uint32_t>(receiverSink.sent[0].bytes.size()), 1, 2));
  ASSERT_EQ(sink.sent.size(), 1u);
  // The relay goes to the source set above, not back to the 1 and 2 that the message came in with.
  EXPECT_EQ(sink.sent[0].channelId, 21u);
  EXPECT_EQ(sink.sent[0].sessionId, 22u);
  qostool::QosPacketPrinter printer;
  // The hop count rises from 1 to 2 and the server's RTT is appended: 0x10033 cut to 16 bits is
  // 0x33, or 51. The timestamp, buffer delay, last value and text pass through unchanged.
  EXPECT_EQ(printer.Describe(sink.sent[0].bytes.data(), static_cast<uint32_t>(sink.sent[0].bytes.size()), 21, 22),
            "type=3 sub=9 Delay hop=2 ts=500 bufferDelay=60 last=1 hops=[40,51] text=\"m\" [21, 22]");
}

TEST(AVQosServerBase, PacketsAreNotWrittenThroughTheBaseAndSetCallbackIsLogged) {
  // Declared ahead of the server, and the count below is exact: the three calls log one line each
  // and constructing the server adds none.
  qostest::QosLogLines log;
  BareServer server;
  qostest::RecordingSink sink;
  EXPECT_EQ(server.SetCallback(&sink, nullptr), S_OK);
  // Both writes return S_OK although they log an error, so a caller cannot tell from the result
  // that nothing was written. The ids 5 and 6 reappear in the log line in argument order.
  EXPECT_EQ(server.WriteDataUnit(nullptr, 0, 5, 6), S_OK);
  EXPECT_EQ(server.WriteQosData(nullptr, 0, 5, 6), S_OK);
  ASSERT_EQ(log.size(), 3u);
  // This line is matched by its start alone, whereas the two write errors are compared whole.
  EXPECT_TRUE(log.HasPrefix("SetCallback["));
  EXPECT_EQ(log.lines()[1], "WriteDataUnit error [5, 6]");
  EXPECT_EQ(log.lines()[2], "WriteQosData error [5, 6]");
}
