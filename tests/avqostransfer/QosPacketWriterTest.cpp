// Golden bytes of every writer, and what the reader dispatches for them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Sonvix/avqostransfer/CAVQosMsgParser.h"
#include "tests/avqostransfer/QosTestHelpers.h"

using avqos_transfer::CAVQosMsgParser;
using avqos_transfer::QosDelayMsg;
using avqos_transfer::QosNackEntry;
using avqos_transfer::QosNackReqV1Entry;
using avqos_transfer::QosRttMsg;
using qostest::Bytes;
using qostest::HexOf;

namespace {

// The writers hand these ids to the sink beside the packet; they are not part of the bytes. The
// tests read back with other ids to show this.
constexpr uint32_t kCh = 7;
constexpr uint32_t kSess = 9;

// Gives the hex text of consecutive byte values, for example 00 to 41 for Seq(0, 66). No two
// neighbours are equal, so a body shifted by one byte is noticed.
std::string Seq(int from, int count) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>(from + i));
  return HexOf(bytes);
}

// Every field has a different value, so two swapped fields change the bytes. The wide ones also
// have different bytes inside, which shows the byte order: 0x11223344 must appear as 44332211.
QosState SampleState() {
  QosState s;
  s.lossRate = 5;
  s.lossBurst = 2;
  s.fecLossRate = 1;
  s.bovr = 3;
  s.bplr = 4;
  s.bpld = 6;
  s.bfplr = 7;
  s.bc = 0x0102;
  s.recvBitrate = 0x0304;
  s.rtt = 0x11223344;
  s.mediaRemb = 0x0506;
  s.remb = 0x0708;
  return s;
}

// One writer call with everything it must cause: the way it leaves through the sink, its exact
// bytes, and the message Parse makes of them.
struct WriterCase {
  const char* name;
  std::function<void(CAVQosMsgParser&)> write;
  // The label the sink notes for the call it received: "unit" for data units of both generations,
  // "qos" for state and control messages.
  const char* via;
  std::string bytes;
  std::string dispatched;  // what Parse hands the processor, without the ids
};

}  // namespace

