// Texts between the core's UTF-8 and UTF-32 strings and the interface's strings, with
// glibc's iconv as the oracle of what is valid and what it decodes to.
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "ui/bridges/conversions/StringBridging.h"

namespace {

struct Converted {
  bool ok;
  std::string bytes;
};

Converted Iconv(const std::string& from, const std::string& to, const std::string& input) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "in", input);
  const int status = testsupport::Shell("iconv -f " + from + " -t " + to + " < " + dir / "in" + " > " + dir / "out" +
                                        " 2>/dev/null");
  return {status == 0, testsupport::ReadFile(dir / "out")};
}

std::wstring WideFromBytes(const std::string& bytes) {
  std::wstring wide(bytes.size() / 4, L'\0');
  for (size_t i = 0; i < wide.size(); ++i) {
    uint32_t value = 0;
    for (int b = 3; b >= 0; --b) value = value << 8 | uint8_t(bytes[i * 4 + size_t(b)]);
    wide[i] = wchar_t(value);
  }
  return wide;
}

std::string BytesFromWide(const std::wstring& wide) {
  std::string bytes;
  for (wchar_t c : wide)
    for (int b = 0; b < 4; ++b) bytes += char((uint32_t(c) >> (8 * b)) & 0xFF);
  return bytes;
}

const char kUntouched[] = "untouched";

}  // namespace

// UTF-8 in: our decoding is accepted exactly when iconv's is, and gives the same text as
// the UTF-32 iconv makes of it, read by the wide path.
TEST(StringBridging, Utf8DecodesAsIconvDoes) {
  const std::vector<std::string> corpus = {
      "plain ASCII",
      "\xE4\xB8\xAD\xE6\x96\x87\xE4\xBC\x9A\xE8\xAE\xAE",  // 中文会议
      "\xF0\x9F\x98\x80 \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD",  // astral emoji, one with a skin tone
      "e\xCC\x81 a\xCC\x8A\xCC\x81",                       // combining marks
      "\xFF\xFE bad lead",                                 // not UTF-8
      "cut \xE4\xB8",                                      // a sequence cut short
      "\xC0\xAF overlong",                                 // overlong slash
      "\xED\xA0\x80 encoded surrogate",
      "\xF4\x90\x80\x80 above U+10FFFF",
  };
  for (const std::string& text : corpus) {
    SCOPED_TRACE(text);
    const Converted wide = Iconv("UTF-8", "UTF-32LE", text);
    auto ours = NSMutableString::make(kUntouched);
    const bool answered = StdStringToNSString(text, ours.get());
    EXPECT_EQ(answered, wide.ok);
    if (!wide.ok) {
      EXPECT_EQ(ours->utf8(), kUntouched);
      continue;
    }
    auto viaWide = NSMutableString::make();
    ASSERT_TRUE(WStringToNSString(WideFromBytes(wide.bytes), viaWide.get()));
    EXPECT_EQ(ours->utf16(), viaWide->utf16());
    std::string back;
    ASSERT_TRUE(NSStringToStdString(ours.get(), back));
    EXPECT_EQ(back, text);
  }
}

// UTF-32LE in: accepted exactly when iconv accepts it, and back out as the UTF-8 iconv
// makes of it.
TEST(StringBridging, Utf32DecodesAsIconvDoes) {
  const std::vector<std::wstring> corpus = {
      L"plain ASCII",
      L"\x4E2D\x6587",
      L"\x1F600\x1F44D\x1F3FD",
      L"e\x0301",
      L"lone \xD800 surrogate",
      L"low \xDC00 alone",
      std::wstring(L"beyond ") + wchar_t(0x110000),
      std::wstring(L"far ") + wchar_t(0x7FFFFFFF),
  };
  for (const std::wstring& text : corpus) {
    SCOPED_TRACE(BytesFromWide(text).size());
    const Converted utf8 = Iconv("UTF-32LE", "UTF-8", BytesFromWide(text));
    auto ours = NSMutableString::make(kUntouched);
    EXPECT_EQ(WStringToNSString(text, ours.get()), utf8.ok);
    std::string bytes;
    ASSERT_TRUE(NSStringToStdString(ours.get(), bytes));
    EXPECT_EQ(bytes, utf8.ok ? utf8.bytes : kUntouched);
  }
}

