/*
 * Checks the base64 codec with tables of input, output capacity and expected result, then with a
 * round trip over binary data. The encoder needs just the padded length that GetEncodeLength
 * gives, with no room for a terminator, while the decoder wants three bytes of room per whole
 * group of four characters, whatever the padding. Both answer -1 when the output is too short.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/CBase64.h"

namespace {

const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

TEST(CBase64, EncodeLength) {
  // Each started group of three bytes costs four characters. 1610612733 bytes are 536870911
  // groups, so 2147483644 characters, the largest multiple of four an int holds; 2147483647 bytes
  // would need more and give -1.
  const int cases[][2] = {{0, 0}, {-3, 0}, {1, 4}, {2, 4}, {3, 4}, {4, 8}, {1610612733, 2147483644}, {2147483647, -1}};
  for (const auto& c : cases) EXPECT_EQ(CBase64::GetEncodeLength(c[0]), c[1]) << c[0];
}

TEST(CBase64, EncodesIntoAnOutputOfExactlyTheEncodedLength) {
  const struct {
    std::string in;
    int outSize;
    int result;
    std::string text;
  } cases[] = {
      {"abc", 5, 4, "YWJj"},
      {"abc", 4, 4, "YWJj"},  // exact size is enough
      {"abc", 3, -1, ""},
      {"ab", 4, 4, "YWI="},
      {"a", 4, 4, "YQ=="},
      {"abcd", 8, 8, "YWJjZA=="},
      {"abcd", 7, -1, ""},
      {std::string("\x00\xff\xfe", 3), 4, 4, "AP/+"},
      {"", 4, 0, ""},
  };
  for (const auto& c : cases) {
    std::string out(static_cast<size_t>(c.outSize), '#');
    const int n = CBase64().Encode(Bytes(c.in), static_cast<int>(c.in.size()), out.data(), c.outSize);
    EXPECT_EQ(n, c.result) << c.in << " into " << c.outSize;
    if (n > 0) {
      EXPECT_EQ(out.substr(0, static_cast<size_t>(n)), c.text);
    } else {
      EXPECT_EQ(out, std::string(static_cast<size_t>(c.outSize), '#'));  // nothing written
    }
  }
}

TEST(CBase64, DecodesWithinItsOutput) {
  // Room is judged before padding is taken off: "YWI=" yields two bytes yet is refused with room
  // for two. "YWJjZA" counts as one whole group, so room for four is enough.
  const struct {
    std::string text;
    int outSize;
    int result;
    std::string bytes;
  } cases[] = {
      {"YWI=", 3, 2, "ab"},
      {"YWI=", 2, -1, ""},
      {"YWJj", 3, 3, "abc"},
      {"YQ==", 3, 1, "a"},
      {"YWJjZA==", 6, 4, "abcd"},
      {"YWJjZA", 4, 3, "abc"},  // the short tail is ignored
      {"AP/+", 3, 3, std::string("\x00\xff\xfe", 3)},
      {"====", 3, 0, ""},       // never a negative count
      {"", 3, 0, ""},
  };
  for (const auto& c : cases) {
    std::string out(static_cast<size_t>(c.outSize) + 4, '#');  // guard bytes after outSize
    const int n = CBase64::Decode(c.text.data(), static_cast<int>(c.text.size()),
                                  reinterpret_cast<unsigned char*>(out.data()), c.outSize);
    EXPECT_EQ(n, c.result) << c.text;
    if (n > 0) {
      EXPECT_EQ(out.substr(0, static_cast<size_t>(n)), c.bytes) << c.text;
    }
    EXPECT_EQ(out.substr(static_cast<size_t>(c.outSize)), "####") << c.text;
  }
}

TEST(CBase64, RoundTripsEveryLengthAndByte) {
  std::string data;
  // 7 shares no factor with 256, so the first 256 entries take each byte value once.
  for (int i = 0; i < 300; ++i) data += static_cast<char>(i * 7);
  // 37 leaves remainder 1 when divided by three, so the lengths 1, 38, 75 and on cycle through
  // two, one and no padding characters.
  for (size_t len = 1; len <= data.size(); len += 37) {
    std::string text(static_cast<size_t>(CBase64::GetEncodeLength(static_cast<int>(len))), '\0');
    const int n = CBase64::Encode(Bytes(data), static_cast<int>(len), text.data(), static_cast<int>(text.size()));
    ASSERT_EQ(n, static_cast<int>(text.size()));
    std::string back(text.size(), '\0');
    const int m = CBase64::Decode(text.data(), n, reinterpret_cast<unsigned char*>(back.data()), static_cast<int>(back.size()));
    ASSERT_EQ(m, static_cast<int>(len));
    EXPECT_EQ(back.substr(0, len), data.substr(0, len));
  }
}

}  // namespace