TEST(QosPacketWriters, WriteGoldenBytesThatReadBackToTheSameArguments) {
  // These buffers are declared before the table because its lambdas hold them by reference and run
  // only in the loop below.
  const std::vector<uint8_t> encInfo = Bytes(Seq(0, 66));
  const std::vector<uint8_t> wndInfo = Bytes(Seq(0x40, 32));
  const std::vector<uint8_t> recvInfo = Bytes(Seq(0x80, 30));
  const std::vector<uint8_t> cfg = Bytes("0102030405060708");
  // These 24 bytes are the feedback body without the 3-byte control header, so the finished packet
  // has 27 bytes, 0x1b in its length field. The last deltas are one byte, 04, and then two bytes,
  // fffe, which read as 4 and -2.
  const std::vector<uint8_t> feedback = Bytes("00000000 00000000 0005 0003 000001 07 c600 04 fffe 000000");
  const WriterCase cases[] = {
      {"data unit", [](CAVQosMsgParser& p) { p.WriteDataUnit(1, 4, 2, 0x1234, Bytes("aabbccddeeff").data(), 2, 3, kCh, kSess); },
       "unit", "21133412aabbccddeeff", "DataUnit k=4 r=2 seq=4660 count=2 len=3 items=aabbcc,ddeeff"},
      {"data unit k 1 r 16", [](CAVQosMsgParser& p) { p.WriteDataUnit(1, 1, 16, 1, Bytes("01").data(), 1, 1, kCh, kSess); },
       "unit", "11f0010001", "DataUnit k=1 r=16 seq=1 count=1 len=1 items=01"},
      {"state flags 0", [](CAVQosMsgParser& p) { p.WriteState(SampleState(), 0x0A0B, kCh, kSess, 0); },
       "qos", "02050201030406070201 04030b0a",
       "State seq=2571 flags=0x0 lossRate=5 lossBurst=2 fecLossRate=1 bovr=3 bplr=4 bpld=6 bfplr=7 bc=258 "
       "recvBitrate=772 rtt=0 mediaRemb=65280 remb=65280"},
      {"state flags 1", [](CAVQosMsgParser& p) { p.WriteState(SampleState(), 0x0A0B, kCh, kSess, 1); },
       "qos", "12050201030406070201 04030b0a 44332211",
       "State seq=2571 flags=0x1 lossRate=5 lossBurst=2 fecLossRate=1 bovr=3 bplr=4 bpld=6 bfplr=7 bc=258 "
       "recvBitrate=772 rtt=287454020 mediaRemb=65280 remb=65280"},
      {"state flags 3", [](CAVQosMsgParser& p) { p.WriteState(SampleState(), 0x0A0B, kCh, kSess, 3); },
       "qos", "32050201030406070201 04030b0a 44332211 0605 0807",
       "State seq=2571 flags=0x3 lossRate=5 lossBurst=2 fecLossRate=1 bovr=3 bplr=4 bpld=6 bfplr=7 bc=258 "
       "recvBitrate=772 rtt=287454020 mediaRemb=1286 remb=1800"},
      {"window width", [](CAVQosMsgParser& p) { p.WriteVideoWndWidth(640, 360, kCh, kSess); },
       "qos", "130700 8002 6801", "VideoWndWidth width=640 height=360"},
      {"nack", [](CAVQosMsgParser& p) {
         // Each entry takes 4 bytes: 4 + 2 * 4 = 12, the 0x0c in the length field.
         const QosNackEntry entries[] = {{3, 0x0005}, {4, 0x8000}};
         p.WriteNackRequest(entries, 2, kCh, kSess);
       },
       "qos", "230c00 02 0300 0500 0400 0080", "NACK count=2 entries=3:0x0005,4:0x8000"},
      {"rtt", [](CAVQosMsgParser& p) {
         const QosRttMsg rtt{2, 1000};
         p.WriteRttMsg(&rtt, kCh, kSess);
       },
       "qos", "330800 02 e8030000", "RTT kind=2 ts=1000"},
      {"cfg", [&](CAVQosMsgParser& p) { p.WriteCfgMsg(cfg.data(), kCh, kSess); },
       "qos", "430b00 0102030405060708", "Cfg bytes=0102030405060708"},
      {"transport feedback", [&](CAVQosMsgParser& p) { p.WriteTransportFeedback(feedback.data(), 24, kCh, kSess); },
       "qos", "631b00 00000000 00000000 0005 0003 000001 07 c600 04 fffe 000000",
       "TransportFeedback len=24 base=5 count=3 reftime=1 fbcount=7 statuses=0,1,2 deltas=4,-2"},
      {"keyframe", [](CAVQosMsgParser& p) {
         const QosRttMsg key{0, 77};
         p.WriteKeyframeRequest(&key, kCh, kSess);
       },
       "qos", "730800 00 4d000000", "Keyframe kind=0 ts=77"},
      {"delay", [](CAVQosMsgParser& p) {
         // The length is 3 for the header plus items of 6, 7, 7, 9, 8 and 6 bytes, 46 in all or
         // 0x2e. Each item has a type byte and a 4-byte length, high byte first. The time stamp
         // and buffer delay are also high byte first, but the hop values are low byte first: 30 is
         // 1e00. The text carries its terminator, so "ab" takes 3 bytes.
         QosDelayMsg delay;
         delay.ts = 0x1234;
         delay.bufferDelay = 40;
         delay.lastValue = 1;
         delay.hopRtts = {30, 0x0102};
         delay.text = "ab";
         p.WriteDelayMsg(delay, kCh, kSess);
       },
       "qos",
       "932e00 100000000100 11000000021234 12000000020028 13000000041e000201 1400000003616200 150000000101",
       "Delay hop=0 ts=4660 bufferDelay=40 last=1 hops=[30,258] text=\"ab\""},
      {"encoder info", [&](CAVQosMsgParser& p) { p.WriteVideoEncInfoV1(encInfo.data(), kCh, kSess); },
       "qos", "a34700" + Seq(0, 66) + "0000", "VideoEncInfoV1 bytes=" + Seq(0, 66)},
      {"window sizes", [&](CAVQosMsgParser& p) { p.WriteVideoWndSizeV1(wndInfo.data(), kCh, kSess); },
       "qos", "b32300" + Seq(0x40, 32), "VideoWndSizeV1 bytes=" + Seq(0x40, 32)},
      {"window info ack", [](CAVQosMsgParser& p) { p.WriteWndInfoV1Ack(5, kCh, kSess); },
       "qos", "c30800 01 05000000", "WndInfoV1Ack version=5"},
      {"encoder info ack", [](CAVQosMsgParser& p) { p.WriteVideoEncInfoV1Ack(6, kCh, kSess); },
       "qos", "c30800 02 06000000", "VideoEncInfoV1Ack version=6"},
      {"nack v1", [](CAVQosMsgParser& p) {
         // Bit n of the mask asks for sequence + n, so 0x80000005 with bits 0, 2 and 31 gives 100,
         // 102 and 131. The second entry shows the 16-bit wrap: 65535 with mask 3 gives 65535 and
         // 0. The dispatched count is the 5 sequences, not the 2 entries.
         const QosNackReqV1Entry entries[] = {{100, 0x80000005}, {65535, 0x3}};
         p.WritenackReqV1(entries, 2, kCh, kSess);
       },
       "qos", "d31100 0200 6400 05000080 ffff 03000000", "NackReqV1 count=5 seqs=100,102,131,65535,0"},
      {"receive info", [&](CAVQosMsgParser& p) { p.WriteV1RecvInfoFeedback(recvInfo.data(), kCh, kSess); },
       "qos", "e32100" + Seq(0x80, 30), "V1RecvInfoFeedback bytes=" + Seq(0x80, 30)},
      {"v1 media", [](CAVQosMsgParser& p) { p.WriteDataUnitV1MediaSeg(Bytes("cafe").data(), 2, 2, 1, 2, 3, 0x0102, kCh, kSess); },
       "unit", "05350201cafe", "V1MediaSeg seq=258 key=1 spatial=2 temporal=3 len=2 payload=cafe"},
      {"v1 retransmission", [](CAVQosMsgParser& p) { p.WriteDataUnitV1NackRes(Bytes("cafe").data(), 2, 2, 0, 0, 1, 7, kCh, kSess); },
       "unit", "25100700cafe", "V1Retransmission seq=7 key=0 spatial=0 temporal=1 len=2 payload=cafe"},
      {"v1 probe", [](CAVQosMsgParser& p) { p.WriteDataUnitV1ProbeMedia(Bytes("").data(), 0, 2, 1, 7, 7, 65535, kCh, kSess); },
       "unit", "357fffff", "V1Probe seq=65535 key=1 spatial=7 temporal=7 len=0 payload="},
      {"v1 fec", [](CAVQosMsgParser& p) {
         // The caller's buffer starts with 7 bytes for the FEC header and the payload follows. The
         // length argument, 2, covers the payload only.
         std::vector<uint8_t> buffer = Bytes("00000000000000beef");
         p.WriteDataUnitV1FecPacket(buffer.data(), 2, 2, 0x0304, 0x0a0b0c, 1, kCh, kSess);
       },
       "unit", "15040301 0c0b0a beef", "V1Fec first=772 mask=0x0a0b0c index=1 len=2 payload=beef"},
  };
  for (const WriterCase& c : cases) {
    SCOPED_TRACE(c.name);
    qostest::RecordingSink sink;
    CAVQosMsgParser writer;
    writer.m_pMsgCallback = &sink;
    c.write(writer);
    // Must stop the test when nothing was sent, since the following lines index the first packet.
    ASSERT_EQ(sink.sent.size(), 1u);
    EXPECT_EQ(sink.sent[0].via, c.via);
    // Both sides go through HexOf, which removes the grouping spaces of the table and makes a
    // mismatch readable.
    EXPECT_EQ(HexOf(sink.sent[0].bytes), HexOf(Bytes(c.bytes)));
    EXPECT_EQ(sink.sent[0].channelId, kCh);
    EXPECT_EQ(sink.sent[0].sessionId, kSess);

    qostool::QosPacketPrinter reader;
    // Reading uses 11 and 12 instead of the writer's ids, so the suffix of the dispatched line
    // proves that the ids come from the Parse call.
    EXPECT_TRUE(reader.Parse(sink.sent[0].bytes.data(), static_cast<uint32_t>(sink.sent[0].bytes.size()), 11, 12));
    ASSERT_EQ(reader.Lines().size(), 1u);
    EXPECT_EQ(reader.Lines()[0], c.dispatched + " [11, 12]");
  }
}