TEST(StringBridging, EmptyNilAndInvalidTextsLeaveTheTarget) {
  struct Case {
    const char* name;
    bool (*convert)(NSMutableString* target);
    bool nilTarget;
    bool answer;
    const char* target;  // what the target reads after
  } cases[] = {
      {"utf8 text", [](NSMutableString* t) { return StdStringToNSString("abc", t); }, false, true, "abc"},
      {"utf8 empty", [](NSMutableString* t) { return StdStringToNSString("", t); }, false, true, kUntouched},
      {"utf8 invalid", [](NSMutableString* t) { return StdStringToNSString("\xFF", t); }, false, false, kUntouched},
      {"utf8 nil target", [](NSMutableString*) { return StdStringToNSString("abc", nullptr); }, true, false,
       kUntouched},
      {"wide text", [](NSMutableString* t) { return WStringToNSString(L"abc", t); }, false, true, "abc"},
      {"wide empty", [](NSMutableString* t) { return WStringToNSString(L"", t); }, false, false, kUntouched},
      {"wide surrogate", [](NSMutableString* t) { return WStringToNSString(L"\xDFFF", t); }, false, false, kUntouched},
      {"wide nil target", [](NSMutableString*) { return WStringToNSString(L"abc", nullptr); }, true, false, kUntouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto target = NSMutableString::make(kUntouched);
    EXPECT_EQ(c.convert(target.get()), c.answer);
    EXPECT_EQ(target->utf8(), c.target);
  }
  std::string text = "kept";
  EXPECT_FALSE(NSStringToStdString(nullptr, text));
  EXPECT_EQ(text, "kept");
  EXPECT_TRUE(NSStringToStdString(NSString::from("").get(), text));
  EXPECT_EQ(text, "");
  // A text cut inside a surrogate pair (as an edit field may cut it) still crosses, the
  // lone half as U+FFFD, so the core never gets bytes that are not UTF-8.
  EXPECT_TRUE(NSStringToStdString(NSString::fromUTF16({u'a', char16_t(0xD83D), u'b', char16_t(0xDE00)}).get(), text));
  EXPECT_EQ(text, "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

TEST(StringBridging, ListsOfTexts) {
  // One empty text among three: the wide list skips it, the UTF-8 list keeps it empty.
  auto array = NSMutableArray::make();
  array->addObject(NSMutableString::make("stale"));
  ASSERT_TRUE(WStringListToNSArray(std::vector<std::wstring>{L"a", L"", L"c"}, array.get()));
  ASSERT_EQ(array->count(), 2u);
  EXPECT_TRUE(ns_cast<NSString>(array->objectAtIndex(1))->isEqualToString("c"));

  ASSERT_TRUE(StdStringListToNSArray(std::list<std::string>{"a", "", "c"}, array.get()));
  ASSERT_EQ(array->count(), 3u);
  EXPECT_TRUE(ns_cast<NSString>(array->objectAtIndex(1))->isEqualToString(""));
  EXPECT_NE(ns_cast<NSMutableString>(array->objectAtIndex(0)), nullptr);
  EXPECT_NE(array->objectAtIndex(0), array->objectAtIndex(2));

  // Back to the core: appended after what the list held; elements that are no text skipped.
  array->addObject(NSNumber::numberWithInteger(7));
  std::vector<std::string> texts{"first"};
  ASSERT_TRUE(NSArrayToStdStringList(array.get(), texts));
  EXPECT_EQ(texts, (std::vector<std::string>{"first", "a", "", "c"}));

  EXPECT_FALSE(StdStringListToNSArray(std::vector<std::string>{"a"}, nullptr));
  EXPECT_FALSE(WStringListToNSArray(std::vector<std::wstring>{L"a"}, nullptr));
  EXPECT_FALSE(NSArrayToStdStringList(nullptr, texts));
  EXPECT_EQ(texts.size(), 4u);
}
