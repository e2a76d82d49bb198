/*
 * Feeds literal inputs to the string, number, strings-table and bundle classes and compares what
 * comes back with fixed values, or in one test with ICU's own decoding. Where a test covers many
 * inputs it loops over a table and streams the input into the failure message, so a failing row
 * can be told from the others. The tests share no objects. The one state that reaches beyond a
 * test is the process environment, which the language preference test changes.
 */
#include <gtest/gtest.h>
#include <unicode/unistr.h>

#include <string>

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSValue.h"
#include "platform/foundation/StringsTable.h"

TEST(NSStringTest, CountsUtf16UnitsAndComposedCharacters) {
  // Units are UTF-16 code units, while composed counts what a reader sees as one character. The
  // thumbs up with its skin tone is two surrogate pairs, so 4 units, yet it must be visited as a
  // single range.
  struct Case {
    const char* text;
    unsigned long units;
    size_t composed;
  } cases[] = {
      {"abc", 3, 3},
      {"中文", 2, 2},
      {"\xF0\x9F\x98\x80", 2, 1},                          // U+1F600: a surrogate pair
      {"e\xCC\x81", 2, 1},                                 // e + combining acute
      {"1\xEF\xB8\x8F\xE2\x83\xA3", 3, 1},                 // keycap 1
      {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 4, 1},          // thumbs up with a skin tone
  };
  for (const auto& c : cases) {
    auto s = NSString::from(c.text);
    size_t composed = 0;
    s->enumerateComposedCharacterSequences([&](NSRange) { ++composed; });
    EXPECT_EQ(s->length(), c.units) << c.text;
    EXPECT_EQ(composed, c.composed) << c.text;
    // The text must also survive the way from UTF-8 to UTF-16 and back unchanged.
    EXPECT_EQ(s->utf8(), c.text);
  }
}

// ASCII takes a short way past the decoder: every text must come out as ICU decodes it.
TEST(NSStringTest, DecodesAsIcuDoesWithOrWithoutTheAsciiShortWay) {
  // The length 3 keeps the NUL inside the text; built from the bare literal, the string would end
  // after "a". The byte FF and the lone C3 are malformed UTF-8, which ICU replaces with U+FFFD,
  // and "café" leaves ASCII only at its last character.
  const std::string cases[] = {"",           std::string("a\0b", 3), "\x7F plain ASCII ~", "caf\xC3\xA9",
                               "bad \xFF end", "\xC3",                "\xE4\xB8\xAD\xE6\x96\x87"};
  for (const std::string& text : cases) {
    // The size is passed explicitly so that ICU also reads past the embedded NUL.
    const icu::UnicodeString icu = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    const std::u16string expected(icu.getBuffer(), size_t(icu.length()));
    EXPECT_EQ(NSMutableString::make(text)->utf16(), expected) << text;
    EXPECT_EQ(NSString::from(text)->utf16(), expected) << text;
  }
}

TEST(NSStringTest, TrimsMatchesWholeTextAndChangesCase) {
  // The last three bytes are U+3000, the ideographic space, so trimming has to know more than
  // ASCII blanks. The space between x and y stays.
  EXPECT_EQ(NSString::from(" \t x y\n\r\xE3\x80\x80")->stringByTrimmingWhitespaceAndNewlines()->utf8(), "x y");
  EXPECT_TRUE(NSString::from("12345")->matchesPattern("\\d+"));
  EXPECT_FALSE(NSString::from("12345a")->matchesPattern("\\d+"));  // whole text, not a prefix
  EXPECT_FALSE(NSString::from("x")->matchesPattern("("));          // a bad pattern matches nothing
  EXPECT_EQ(NSString::from("0f87e4")->uppercaseString()->utf8(), "0F87E4");
  // Parsing skips the leading blank, takes the sign and stops at the first character that is no
  // digit.
  EXPECT_EQ(NSString::from(" -42abc")->longLongValue(), -42);
}

TEST(NSStringTest, MutableStringsAreObjectsOfTheirOwn) {
  auto a = NSMutableString::make("x");
  auto b = NSMutableString::make("x");
  EXPECT_NE(a.get(), b.get());
  EXPECT_TRUE(a->isEqual(b.get()));
  // A second pointer to the same object, not a copy of the text.
  auto holder = a;
  a->appendString("y");
  EXPECT_EQ(holder->utf8(), "xy");  // changed in place, seen by every holder
  EXPECT_EQ(b->utf8(), "x");
}

