// SHA-256 of the configuration body: the published examples and sha256sum on files of
// the lengths where the padding changes, fed whole and in slices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

#include "tests/support/TempDir.h"
#include "windows/client/base/Sha256.h"

namespace {

std::string Sha256Hex(const std::string& data, size_t slice = 0) {
  WBASELIB::Sha256Context context;
  WBASELIB::Sha256Init(&context);
  if (slice == 0) slice = data.size() + 1;
  for (size_t at = 0; at < data.size(); at += slice) {
    WBASELIB::Sha256Update(&context, data.data() + at, std::min(slice, data.size() - at));
  }
  uint8_t digest[WBASELIB::kSha256Bytes];
  WBASELIB::Sha256Final(&context, digest);
  char hex[65];
  for (size_t i = 0; i < sizeof(digest); ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
  return hex;
}

TEST(Sha256, ThePublishedExamples) {
  const struct {
    std::string text;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) EXPECT_EQ(Sha256Hex(c.text), c.digest) << c.text.size();
}

TEST(Sha256, AgreesWithSha256sumWholeAndInSlices) {
  std::mt19937 rng(256);
  testsupport::TempDir dir;
  for (size_t length : {1u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 4096u + 17u, 70000u}) {
    std::string data(length, '\0');
    for (char& c : data) c = char(rng());
    testsupport::WriteFile(dir / "f", data);
    const std::string expected = testsupport::ShellOutput("sha256sum " + (dir / "f")).substr(0, 64);
    EXPECT_EQ(Sha256Hex(data), expected) << length;
    for (size_t slice : {1u, 63u, 64u, 65u}) EXPECT_EQ(Sha256Hex(data, slice), expected) << length << "/" << slice;
  }
}

}  // namespace