// The base is 14 bytes. Flag 1 adds the 4-byte rtt, giving 18; flag 2 adds two 2-byte fields,
// giving 22. Flag 2 alone also gives 22, because those fields stand behind the rtt and its place
// must be there.
TEST(QosPacketWriters, StateLengthFollowsItsFlags) {
  const struct {
    uint32_t flags;
    size_t length;
  } cases[] = {{3, 22}, {2, 22}, {1, 18}, {0, 14}};
  for (const auto& c : cases) {
    qostest::RecordingSink sink;
    CAVQosMsgParser writer;
    writer.m_pMsgCallback = &sink;
    writer.WriteState(SampleState(), 1, kCh, kSess, c.flags);
    ASSERT_EQ(sink.sent.size(), 1u);
    EXPECT_EQ(sink.sent[0].bytes.size(), c.length) << c.flags;
  }
}

// The full list would be 250 * 6 = 1500 bytes. It is cut, not dropped: 5 + 200 * 6 = 1205 bytes
// still go out, although the log line says "failed".
TEST(QosPacketWriters, ANackV1ListIsCutTo200Entries) {
  qostest::QosLogLines log;
  qostest::RecordingSink sink;
  CAVQosMsgParser writer;
  writer.m_pMsgCallback = &sink;
  std::vector<QosNackReqV1Entry> entries(250, QosNackReqV1Entry{1, 1});
  writer.WritenackReqV1(entries.data(), 250, kCh, kSess);
  ASSERT_EQ(sink.sent.size(), 1u);
  ASSERT_EQ(sink.sent[0].bytes.size(), 1205u);
  // The count is two bytes, low byte first, and must be the cut one, or a reader would expect more
  // entries than the packet holds.
  EXPECT_EQ(sink.sent[0].bytes[3], 200);
  EXPECT_EQ(sink.sent[0].bytes[4], 0);
  EXPECT_TRUE(log.HasPrefix("WritenackReqV1 failed, uiDataLen = 1500."));
}

