// The reader's rules: what it accepts, what it drops, and that it never reads outside
// the packet.
#include <gtest/gtest.h>

#include <string>

#include "Sonvix/avqostransfer/CAVQosMsgParser.h"
#include "tests/avqostransfer/QosTestHelpers.h"

using qostest::Bytes;

// Each row fixes three things separately: the result, the dispatched message and the log line.
// They don't follow from each other: an empty data unit is accepted without a dispatch, and many
// bad packets are refused without a log line.
TEST(QosPacketParse, EdgeCasesOfTheFormat) {
  const struct {
    const char* name;
    // Spaces only group the fields. In the shared items row 0x21 means type 1 with 2 items; after
    // the 4-byte header 5 bytes remain, 5 / 2 gives 2 bytes per item, and the last byte is left
    // over.
    std::string hex;
    bool result;
    const char* dispatched;  // "" when nothing reaches the processor
    const char* logPrefix;   // "" when nothing is logged
  } cases[] = {
      {"data unit, count 0", "0100000000", true, "", ""},
      {"data unit, 4 bytes", "11000000", false, "", "Parse type[1] data len[4] err"},
      {"data unit, items share the rest", "2130050001020304 05", true,
       "DataUnit k=1 r=4 seq=5 count=2 len=2 items=0102,0304", ""},
      {"reserved type 4", "04", true, "", ""},
      {"type 6", "06", false, "", ""},
      {"type 0", "00", false, "", ""},
      {"state, 13 bytes", "02000000000000000000000000", false, "", "Parse err type[2] data len[13]"},
      {"state flag 0x20 in 14 bytes", "2200000000000000000000000000", false, "", "Parse err type[2] data len[14] need[22]"},
      {"state flag 0x10 in 17 bytes", "1200000000000000000000000000000000", false, "",
       "Parse err type[2] data len[17] need[18]"},
      {"control, 2 bytes", "1302", false, "", "Parse err type[3] data len[2]"},
      {"control length field one larger", "13080080026801", false, "", ""},
      {"control sub-type 0", "030300", false, "", ""},
      {"control sub-type 5", "530300", false, "", ""},
      {"window 59 x 100", "1307003b006400", false, "", ""},
      {"window 0 x 0", "13070000000000", true, "VideoWndWidth width=0 height=0", ""},
      {"window 7680 x 60", "130700001e3c00", true, "VideoWndWidth width=7680 height=60", ""},
      {"window 7681 x 60", "130700011e3c00", false, "", ""},
      {"nack count 3 in 15 bytes", "230f0003 0100010002000200030003", false, "", ""},
      {"nack count 3 in 16 bytes", "23100003 01000100 02000200 03000300", true,
       "NACK count=3 entries=1:0x0001,2:0x0002,3:0x0003", ""},
      {"rtt kind 4", "33080004e8030000", false, "", ""},
      {"rtt kind 3", "33080003e8030000", true, "RTT kind=3 ts=1000", ""},
      {"rtt of 9 bytes", "33090002e803000000", false, "", ""},
      {"cfg of 10 bytes", "430a00010203040506 07", false, "", ""},
      {"feedback of 3 bytes", "630300", false, "", ""},
      {"keyframe of 9 bytes", "73090000000000 0000", false, "", ""},
      {"ack kind 3", "c308000305000000", false, "", ""},
      {"ack of 7 bytes", "c3070001050000", false, "", ""},
      {"receive info of 32 bytes", "e32000" + std::string(58, '0'), false, "",
       "dwlen:32, needlen:33"},
      {"encoder info of 70 bytes",
       "a34600" + std::string(134, '0'),
       false, "", ""},
      {"nack v1 count 1000 in 11 bytes", "d30b00e803 640001000000", false, "",
       "ParseControlMsg NackReqV1 count[1000] needs more than len[11]"},
      {"nack v1 count 2 in 11 bytes", "d30b000200 640001000000", false, "",
       "ParseControlMsg NackReqV1 count[2] needs more than len[11]"},
      {"nack v1 count 0", "d30b000000 640001000000", true, "NackReqV1 count=0 seqs=", ""},
      {"delay with an item past its body", "930900 10000000ff 00", false, "",
       "ParseControlMsg delay items run past the packet"},
      {"delay with no items", "930300", true, "Delay hop=0 ts=0 bufferDelay=0 last=0 hops=[] text=\"\"", ""},
      {"delay, odd hop bytes and an unterminated text", "931200 1300000003 0a0b0c 1400000002 6162", true,
       "Delay hop=0 ts=0 bufferDelay=0 last=0 hops=[2826] text=\"ab\"", ""},
      {"v1 sub-type 4 (0x45)", "4500000000", false, "", ""},
      {"v1 of 1 byte", "05", false, "", "Parse err type[5] data len[1]"},
      {"v1 media of 3 bytes", "050001", false, "", "Parse err type[5] header len[4] data len[3]"},
      {"v1 media, empty payload", "05000100", true, "V1MediaSeg seq=1 key=0 spatial=0 temporal=0 len=0 payload=", ""},
      {"v1 fec of 7 bytes", "15010203040506", true, "V1Fec first=513 mask=0x060504 index=3 len=0 payload=", ""},
      {"v1 fec of 6 bytes", "1501020304 05", false, "", "Parse err type[5] header len[7] data len[6]"},
      {"v1 header 0x85 with extension 6", "85000100 0600 aabbccdd eeff", true,
       "V1MediaSeg seq=1 key=0 spatial=0 temporal=0 len=2 payload=eeff", ""},
      {"v1 extension length 60,000", "85000100 60ea aabbccdd eeff", false, "",
       "Parse err type[5] header len[60004] data len[12]"},
      {"v1 extension length 0xFFFF", "85000100 ffff aabb", false, "", "Parse err type[5] header len[65539] data len[8]"},
      {"v1 extension without its length", "850001 00", false, "", "Parse err type[5] header len[6] data len[4]"},
      {"v1 fec with extension", "95 0100 02 030000 0300 77 88", true,
       "V1Fec first=1 mask=0x000003 index=2 len=1 payload=88", ""},
  };
  // Lengths in the table are chosen one byte apart where a limit lies. Three NACK entries need 4 +
  // 3 * 4 = 16 bytes, so 15 are refused. A V1 extension of 6 gives a header of 4 + 6 = 10, because
  // the 6 includes its own two length bytes, and leaves 2 of 12 bytes as payload.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qostest::QosLogLines log;
    qostool::QosPacketPrinter reader;
    const auto packet = Bytes(c.hex);
    // The ids 3 and 4 are not in the packet; the reader passes them through and the printer puts
    // them at the end of the line.
    EXPECT_EQ(reader.Parse(packet.data(), static_cast<uint32_t>(packet.size()), 3, 4), c.result);
    if (*c.dispatched) {
      // This has to be an ASSERT, because the next line indexes the first entry.
      ASSERT_EQ(reader.Lines().size(), 1u);
      EXPECT_EQ(reader.Lines()[0], std::string(c.dispatched) + " [3, 4]");
    } else {
      // The streamed text is evaluated only when the check fails, so Lines()[0] is not touched
      // while the list is empty.
      EXPECT_TRUE(reader.Lines().empty()) << reader.Lines()[0];
    }
    if (*c.logPrefix) {
      // Exactly one line: a bad packet must not be reported twice on its way out.
      EXPECT_EQ(log.size(), 1u);
      EXPECT_TRUE(log.HasPrefix(c.logPrefix)) << (log.size() ? log.lines()[0] : "");
    } else {
      EXPECT_EQ(log.size(), 0u) << log.lines()[0];
    }
  }
}

