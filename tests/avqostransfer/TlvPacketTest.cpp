/*
 * Pins down the bytes CTlvPacket writes and what its typed getters read back. An item is one tag
 * byte, a four-byte length with the high byte first, then the value, so the expected hex strings
 * can be worked out by hand. The first tests fill packets through the Add and Set calls, the later
 * ones through Parse, whose items point into the caller's buffer.
 */
#include "Sonvix/avqostransfer/CTlvPacket.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/avqostransfer/QosTestHelpers.h"

using avqos_transfer::CTlvPacket;
using qostest::Bytes;

namespace {

// The failed check does not stop the test, since a gtest ASSERT cannot be used in a function that
// returns a value.
std::string Serialized(CTlvPacket& packet) {
  EXPECT_TRUE(packet.Serialize());
  return qostool::Hex(packet.GetData(), packet.GetLength());
}

}  // namespace

TEST(TlvPacket, SerializesItemsInAscendingTagOrder) {
  CTlvPacket empty;
  EXPECT_EQ(Serialized(empty), "");
  EXPECT_EQ(empty.GetLength(), 0u);

  CTlvPacket one;
  one.AddUInt16(17, 0x1234);
  // Tag 17 is 11, the length 00000002, and the value 1234 has its high byte first.
  EXPECT_EQ(Serialized(one), "11000000021234");

  CTlvPacket ordered;
  ordered.AddString(20, "");
  ordered.AddUInt8(16, 9);
  // An empty string still has length 1, because its terminating zero is written and counted.
  EXPECT_EQ(Serialized(ordered), "1000000001091400000001" "00");

  CTlvPacket replaced;
  replaced.AddUInt8(16, 1);
  replaced.AddBytes(16, Bytes("aabbcc").data(), 3, false);
  // 5 header bytes and 3 of value; had the tag been appended instead of replaced, this would be
  // 14.
  EXPECT_EQ(replaced.GetLength(), 8u);
  EXPECT_EQ(Serialized(replaced), "1000000003aabbcc");
  replaced.AddUInt8(16, 2);  // shorter again: the buffer is reused
  EXPECT_EQ(Serialized(replaced), "100000000102");

  CTlvPacket nothing;
  nothing.AddBytes(19, nullptr, 5, false);  // a copied array without bytes is empty
  EXPECT_EQ(Serialized(nothing), "1300000000");
}

TEST(TlvPacket, TypedValuesReadBackAsWritten) {
  CTlvPacket packet;
  packet.AddUInt8(16, 0xAB);
  packet.AddUInt16(17, 0xBEEF);
  packet.AddString(20, "hello");
  uint8_t u8 = 0;
  uint16_t u16 = 0;
  std::string text;
  EXPECT_TRUE(packet.GetUInt8(16, &u8));
  EXPECT_TRUE(packet.GetUInt16(17, &u16));
  EXPECT_TRUE(packet.GetString(20, &text));
  EXPECT_EQ(u8, 0xAB);
  EXPECT_EQ(u16, 0xBEEF);
  EXPECT_EQ(text, "hello");
  u16 = 7;
  EXPECT_FALSE(packet.GetUInt16(18, &u16));  // absent: untouched
  EXPECT_EQ(u16, 7);
  EXPECT_FALSE(packet.GetUInt16(16, &u16));  // one byte cannot be read as two
}

TEST(TlvPacket, SetBytesOnlyReplacesAnItemOfTheSameKind) {
  CTlvPacket packet;
  const auto value = Bytes("0102");
  // With no item under tag 19 there is nothing to replace, and none is created.
  EXPECT_FALSE(packet.SetBytes(19, value.data(), 2, false));
  packet.AddBytes(19, value.data(), 2, true);
  // The flag differs from the stored item's, so the item keeps its two bytes: 5 + 2 = 7.
  EXPECT_FALSE(packet.SetBytes(19, value.data(), 1, false));
  EXPECT_EQ(packet.GetLength(), 7u);
  EXPECT_TRUE(packet.SetBytes(19, value.data(), 1, true));
  EXPECT_EQ(packet.GetLength(), 6u);
}

TEST(TlvPacket, ParsedItemsReferToTheSourceBytes) {
  const auto source = Bytes("100000000107");
  CTlvPacket packet;
  ASSERT_TRUE(packet.Parse(source.data(), static_cast<uint32_t>(source.size())));
  uint8_t value = 0;
  EXPECT_TRUE(packet.GetUInt8(16, &value));
  EXPECT_EQ(value, 7);
  const uint8_t* bytes = nullptr;
  uint32_t length = 0;
  ASSERT_TRUE(packet.GetBytes(16, &bytes, &length));
  // The value follows 1 tag and 4 length bytes and is not copied, so the source must outlive the
  // packet's use.
  EXPECT_EQ(bytes, source.data() + 5);
  EXPECT_EQ(length, 1u);

  const auto twice = Bytes("100000000101 100000000102");  // a repeated tag: the last value holds
  CTlvPacket repeated;
  ASSERT_TRUE(repeated.Parse(twice.data(), static_cast<uint32_t>(twice.size())));
  EXPECT_TRUE(repeated.GetUInt8(16, &value));
  EXPECT_EQ(value, 2);
  EXPECT_EQ(repeated.GetLength(), 6u);

  std::string text;
  const auto unterminated = Bytes("14000000026162 1500000000");
  CTlvPacket texts;
  ASSERT_TRUE(texts.Parse(unterminated.data(), static_cast<uint32_t>(unterminated.size())));
  EXPECT_TRUE(texts.GetString(20, &text));
  EXPECT_EQ(text, "ab");
  EXPECT_FALSE(texts.GetUInt8(21, &value));  // an empty item has no first byte
}

TEST(TlvPacket, RefusesABufferWhoseItemsRunPastItsEnd) {
  const struct {
    const char* name;
    const char* hex;
  } cases[] = {
      {"length 0xFFFFFFFF", "10ffffffff00"},
      {"one byte short", "1000000002 07"},
      {"a header cut short", "100000000107 1100"},
      {"position + 5 + L wraps 32 bits back to the start", "10000000020102 11fffffff4"},
  };
  // Refusal is all or nothing: the last two cases begin with a whole item 16, yet it cannot be
  // read afterwards. In the last one the second item starts at 7, and 7 + 5 + 0xFFFFFFF4 is 0 in
  // 32 bits.
  for (const auto& c : cases) {
    const auto bytes = Bytes(c.hex);
    CTlvPacket packet;
    EXPECT_FALSE(packet.Parse(bytes.data(), static_cast<uint32_t>(bytes.size()))) << c.name;
    uint8_t value = 0;
    EXPECT_FALSE(packet.GetUInt8(16, &value)) << c.name;
    EXPECT_EQ(packet.GetLength(), 0u) << c.name;
  }
  CTlvPacket packet;
  EXPECT_FALSE(packet.Parse(nullptr, 0));
  const uint8_t none = 0;
  EXPECT_TRUE(packet.Parse(&none, 0));
}
