/*
 * Checks the charset conversions mainly by comparison with the iconv command: the same input bytes
 * go through the library and through iconv, and both results are compared as hex text. Small
 * adapters give every conversion one shape, bytes in and bytes out, so that a single table can
 * drive them all. The other tests call the functions directly to pin down what the comparison
 * can't show: return values for empty, invalid and oversized input, the closing zero, and the
 * in-place case mapping. The comparison needs a shell with iconv, od and tr.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "base/charset.h"
#include "tests/support/TempDir.h"

using namespace WBASELIB;

namespace {

// Gives two lower-case digits per byte with no separators, the form IconvHex gets from od and tr,
// so the two strings compare directly: the bytes of "é" become "c3a9".
std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  // The unsigned type matters: with a signed char, 0xc3 would be negative and the shift would
  // index before the start of the digits.
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// What the iconv command makes of the same bytes, as hex.
std::string IconvHex(const std::string& input, const std::string& from, const std::string& to) {
  // The input goes through a file, so the shell never gets to interpret its bytes.
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "in", input);
  // The -v keeps od from replacing repeated lines with "*", which would break the hex text. The
  // charset names enter the command line unquoted, so they must be plain words.
  return testsupport::ShellOutput("iconv -f " + from + " -t " + to + " " + dir / "in" +
                                  " | od -An -v -tx1 | tr -d ' \\n'");
}

// Copies rather than casts, because the bytes of a std::string need not be aligned for wchar_t.
// The bytes only read as characters where wchar_t is a four-byte little-endian value.
std::wstring WideFromBytes(const std::string& utf32le) {
  std::wstring w(utf32le.size() / sizeof(wchar_t), L'\0');
  std::memcpy(w.data(), utf32le.data(), w.size() * sizeof(wchar_t));
  return w;
}

using Converter = std::function<std::string(const std::string&)>;

// The function answers a count of characters without the closing zero, so n is scaled to bytes:
// "é" gives n = 1 and four bytes, e9 00 00 00. Input passes as a C string and so ends at its first
// zero byte.
Converter ToWide(uint32_t (*fn)(const char*, wchar_t*, uint32_t)) {
  return [fn](const std::string& in) {
    wchar_t out[64];
    const uint32_t n = fn(in.c_str(), out, 64);
    return std::string(reinterpret_cast<const char*>(out), n * sizeof(wchar_t));
  };
}

Converter FromWide(uint32_t (*fn)(const wchar_t*, char*, uint32_t)) {
  return [fn](const std::string& in) {
    char out[256];
    // The temporary wide string lives until the call has returned, so its pointer stays valid
    // throughout.
    const uint32_t n = fn(WideFromBytes(in).c_str(), out, sizeof out);
    return std::string(out, n);
  };
}

Converter ToBytes(uint32_t (*fn)(const char*, char*, uint32_t)) {
  return [fn](const std::string& in) {
    char out[256];
    const uint32_t n = fn(in.c_str(), out, sizeof out);
    return std::string(out, n);
  };
}

// Here capacity and result both count 16-bit units, hence 64 going in and n * 2 bytes coming out.
Converter ToUtf16() {
  return [](const std::string& in) {
    uint16_t out[64];
    const uint32_t n = AsciiToUnicode(in.c_str(), out, 64);
    return std::string(reinterpret_cast<const char*>(out), n * 2);
  };
}

// Holds UTF-8 sequences of one, two, three and four bytes. The emoji has no GB2312 form, so the
// GB2312 cases use kUtf8Han instead.
const std::string kUtf8 = "h\xc3\xa9llo \xe4\xb8\x96\xe7\x95\x8c \xf0\x9f\x98\x80";  // héllo 世界 😀
const std::string kUtf8Han = "\xe4\xbd\xa0\xe5\xa5\xbd abc";                          // 你好 abc
const std::string kGb2312 = "\xc4\xe3\xba\xc3 abc";                                   // 你好 abc
const std::string kAscii = "Hello, World 123";

// One row of the comparison: ours(input) must give the same bytes as iconv converting input from
// one set to the other.
struct CharsetCase {
  const char* name;
  std::string input;
  const char* from;  // for the iconv command
  const char* to;
  Converter ours;
};

std::vector<CharsetCase> Cases() {
  // The wide inputs come from iconv and not from Utf8ToWide, so an error there can't hide one in
  // WideToUtf8. Naming the byte order in UTF-32LE also keeps a byte order mark out of the data.
  const std::string utf32 = IconvHex(kUtf8, "UTF-8", "UTF-32LE");
  std::string wide;  // kUtf8 as UTF-32LE bytes
  // Turns two digits at a time back into a byte, "68" into 'h'. Writing the bound as i + 1 <
  // size() also holds for an empty string, where size() - 1 would wrap around.
  for (size_t i = 0; i + 1 < utf32.size(); i += 2) wide += static_cast<char>(std::stoi(utf32.substr(i, 2), nullptr, 16));
  const std::string wideAscii = IconvHex(kAscii, "ASCII", "UTF-32LE");
  std::string wideAsciiBytes;
  for (size_t i = 0; i + 1 < wideAscii.size(); i += 2)
    wideAsciiBytes += static_cast<char>(std::stoi(wideAscii.substr(i, 2), nullptr, 16));
  return {
      {"Utf8ToWide", kUtf8, "UTF-8", "UTF-32LE", ToWide(Utf8ToWide)},
      {"Gb2312ToWide", kGb2312, "GB2312", "UTF-32LE", ToWide(Gb2312ToWide)},
      {"WideToUtf8", wide, "UTF-32LE", "UTF-8", FromWide(WideToUtf8)},
      {"WideToAscii", wideAsciiBytes, "UTF-32LE", "ASCII", FromWide(WideToAscii)},
      {"Utf8ToGb2312", kUtf8Han, "UTF-8", "GB2312", ToBytes(Utf8ToGb2312)},
      {"AsciiToUtf8", kAscii, "ASCII", "UTF-8", ToBytes(AsciiToUtf8)},
      {"AsciiToUnicode", kAscii, "ASCII", "UTF-16LE", ToUtf16()},
  };
}

TEST(Charset, ConversionsMatchTheIconvCommand) {
  for (const CharsetCase& c : Cases()) {
    const std::string expected = IconvHex(c.input, c.from, c.to);
    // Without this check, a missing iconv would give empty text, and a conversion that returned 0
    // would then count as a match.
    ASSERT_FALSE(expected.empty()) << c.name;
    EXPECT_EQ(Hex(c.ours(c.input)), expected) << c.name;
  }
}

TEST(Charset, RoundTripsKeepTheText) {
  wchar_t wide[64];
  ASSERT_GT(Utf8ToWide(kUtf8.c_str(), wide, 64), 0u);
  char utf8[256];
  const uint32_t n = WideToUtf8(wide, utf8, sizeof utf8);
  EXPECT_EQ(std::string(utf8, n), kUtf8);

  char gb[64];
  ASSERT_GT(Utf8ToGb2312(kUtf8Han.c_str(), gb, sizeof gb), 0u);
  // Building the string from the bare pointer relies on the closing zero, so this checks the
  // ending as well as the text.
  EXPECT_EQ(std::string(gb), kGb2312);
  wchar_t fromGb[64], fromUtf8[64];
  // Both counts are 6: two Han characters, a space and "abc".
  ASSERT_EQ(Gb2312ToWide(gb, fromGb, 64), Utf8ToWide(kUtf8Han.c_str(), fromUtf8, 64));
  EXPECT_EQ(std::wstring(fromGb), std::wstring(fromUtf8));
}

TEST(Charset, WholeTextFormsRoundTripAndGiveNothingForBadInput) {
  // Four-byte characters and Han: the wide form is no longer than the UTF-8 bytes, the
  // UTF-8 form up to four bytes per character.
  const std::string text = kUtf8 + "\xF0\x9F\x8E\xA4" + kUtf8Han;
  const std::wstring wide = Utf8ToWideString(text);
  ASSERT_FALSE(wide.empty());
  EXPECT_EQ(WideToUtf8String(wide.c_str()), text);
  EXPECT_EQ(Utf8ToWideString(""), L"");
  EXPECT_EQ(WideToUtf8String(nullptr), "");
  EXPECT_EQ(WideToUtf8String(L""), "");
  // One bad byte discards the whole text; the valid "ab" before it is not returned.
  EXPECT_EQ(Utf8ToWideString("ab\xFF"), L"") << "not UTF-8";
}

TEST(Charset, UnicodeIsLittleEndianWithoutByteOrderMark) {
  uint16_t out[8];
  ASSERT_EQ(AsciiToUnicode("ab", out, 8), 2u);
  EXPECT_EQ(out[0], u'a');
  EXPECT_EQ(out[1], u'b');
  // The unit after the text is the closing zero, which is not part of the returned 2 and is where
  // Utf16Length stops.
  EXPECT_EQ(out[2], 0u);
  EXPECT_EQ(Utf16Length(out), 2u);
  EXPECT_EQ(Utf16Length(nullptr), 0u);
}

TEST(Charset, InvalidInputGivesZeroAndAFailureLine) {
  struct Invalid {
    const char* name;
    // Each case owns its output buffer and returns only the count, so functions with different
    // output types fit in one table.
    std::function<uint32_t()> run;
  } cases[] = {
      {"bad UTF-8", [] { wchar_t o[16]; return Utf8ToWide("a\xff\xfe", o, 16); }},
      {"cut UTF-8", [] { wchar_t o[16]; return Utf8ToWide("\xe4\xbd", o, 16); }},
      {"bad GB2312", [] { wchar_t o[16]; return Gb2312ToWide("\xff\xff", o, 16); }},
      {"emoji to GB2312", [] { char o[16]; return Utf8ToGb2312("\xf0\x9f\x98\x80", o, 16); }},
      {"accent to ASCII", [] { char o[16]; return WideToAscii(L"\u00e9", o, 16); }},
      {"high byte as ASCII", [] { char o[16]; return AsciiToUtf8("\x80", o, 16); }},
      {"no room", [] { char o[2]; return WideToUtf8(L"\u00e9", o, 2); }},
  };
  for (const Invalid& c : cases) {
    testing::internal::CaptureStderr();
    // Starts from a non-zero errno, so the 0 expected below shows that the failing call itself
    // cleared it.
    errno = EINVAL;
    const uint32_t n = c.run();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(n, 0u) << c.name;
    EXPECT_NE(err.find("iconv failed"), std::string::npos) << c.name;
    EXPECT_EQ(errno, 0) << c.name;
  }
}

// An empty text answers 1, not 0, which keeps it apart from a failure. The count alone therefore
// can't tell it from a one-character text; the first element can. The buffers are set back to 'x'
// before reuse so that each check sees its own call's write.
TEST(Charset, EmptyInputWritesAZeroAndAnswersOne) {
  wchar_t w[4] = {L'x', L'x'};
  char b[4] = {'x', 'x'};
  uint16_t u[4] = {'x', 'x'};
  EXPECT_EQ(Utf8ToWide("", w, 4), 1u);
  EXPECT_EQ(w[0], L'\0');
  w[0] = L'x';
  EXPECT_EQ(Gb2312ToWide("", w, 4), 1u);
  EXPECT_EQ(w[0], L'\0');
  EXPECT_EQ(WideToUtf8(L"", b, 4), 1u);
  EXPECT_EQ(b[0], '\0');
  b[0] = 'x';
  EXPECT_EQ(WideToAscii(L"", b, 4), 1u);
  EXPECT_EQ(b[0], '\0');
  b[0] = 'x';
  EXPECT_EQ(Utf8ToGb2312("", b, 4), 1u);
  EXPECT_EQ(b[0], '\0');
  b[0] = 'x';
  EXPECT_EQ(AsciiToUtf8("", b, 4), 1u);
  EXPECT_EQ(b[0], '\0');
  EXPECT_EQ(AsciiToUnicode("", u, 4), 1u);
  EXPECT_EQ(u[0], 0u);
}

TEST(Charset, OutputAlwaysEndsWithAZero) {
  char b[3] = {'x', 'x', 'x'};
  EXPECT_EQ(WideToUtf8(L"\u00e9", b, 3), 2u);  // "é" is two bytes
  EXPECT_EQ(b[2], '\0');
  wchar_t w[4];
  std::wmemset(w, L'x', 4);
  // Four characters and the zero need five elements. The text is refused outright, not cut to fit.
  EXPECT_EQ(Utf8ToWide("abcd", w, 4), 0u);  // no room left for the zero
  EXPECT_EQ(Utf8ToWide("abc", w, 4), 3u);
  EXPECT_EQ(w[3], L'\0');
}

TEST(Charset, ConvertCharsetRefusesNullAndUnknownSets) {
  char out[8];
  EXPECT_EQ(ConvertCharset(nullptr, "UTF-8", "a", 1, out, 8), 0u);
  EXPECT_EQ(ConvertCharset("UTF-8", "UTF-8", nullptr, 1, out, 8), 0u);
  EXPECT_EQ(ConvertCharset("UTF-8", "UTF-8", "a", 1, nullptr, 8), 0u);
  EXPECT_EQ(ConvertCharset("no-such-charset", "UTF-8", "a", 1, out, 8), 0u);
  EXPECT_EQ(Utf8ToWide(nullptr, nullptr, 0), 0u);
  // The raw form may fill the whole output, and clears what it does not fill.
  std::memset(out, 'x', sizeof out);
  // Sizes are in bytes here and no closing zero is added: two input bytes become four output
  // bytes, exactly filling the given room.
  EXPECT_EQ(ConvertCharset("UTF-8", "UTF-16LE", "ab", 2, out, 4), 4u);
  EXPECT_EQ(std::memcmp(out, "a\0b\0", 4), 0);
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(ConvertCharset("UTF-8", "UTF-16LE", "ab", 2, out, 8), 4u);
  EXPECT_EQ(std::memcmp(out, "a\0b\0\0\0\0\0", 8), 0);
}

// Both functions change the caller's buffer and return the same pointer. Only ASCII letters are
// mapped, so the two bytes of "é" must come through unchanged.
TEST(Charset, CaseMapping) {
  struct {
    const char* in;
    const char* upper;
    const char* lower;
  } cases[] = {{"Hello, World 1", "HELLO, WORLD 1", "hello, world 1"}, {"", "", ""}, {"\xc3\xa9", "\xc3\xa9", "\xc3\xa9"}};
  for (const auto& c : cases) {
    std::string u = c.in, l = c.in;
    EXPECT_EQ(StrToUpper(u.data()), u.data());
    EXPECT_EQ(u, c.upper);
    EXPECT_EQ(StrToLower(l.data()), l.data());
    EXPECT_EQ(l, c.lower);
  }
  EXPECT_EQ(StrToUpper(nullptr), nullptr);
  EXPECT_EQ(StrToLower(nullptr), nullptr);

  // Non-ASCII characters and long texts survive the in-place lower-casing.
  struct {
    // The capital É stays as it is while the A beside it is lowered, so the wide form too leaves
    // this non-ASCII letter alone.
    std::wstring in, out;
  } wide[] = {{L"ABC{Def}", L"abc{def}"}, {L"\u00c9A\u4e16", L"\u00c9a\u4e16"}, {std::wstring(300, L'Q'), std::wstring(300, L'q')}};
  for (auto& c : wide) {
    EXPECT_EQ(WideToLowerInPlace(c.in.data()), c.in.data());
    EXPECT_EQ(c.in, c.out);
  }
  EXPECT_EQ(WideToLowerInPlace(nullptr), nullptr);
}

}  // namespace
