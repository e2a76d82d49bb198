/*
 * Runs a table of inputs through LogSafeText and compares each result with the exact text
 * expected. Control characters, the line separators and bytes that are not valid UTF-8 must come
 * out as one visible \xNN per byte, so U+0085, stored as C2 85, becomes \xc2\x85, while other
 * valid text must pass unchanged.
 */
#include "base/LogSafeText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct LogCase {
  const char* name;
  std::string in;
  std::string out;
};

TEST(LogSafeText, EscapesWhatCouldBreakOrForgeALine) {
  // A hex escape swallows every hex digit after it, so "\x85" "b" stays split. The zero-byte row
  // gives a length, or the string would end at "a".
  const LogCase cases[] = {
      {"plain text passes", "https://a.example/x?y=1", "https://a.example/x?y=1"},
      {"line feed and escape", "a\nb\x1b[2J", "a\\x0ab\\x1b[2J"},
      {"carriage return, tab, DEL", "\r\t\x7f", "\\x0d\\x09\\x7f"},
      {"a zero byte", std::string("a\0b", 3), "a\\x00b"},
      {"Chinese passes", "收藏", "收藏"},
      {"four-byte character passes", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"next line U+0085", "a\xC2\x85" "b", "a\\xc2\\x85b"},
      {"other C1 control", "\xC2\x9B" "2J", "\\xc2\\x9b2J"},
      {"no-break space passes", "a\xC2\xA0" "b", "a\xC2\xA0" "b"},
      {"line separator U+2028", "a\xE2\x80\xA8" "b", "a\\xe2\\x80\\xa8b"},
      {"paragraph separator U+2029", "\xE2\x80\xA9", "\\xe2\\x80\\xa9"},
      {"lone continuation byte", "a\x80", "a\\x80"},
      {"cut character at the end", "a\xE6\x94", "a\\xe6\\x94"},
      {"overlong line feed", "\xC0\x8A", "\\xc0\\x8a"},
      {"overlong three-byte form", "\xE0\x80\x8A", "\\xe0\\x80\\x8a"},
      {"surrogate", "\xED\xA0\x80", "\\xed\\xa0\\x80"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"invalid lead, then a valid character", "\xFF" "收", "\\xff收"},
  };
  for (const LogCase& c : cases) EXPECT_EQ(WBASELIB::LogSafeText(c.in), c.out) << c.name;
}

}  // namespace