// Two limits meet here. 300 entries are 1200 bytes, which fit in a packet but not in the one-byte
// count, so 255 are sent. 350 entries are 1400 bytes and are refused whole, so the size is judged
// by the requested count before any cut.
TEST(QosPacketWriters, ANackListLongerThanItsOneByteCountIsCutTo255) {
  qostest::QosLogLines log;
  qostest::RecordingSink sink;
  CAVQosMsgParser writer;
  writer.m_pMsgCallback = &sink;
  std::vector<QosNackEntry> entries(350, QosNackEntry{1, 1});
  writer.WriteNackRequest(entries.data(), 300, kCh, kSess);
  ASSERT_EQ(sink.sent.size(), 1u);
  EXPECT_EQ(sink.sent[0].bytes.size(), 4u + 255 * 4);
  EXPECT_EQ(sink.sent[0].bytes[3], 255);
  EXPECT_TRUE(log.HasPrefix("WriteNackRequest cut, count = 300, sent = 255"));
  // Reading it back shows that the count byte, the length field and the real size still agree
  // after the cut.
  qostool::QosPacketPrinter reader;
  EXPECT_TRUE(reader.Parse(sink.sent[0].bytes.data(), static_cast<uint32_t>(sink.sent[0].bytes.size()), 0, 0));

  writer.WriteNackRequest(entries.data(), 350, kCh, kSess);  // 1,400 bytes: refused
  EXPECT_EQ(sink.sent.size(), 1u);
  EXPECT_TRUE(log.HasPrefix("WriteNackRequest failed, uiDataLen = 1400."));
}