TEST(NSNumberTest, RemembersWhatItWasMadeFrom) {
  EXPECT_EQ(NSNumber::numberWithBool(true)->kind(), NSNumber::Kind::kBool);
  EXPECT_EQ(NSNumber::numberWithInteger(7)->kind(), NSNumber::Kind::kInteger);
  EXPECT_EQ(NSNumber::numberWithDouble(7.5)->kind(), NSNumber::Kind::kDouble);
  // Equality goes by numeric value: the two differ in kind but both hold 2.
  EXPECT_TRUE(NSNumber::numberWithInteger(2)->isEqual(NSNumber::numberWithDouble(2.0).get()));
  auto dict = NSMutableDictionary::make();
  // The value comes first and the key second. Both calls use a key holding 1, so the count stays
  // at 1 and a lookup finds the later value.
  dict->setObject(NSString::from("a"), NSNumber::numberWithInteger(1));
  dict->setObject(NSString::from("b"), NSNumber::numberWithInteger(1));  // same key: replaced
  ASSERT_EQ(dict->count(), 1u);
  EXPECT_EQ(dict->objectForKey(*NSNumber::numberWithInteger(1))->description(), "b");
}

TEST(StringsTableTest, ReadsEntriesCommentsAndEscapes) {
  // One text covers a byte order mark, both comment styles, an escaped quote, a key without quotes
  // and an empty value. The escapes D83D and DE00 are a surrogate pair and must join into the
  // single character U+1F600, four bytes in UTF-8.
  const auto table = ParseStringsTable(
      "\xEF\xBB\xBF/* c */ \"a\" = \"x\\\"y\";\n// line\nb = \"\\n\\u4E2D\\uD83D\\uDE00\";\n\"c\"=\"\";");
  EXPECT_TRUE(table.complete);
  EXPECT_EQ(table.entries.at("a"), "x\"y");
  EXPECT_EQ(table.entries.at("b"), "\n\xE4\xB8\xAD\xF0\x9F\x98\x80");
  EXPECT_EQ(table.entries.at("c"), "");
}

TEST(StringsTableTest, StopsAtTheFirstMalformedEntry) {
  // Each text opens with a good entry for "a" and then breaks differently: no value, no equals
  // sign, no closing quote, and a high surrogate without its partner. The entry read before the
  // break is kept, hence a size of 1.
  for (const char* text : {"\"a\" = \"1\"; \"b\" = ;", "\"a\" = \"1\"; \"b\" \"2\";", "\"a\" = \"1\"; \"b\" = \"2",
                           "\"a\" = \"1\"; \"b\" = \"\\uD800\";"}) {
    const auto table = ParseStringsTable(text);
    EXPECT_FALSE(table.complete) << text;
    EXPECT_EQ(table.entries.size(), 1u) << text;
  }
}

TEST(NSBundleTest, LanguageTagsCarryTheScriptOfChinese) {
  // The encoding after the dot and the modifier after the @ are dropped. For Chinese the script
  // follows from the region, CN giving Hans and TW giving Hant, while "C" and "POSIX" name no
  // language and give an empty tag.
  struct Case {
    const char* locale;
    const char* tag;
  } cases[] = {{"zh_CN.UTF-8", "zh-Hans-CN"}, {"zh_TW.UTF-8", "zh-Hant-TW"}, {"en_US.UTF-8", "en-US"},
               {"de", "de"},                  {"C", ""},                    {"POSIX", ""},
               {"sr_RS@latin", "sr-RS"},      {"", ""},
               // Subtags too long for their buffers: no tag, never text read past them.
               {"abcdefghijkl_CN", ""},       {"abcdefghijklmnopqrstuvwxyz", ""}};
  for (const auto& c : cases) EXPECT_EQ(NSBundle::languageTagFromLocale(c.locale), c.tag) << c.locale;
}

TEST(NSBundleTest, PreferredLanguagesComeFromLanguageThenLang) {
  // LANGUAGE holds a list separated by colons, and its entries come ahead of the one from LANG.
  // The final 1 makes setenv replace a value that is already set.
  setenv("LANGUAGE", "zh_CN:fr", 1);
  setenv("LANG", "en_GB.UTF-8", 1);
  EXPECT_EQ(NSBundle::preferredLanguages(), (std::vector<std::string>{"zh-Hans-CN", "fr", "en-GB"}));
  unsetenv("LANGUAGE");
  // "C" yields no tag, so with LANGUAGE gone nothing is left to prefer and the list falls back to
  // English.
  setenv("LANG", "C", 1);
  EXPECT_EQ(NSBundle::preferredLanguages(), (std::vector<std::string>{"en"}));
  unsetenv("LANG");
}
