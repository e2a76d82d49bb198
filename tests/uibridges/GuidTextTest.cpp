// GUID text against python3's uuid module, and the texts that must not parse.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "ui/bridges/conversions/GuidText.h"

namespace {

// Prints GUIDs with GuidToNSString, checks the text and reads it back with NSStringToGuid. For the
// reference, Hex turns each GUID's memory into a line of input, a small Python script turns that
// line into the expected text, and the results are compared in the same order. Parse targets start
// as Sentinel(), so a written result can be told from an untouched one. The later tests pin down
// which spellings parse and that printing appends.
GUID RandomGuid(std::mt19937& random) {
  GUID guid;
  auto* bytes = reinterpret_cast<uint8_t*>(&guid);
  for (size_t i = 0; i < sizeof guid; ++i) bytes[i] = uint8_t(random());
  return guid;
}

// Dumps the bytes in memory order, not field order: on a little-endian machine a first field of
// 0xa gives "0a000000", the layout that bytes_le expects in the script.
std::string Hex(const GUID& guid) {
  std::string out;
  const auto* bytes = reinterpret_cast<const uint8_t*>(&guid);
  char pair[3];
  for (size_t i = 0; i < sizeof guid; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
    out += pair;
  }
  return out;
}

GUID Sentinel() {
  GUID guid;
  std::memset(&guid, 0xA5, sizeof guid);
  return guid;
}

// The fields tuple holds five numbers and a 48-bit node; the node is split big-endian into six
// bytes, so a line has 5 + 6 = 11 fields.
const char kPrinter[] = R"(import sys, uuid
for line in sys.stdin:
    u = uuid.UUID(bytes_le=bytes.fromhex(line.strip()))
    f = u.fields
    node = f[5].to_bytes(6, 'big')
    print('%08x,%04x,%04x,%02x,%02x,' % f[:5] + ','.join('%02x' % b for b in node))
)";

}  // namespace

TEST(GuidText, PrintsAsPythonUuidAndParsesBack) {
  static_assert(sizeof(GUID) == 16);
  // The fixed seed makes mt19937 yield the same thousand GUIDs on each run, so a failure can be
  // repeated.
  std::mt19937 random(129);
  std::vector<GUID> guids;
  std::string input;
  for (int i = 0; i < 1000; ++i) {
    guids.push_back(RandomGuid(random));
    input += Hex(guids.back()) + "\n";
  }
  guids.push_back(GUID{0xa, 0, 0, {}});  // first field 0000000a
  input += Hex(guids.back()) + "\n";

  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "printer.py", kPrinter);
  testsupport::WriteFile(dir / "guids", input);
  std::istringstream expected(testsupport::ShellOutput("python3 " + dir / "printer.py" + " < " + dir / "guids"));
  for (const GUID& guid : guids) {
    std::string line;
    ASSERT_TRUE(std::getline(expected, line));
    // A fresh string per GUID, because printing appends and an earlier text would spoil the
    // comparison.
    auto text = NSMutableString::make();
    ASSERT_TRUE(GuidToNSString(guid, text.get()));
    ASSERT_EQ(text->utf8(), line);
    GUID parsed = Sentinel();
    ASSERT_TRUE(NSStringToGuid(text.get(), parsed));
    ASSERT_EQ(parsed, guid) << line;
  }
  EXPECT_EQ(guids.size(), 1001u);
}

TEST(GuidText, AcceptsOnlyElevenWellFormedFields) {
  const GUID expected{0x0123abcd, 0x4567, 0x89ef, {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef}};
  struct Case {
    const char* text;
    bool parses;
  } cases[] = {
      {"0123abcd,4567,89ef,01,23,45,67,89,ab,cd,ef", true},
      {"0123ABCD,4567,89EF,01,23,45,67,89,AB,CD,EF", true},              // upper case
      {"0123abcd,4567,89ef,01,23,45,67,89,ab,cd,ef,zz,more", true},      // twelve and more: the rest ignored
      {"  0x123abcd,0X4567,89ef,1,23,45,67,89,ab,cd,ef", true},          // blanks, 0x, short fields
      {"0123abcd,4567,89ef,01,23,45,67,89,ab,cd", false},                // ten fields
      {"0123abcd,4567,,01,23,45,67,89,ab,cd,ef", false},                 // an empty field
      {"xyz", false},
      {"", false},
      {"10123abcd,4567,89ef,01,23,45,67,89,ab,cd,ef", false},            // nine digits first
      {"0123abcd,14567,89ef,01,23,45,67,89,ab,cd,ef", false},            // five in a u16
      {"0123abcd,4567,89ef,101,23,45,67,89,ab,cd,ef", false},            // three in a byte
      {"0123abcd,4567,89ef,01,23,45,67,89,ab,cd,eg", false},             // a letter past f
      {"0123abcd,4567,89ef,01,23,45,67,89,ab,cd,ef ", false},            // a trailing blank
      {"-123abcd,4567,89ef,01,23,45,67,89,ab,cd,ef", false},             // a sign
      {"0x,4567,89ef,01,23,45,67,89,ab,cd,ef", false},                   // "0x" and no digit
      {"0123abcd,4567,89ef,01,23,45,67,89,ab,cd,\xEF\xBC\xA6", false},   // a full-width F
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Set afresh for each case. With "eg" at the end, ten good fields come before the bad one, and
    // still no byte of the target may change.
    GUID guid = Sentinel();
    EXPECT_EQ(NSStringToGuid(NSString::from(c.text).get(), guid), c.parses);
    if (c.parses)
      EXPECT_EQ(guid, expected);
    else
      EXPECT_EQ(guid, Sentinel());  // nothing written
  }
  GUID guid = Sentinel();
  EXPECT_FALSE(NSStringToGuid(nullptr, guid));
  EXPECT_EQ(guid, Sentinel());
}

TEST(GuidText, TheRootTextParsesToZeroAndASecondTextAppends) {
  const char kRoot[] = "00000000,0000,0000,00,00,00,00,00,00,00,00";
  auto text = NSMutableString::make();
  ASSERT_TRUE(GuidToNSString(GUID{}, text.get()));
  EXPECT_EQ(text->utf8(), kRoot);
  // A zeroed target would pass the check below even if nothing were written.
  GUID parsed = Sentinel();
  ASSERT_TRUE(NSStringToGuid(text.get(), parsed));
  EXPECT_EQ(parsed, GUID{});

  const GUID ten{0xa, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  // The string still holds the root text; the new text follows it directly, with no separator.
  ASSERT_TRUE(GuidToNSString(ten, text.get()));
  EXPECT_EQ(text->utf8(), std::string(kRoot) + "0000000a,0001,0002,03,04,05,06,07,08,09,0a");
  // A null destination still reports success.
  EXPECT_TRUE(GuidToNSString(ten, nullptr));
}