TEST(QosPacketWriters, ADelayMessageIsSizedToItsItemsAndRefusedWhenTooBigForAPacket) {
  qostest::QosLogLines log;
  qostest::RecordingSink sink;
  CAVQosMsgParser writer;
  writer.m_pMsgCallback = &sink;
  QosDelayMsg delay;
  delay.text = std::string(300, 'x');  // beyond 256 bytes, well inside one packet
  delay.hopRtts = {1, 2, 3};
  writer.WriteDelayMsg(delay, kCh, kSess);
  ASSERT_EQ(sink.sent.size(), 1u);
  const auto& packet = sink.sent[0].bytes;
  // Header 3, two one-byte items of 6, two two-byte items of 7, three hops in 5 + 3 * 2 = 11, and
  // the text in 5 + 300 + 1 = 306.
  EXPECT_EQ(packet.size(), 3u + 6 + 6 + 7 + 7 + 11 + 306);
  qostool::QosPacketPrinter reader;
  ASSERT_TRUE(reader.Parse(packet.data(), static_cast<uint32_t>(packet.size()), 0, 0));
  EXPECT_NE(reader.Lines()[0].find("hops=[1,2,3] text=\"" + delay.text + "\""), std::string::npos);

  // The sum leaves room for every other item and for the 6 bytes around the text, so 1354
  // characters bring the packet to exactly 1400. That is the first refused size; one character
  // less gives 1399 and is sent.
  delay.text = std::string(1400 - 3 - 6 - 6 - 7 - 7 - 11 - 6, 'y');  // the packet would be 1,400 bytes
  writer.WriteDelayMsg(delay, kCh, kSess);
  EXPECT_EQ(sink.sent.size(), 1u);
  EXPECT_TRUE(log.HasPrefix("WriteDelayMsg failed, too big, dwLen = 1400"));
  delay.text.pop_back();
  writer.WriteDelayMsg(delay, kCh, kSess);
  ASSERT_EQ(sink.sent.size(), 2u);
  EXPECT_EQ(sink.sent[1].bytes.size(), 1399u);
}

