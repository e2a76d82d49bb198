/*
 * Checks GUIDs in both directions between structure and braced text, and the make-up of newly
 * created ones. One sample with distinct bytes in nearly every position serves the text tests, so
 * a swapped field or byte order would show. The creation test takes the new value apart and
 * compares its fields with the clock, the process id and a running serial.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "base/guid_text.h"

using namespace WBASELIB;

namespace {

// The first two bytes of Data4 form the fourth group, "dead", and the other six the last one.
const GUID kSample = {0x1234abcd, 0x0102, 0xfeed, {0xde, 0xad, 0xbe, 0xef, 0x00, 0x11, 0x22, 0x33}};
const char kSampleText[] = "{1234abcd-0102-feed-dead-beef00112233}";

TEST(GuidText, WritesLowerCaseTextOnlyIntoRoomForIt) {
  char text[64];
  // The text has 32 digits, four hyphens and two braces, 38 characters, so 39 is the smallest room
  // that also holds the zero. Failure answers 0.
  EXPECT_EQ(GuidToString(&kSample, text, 38), 0);
  EXPECT_EQ(GuidToString(&kSample, nullptr, 64), 0);
  EXPECT_EQ(GuidToString(nullptr, text, 64), 0);
  ASSERT_EQ(GuidToString(&kSample, text, 39), 38);
  EXPECT_STREQ(text, kSampleText);

  wchar_t wide[64];
  EXPECT_EQ(GuidToWideString(&kSample, wide, 38), 0);
  // The room is counted in characters, not bytes.
  ASSERT_EQ(GuidToWideString(&kSample, wide, 39), 38);
  EXPECT_EQ(std::wstring(wide), L"{1234abcd-0102-feed-dead-beef00112233}");
}

TEST(GuidText, ReadsBackWhatItWrites) {
  wchar_t wide[64];
  ASSERT_EQ(GuidToWideString(&kSample, wide, 64), 38);
  GUID back{};
  EXPECT_EQ(WideStringToGuid(wide, &back), S_OK);
  EXPECT_EQ(back, kSample);
}

// Reading lowers the text in place, so the argument must be writable; a string literal can't be
// passed.
TEST(GuidText, ReadsUpperCaseAndLowersTheCallersText) {
  std::wstring text = L"{00000000-0000-0000-C000-000000000046}";  // IUnknown
  GUID g;
  // The 0xAA filling makes any field the reader leaves unset show up in the comparison.
  std::memset(&g, 0xAA, sizeof g);
  ASSERT_EQ(WideStringToGuid(text.data(), &g), S_OK);
  const GUID unknown = {0, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  EXPECT_EQ(g, unknown);
  EXPECT_EQ(text, L"{00000000-0000-0000-c000-000000000046}");
}

// A wrong length gives S_FALSE and changes nothing. Text of the right length that can't be read
// gives S_OK with an all-zero GUID, so S_OK alone doesn't prove that an id was read.
TEST(GuidText, RefusesWrongLengthsAndZeroesUnreadableText) {
  GUID g = kSample;
  std::wstring shortText = L"00000000-0000-0000-C000-000000000046";  // 36 characters
  EXPECT_EQ(WideStringToGuid(shortText.data(), &g), S_FALSE);
  EXPECT_EQ(shortText, L"00000000-0000-0000-C000-000000000046");  // untouched
  EXPECT_EQ(g, kSample);
  EXPECT_EQ(WideStringToGuid(nullptr, &g), E_INVALIDARG);
  EXPECT_EQ(WideStringToGuid(shortText.data(), nullptr), E_INVALIDARG);

  const wchar_t* unreadable[] = {
      L"{zzzzzzzz-0000-0000-c000-000000000046}",
      L"(00000000-0000-0000-c000-000000000046)",
      L"{00000000+0000-0000-c000-000000000046}",
      L"{00000000-0000-0000-c000-00000000004g}",
  };
  for (const wchar_t* t : unreadable) {
    std::wstring text = t;
    g = kSample;
    EXPECT_EQ(WideStringToGuid(text.data(), &g), S_OK);
    EXPECT_EQ(g, GUID{}) << std::string(text.begin(), text.end());
  }
}

TEST(CreateGuid, KeepsItsLayoutWithoutTouchingRand) {
  EXPECT_EQ(CreateGuid(nullptr), E_POINTER);
  std::srand(42);
  const int expectedRand = std::rand();
  // Seeding again restarts the sequence. If CreateGuid drew from rand or reseeded it, the number
  // read afterwards would no longer be the first one for this seed.
  std::srand(42);

  const uint32_t before = static_cast<uint32_t>(std::time(nullptr));
  GUID a, b;
  std::memset(&a, 0, sizeof a);
  std::memset(&b, 0, sizeof b);
  ASSERT_EQ(CreateGuid(&a), S_OK);
  ASSERT_EQ(CreateGuid(&b), S_OK);
  const uint32_t after = static_cast<uint32_t>(std::time(nullptr));
  EXPECT_EQ(std::rand(), expectedRand);

  // Data1 holds the time in seconds, so it must lie between the readings taken on either side.
  EXPECT_GE(a.Data1, before);
  EXPECT_LE(b.Data1, after);
  EXPECT_EQ(a.Data2, static_cast<uint16_t>(getpid() & 0xFFFF));
  uint32_t serialA, serialB;
  std::memcpy(&serialA, a.Data4, 4);
  std::memcpy(&serialB, b.Data4, 4);
  // Only a lower bound, since earlier calls in the same process may have advanced the serial. The
  // next check needs both calls to be consecutive, with no other thread creating GUIDs between
  // them.
  EXPECT_GE(serialA, 1u);
  EXPECT_EQ(serialB, serialA + 1);
  // The random parts (48 bits) differ between calls.
  EXPECT_TRUE(a.Data3 != b.Data3 || std::memcmp(a.Data4 + 4, b.Data4 + 4, 4) != 0);
  EXPECT_NE(a, b);
}

}  // namespace
