// The MD5 variant: RFC 1321 with the standard chaining values, and the program's own.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "tests/support/TempDir.h"
#include "windows/client/base/MD5Variant.h"

namespace {

const uint32_t kRfcInitial[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};

// A slice of 0 feeds the data in one Update call; any other value sets the largest piece. 1000
// bytes in slices of 65 make 15 full calls and a last one of 25. Empty data skips the loop, so
// Final directly follows the initialisation.
std::string DigestHex(const std::string& data, const uint32_t* initial, size_t slice = 0) {
  MD5VariantContext context;
  MD5VariantInitWith(&context, initial);
  if (slice == 0) slice = data.size() + 1;
  for (size_t at = 0; at < data.size(); at += slice) {
    MD5VariantUpdate(&context, data.data() + at, std::min(slice, data.size() - at));
  }
  uint8_t digest[16];
  MD5VariantFinal(&context, digest);
  // 32 digits and a terminator take 33 characters. Each snprintf writes two digits and a
  // terminator, which the next round overwrites.
  char hex[33];
  for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
  return hex;
}

const struct {
  const char* text;
  const char* md5;
} kRfcSuite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(MD5Variant, StandardChainingValuesGiveTheRfcSuite) {
  for (const auto& c : kRfcSuite) EXPECT_EQ(DigestHex(c.text, kRfcInitial), c.md5) << c.text;
}

TEST(MD5Variant, StandardChainingValuesAgreeWithMd5sumOnRandomFiles) {
  std::mt19937 rng(1321);
  testsupport::TempDir dir;
  // MD5 works in 64-byte blocks and ends with one marker byte and an 8-byte length. 55 bytes are
  // the most that fit with them in one block (55 + 1 + 8 = 64), and 56 need a second; 119 and 120
  // are the same edge one block later.
  for (size_t length : {55u, 56u, 64u, 119u, 120u, 4096u + 17u, 100000u}) {
    std::string data(length, '\0');
    for (char& c : data) c = char(rng());
    testsupport::WriteFile(dir / "f", data);
    const std::string out = testsupport::ShellOutput("md5sum " + (dir / "f"));
    // md5sum prints the 32 digits first and the file name after them, so only the digits are
    // compared.
    EXPECT_EQ(DigestHex(data, kRfcInitial), out.substr(0, 32)) << length;
  }
}

TEST(MD5Variant, TheProgramsChainingValuesChangeEveryDigest) {
  for (const auto& c : kRfcSuite) {
    EXPECT_NE(DigestHex(c.text, kMD5VariantInitial), c.md5) << c.text;
    uint8_t digest[16];
    const std::string text = c.text;
    // The one-call digest has to match the one built step by step from the same chaining values.
    MD5VariantDigest(text.data(), text.size(), digest);
    char hex[33];
    for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    EXPECT_EQ(hex, DigestHex(c.text, kMD5VariantInitial));
  }
}

TEST(MD5Variant, DataFedInSlicesGivesTheWholeDigest) {
  std::mt19937 rng(64);
  std::string data(1000, '\0');
  for (char& c : data) c = char(rng());
  const std::string whole = DigestHex(data, kMD5VariantInitial);
  // Slices of 63 and 65 drift across the block edge on every call, 64 always meets it, and 1 fills
  // the buffer byte by byte.
  for (size_t slice : {1u, 63u, 64u, 65u}) EXPECT_EQ(DigestHex(data, kMD5VariantInitial, slice), whole) << slice;
}

TEST(MD5Variant, FinalClearsTheContext) {
  MD5VariantContext context;
  MD5VariantInit(&context);
  // 11 is the length of the text without its terminator.
  MD5VariantUpdate(&context, "secret seed", 11);
  uint8_t digest[16];
  MD5VariantFinal(&context, digest);
  const MD5VariantContext zero = {};
  // The comparison covers the whole context, so neither chaining values nor buffered input may
  // remain after Final.
  EXPECT_EQ(std::memcmp(&context, &zero, sizeof(context)), 0);
}

}  // namespace