// Each row hits a limit exactly or passes null. A refusal must leave the sink empty and write its
// own line, so that the writer at fault can be told from the log.
TEST(QosPacketWriters, OversizedPayloadsAreRefusedWithTheirLines) {
  // At 1400 bytes one buffer serves the rows: 2 * 700 reaches the total limit, and 1397 bytes of
  // feedback reach it with their 3-byte header. The 16 items of 10 bytes are small, but their
  // number doesn't fit in the 4 bits of the first byte.
  const std::vector<uint8_t> big(1400, 0);
  const struct {
    const char* name;
    std::function<void(CAVQosMsgParser&)> write;
    const char* line;
  } cases[] = {
      {"data unit total", [&](CAVQosMsgParser& p) { p.WriteDataUnit(1, 4, 1, 0, big.data(), 2, 700, kCh, kSess); },
       "WriteDataUnit frames too big, frames[2x700] = 1400"},
      {"data unit count", [&](CAVQosMsgParser& p) { p.WriteDataUnit(1, 4, 1, 0, big.data(), 16, 10, kCh, kSess); },
       "WriteDataUnit frames too big, frames = 16"},
      {"v1 media", [&](CAVQosMsgParser& p) { p.WriteDataUnitV1MediaSeg(big.data(), 1400, 2, 0, 0, 0, 0, kCh, kSess); },
       "WriteDataUnitV1MediaSeg frames too big, 1400"},
      {"v1 retransmission", [&](CAVQosMsgParser& p) { p.WriteDataUnitV1NackRes(big.data(), 1400, 2, 0, 0, 0, 0, kCh, kSess); },
       "WriteDataUnitV1NackRes frames too big, 1400"},
      {"v1 fec", [&](CAVQosMsgParser& p) {
         // The 7 header bytes come on top of the 1400 bytes of payload, so the buffer covers
         // everything the arguments describe.
         std::vector<uint8_t> buffer(1407);
         p.WriteDataUnitV1FecPacket(buffer.data(), 1400, 2, 0, 1, 0, kCh, kSess);
       },
       "WriteDataUnitV1FecPacket frames too big, 1400"},
      {"feedback", [&](CAVQosMsgParser& p) { p.WriteTransportFeedback(big.data(), 1397, kCh, kSess); },
       "WriteTransportFeedback failed, dwLen = 1397."},
      {"rtt null", [](CAVQosMsgParser& p) { p.WriteRttMsg(nullptr, kCh, kSess); }, "WriteRttMsg failed,pbInRttMessage ="},
      {"keyframe null", [](CAVQosMsgParser& p) { p.WriteKeyframeRequest(nullptr, kCh, kSess); },
       "WriteKeyframeRequest failed,pbInRttMessage ="},
      {"cfg null", [](CAVQosMsgParser& p) { p.WriteCfgMsg(nullptr, kCh, kSess); }, "WriteCfgMsg failed,pbInRttMessage ="},
  };
  for (const auto& c : cases) {
    qostest::QosLogLines log;
    qostest::RecordingSink sink;
    CAVQosMsgParser writer;
    writer.m_pMsgCallback = &sink;
    c.write(writer);
    EXPECT_TRUE(sink.sent.empty()) << c.name;
    // The first log line is shown only if there is one; indexing an empty log while reporting the
    // failure would hide the real cause.
    EXPECT_TRUE(log.HasPrefix(c.line)) << c.name << ": " << (log.size() ? log.lines()[0] : "");
  }
}

// With a paced sink the four V1 writers deliver through the paced path. The wire bytes follow the
// same layouts as on the direct path, and kind tells the packets apart: 2 media, 5 retransmission,
// 4 probe, 3 FEC.
TEST(QosPacketWriters, PacedV1PacketsGoIntoPooledBuffersBehindTheHeadroom) {
  qostest::RecordingSink sink;
  sink.paced = true;
  // One byte is kept free in front of each packet for the sink. The compared bytes start after it,
  // so a writer that ignored the headroom would show up as a shifted packet.
  sink.headroom = 1;
  CAVQosMsgParser writer;
  writer.m_pMsgCallback = &sink;
  writer.WriteDataUnitV1MediaSeg(Bytes("cafe").data(), 2, 2, 1, 2, 3, 0x0102, kCh, kSess);
  writer.WriteDataUnitV1NackRes(Bytes("cafe").data(), 2, 2, 1, 2, 3, 0x0102, kCh, kSess);
  writer.WriteDataUnitV1ProbeMedia(Bytes("cafe").data(), 2, 2, 1, 2, 3, 0x0102, kCh, kSess);
  std::vector<uint8_t> fec = Bytes("00000000000000beef");
  writer.WriteDataUnitV1FecPacket(fec.data(), 2, 2, 0x0304, 0x0a0b0c, 1, kCh, kSess);
  ASSERT_EQ(sink.sent.size(), 4u);
  const struct {
    const char* bytes;
    uint32_t kind;
  } expected[] = {{"05350201cafe", 2}, {"25350201cafe", 5}, {"35350201cafe", 4}, {"150403010c0b0abeef", 3}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(sink.sent[i].via, "paced");
    EXPECT_EQ(HexOf(sink.sent[i].bytes), expected[i].bytes);
    EXPECT_EQ(sink.sent[i].kind, expected[i].kind);
    // The payload length leaves out the header, so it is 2 for the 6-byte media packets and for
    // the 9-byte FEC packet alike.
    EXPECT_EQ(sink.sent[i].payloadLength, 2u);
  }
  EXPECT_EQ(sink.sent[0].sequence, 0x0102);

  qostest::QosLogLines log;
  // With no buffer to be had, a writer must drop its packet and log it, not fall back to the
  // direct path: the sink stays at 4 packets.
  sink.poolEmpty = true;
  writer.WriteDataUnitV1MediaSeg(Bytes("cafe").data(), 2, 2, 1, 2, 3, 0x0102, kCh, kSess);
  writer.WriteDataUnitV1FecPacket(fec.data(), 2, 2, 0x0304, 0x0a0b0c, 1, kCh, kSess);
  EXPECT_EQ(sink.sent.size(), 4u);
  EXPECT_TRUE(log.HasPrefix("WriteDataUnitV1MediaSeg get buffer fail"));
  EXPECT_TRUE(log.HasPrefix("WriteDataUnitV1FecPacketWithHeader get buffer fail"));
}