// Four calls are refused here, the null processor among them, but the log holds three lines in the
// end.
TEST(QosPacketParse, RefusesMissingArgumentsAndAProcessorOfNull) {
  qostest::QosLogLines log;
  avqos_transfer::CAVQosMsgParser parser;
  const uint8_t packet[] = {0x04};
  EXPECT_FALSE(parser.Parse(packet, 1, 0, 0));  // no processor yet
  EXPECT_FALSE(parser.SetMsgProcessor(nullptr));
  qostool::QosPacketPrinter printer;
  EXPECT_TRUE(parser.SetMsgProcessor(&printer));
  EXPECT_FALSE(parser.Parse(nullptr, 1, 0, 0));
  EXPECT_FALSE(parser.Parse(packet, 0, 0, 0));
  // The same byte was refused above for want of a processor. It is reserved type 4, which is
  // accepted without a dispatch, so success here shows that only the arguments were at fault.
  EXPECT_TRUE(parser.Parse(packet, 1, 0, 0));
  EXPECT_EQ(log.size(), 3u);
  EXPECT_TRUE(log.HasPrefix("Parse Args["));
}

// The high half of the first byte selects the base length, 4 or 7, or 0 for an unknown sub-type.
// Bit 0x80 adds the extension length: 7 + 3 = 10. With 0xFFFF the sum 4 + 65535 = 65539 wraps to
// 3, while Parse reports 65539 for the same field and refuses the packet.
TEST(QosPacketParse, TheV1HeaderLengthRule) {
  const struct {
    const char* hex;
    uint16_t length;
  } cases[] = {
      {"05000000", 4}, {"25000000", 4}, {"35000000", 4}, {"15000000000000", 7}, {"45", 0}, {"f5", 0},
      {"85000100 0600", 10}, {"95000000000000 0300", 10}, {"85000100 ffff", 3},  // computed in 16 bits
  };
  for (const auto& c : cases) {
    const auto packet = Bytes(c.hex);
    // The function gets no packet size, so the caller must have checked that the base header, and
    // the two length bytes of an extension, are present.
    EXPECT_EQ(avqos_transfer::CAVQosMsgParser::GetDataUnitV1HeaderLen(packet.data()), c.length) << c.hex;
  }
}