// Filling and sending are separate steps. The packet is built with sequence 0, and the sequence it
// is to carry is written only when it is sent.
TEST(QosPacketWriters, APreparedV1PacketIsSentWithItsSequenceSetAfterTheHeadroom) {
  qostest::RecordingSink sink;
  sink.headroom = 1;
  CAVQosMsgParser writer;
  writer.m_pMsgCallback = &sink;
  // The first byte is a marker in the headroom; the packet proper starts at index 1.
  uint8_t packet[16] = {0xEE};
  // The result is 4 header bytes plus 2 of payload. The headroom is not counted, so the buffer
  // must be larger than the result by that much.
  EXPECT_EQ(writer.FillDataUnitV1MediaSeg(Bytes("cafe").data(), 2, 0, 1, 2, 3, 0, packet), 6u);
  EXPECT_TRUE(sink.sent.empty());
  EXPECT_EQ(packet[0], 0xEE);  // the headroom is the sink's
  // The length is the value Fill returned, while the pointer is the start of the whole buffer,
  // headroom included. 0x0506 lands in the third and fourth packet bytes, low byte first, as 0605.
  writer.SendDataUnitV1WithSeq(2, packet, 6, 0x0506, kCh, kSess);
  ASSERT_EQ(sink.sent.size(), 1u);
  EXPECT_EQ(HexOf(sink.sent[0].bytes), "05350605cafe");
  EXPECT_EQ(sink.sent[0].mediaType, 2);
}

TEST(QosPacketWriters, WithoutASinkNothingIsBuilt) {
  // Valid writes (each gives one packet once a sink is set) stay silent without one:
  // no packet reaches a sink set afterwards and nothing is logged as an error.
  const std::vector<std::function<void(CAVQosMsgParser&)>> writes = {
      [](CAVQosMsgParser& w) {
        const QosRttMsg rtt{2, 1};
        w.WriteRttMsg(&rtt, kCh, kSess);
      },
      [](CAVQosMsgParser& w) { w.WriteDataUnitV1MediaSeg(Bytes("cafe").data(), 2, 2, 1, 2, 3, 1, kCh, kSess); },
      [](CAVQosMsgParser& w) { w.WriteDataUnit(1, 4, 1, 0, Bytes("01").data(), 1, 1, kCh, kSess); },
  };
  for (size_t i = 0; i < writes.size(); ++i) {
    qostest::QosLogLines log;
    qostest::RecordingSink sink;
    // A new writer for each case, so that its sink pointer is unset for the first call.
    CAVQosMsgParser writer;
    writes[i](writer);
    EXPECT_EQ(log.size(), 0u) << i;
    writer.m_pMsgCallback = &sink;
    EXPECT_TRUE(sink.sent.empty()) << i;
    // The same call is repeated as a control: it now gives exactly one packet, so neither bad
    // arguments nor a packet held back from the first call explains the result.
    writes[i](writer);
    EXPECT_EQ(sink.sent.size(), 1u) << i;
  }
}
