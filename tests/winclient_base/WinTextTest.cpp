// The client's text conversions against the iconv program as the oracle.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "windows/client/base/WinText.h"

namespace {

// Bytes of text converted from UTF-8 to charset by /usr/bin/iconv.
std::string IconvFromUtf8(const std::string& text, const char* charset) {
  // mkstemp writes the final name over the X's, so this must be a writable array and not a pointer
  // to a literal.
  char name[] = "/tmp/wintext-XXXXXX";
  const int fd = mkstemp(name);
  EXPECT_GE(fd, 0);
  // The stream takes over the descriptor; closing it flushes the text before iconv reads the file
  // and leaves no descriptor to close.
  std::FILE* file = fdopen(fd, "wb");
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
  const std::string command = std::string("iconv -f UTF-8 -t ") + charset + " " + name;
  std::FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char chunk[256];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, got);
  // iconv exits non-zero when it cannot convert the text, which would make the expected bytes
  // worthless.
  EXPECT_EQ(pclose(pipe), 0) << command;
  std::remove(name);
  return out;
}

// One text, given in UTF-8, and the charset name handed both to iconv and to the functions under
// test.
struct CodePageCase {
  const char* charset;
  const char* utf8;
};

// iconv's bytes are widened and compared with the same text widened straight from UTF-8; the wide
// text then goes back and must give iconv's bytes again.
TEST(WinText, CodePagesAgreeWithIconvBothWays) {
  const CodePageCase cases[] = {
      {"UTF-8", "h\xC3\xA9llo \xF0\x9F\x98\x80"},
      {"CP936", "\xE4\xBC\x9A\xE8\xAE\xAE room"},
      {"CP950", "\xE6\x9C\x83\xE8\xAD\xB0"},
      {"CP1252", "caf\xC3\xA9 \xE2\x82\xAC"},
  };
  for (const CodePageCase& c : cases) {
    SCOPED_TRACE(c.charset);
    const std::string encoded = IconvFromUtf8(c.utf8, c.charset);
    ASSERT_FALSE(encoded.empty());
    wchar_t wide[64] = {};
    ASSERT_GT(WBASELIB::win::CodePageToWide(c.charset, encoded.c_str(), wide, 64), 0u);
    wchar_t fromUtf8[64] = {};
    ASSERT_GT(WBASELIB::win::Utf8ToWide(c.utf8, fromUtf8, 64), 0u);
    EXPECT_EQ(std::wstring(wide), std::wstring(fromUtf8));
    char back[64] = {};
    const uint32_t written = WBASELIB::win::WideToCodePage(c.charset, wide, back, 64);
    // The returned count includes the terminator: two double-byte CP950 characters are 4 bytes and
    // give 5.
    EXPECT_EQ(written, encoded.size() + 1);
    EXPECT_EQ(std::string(back), encoded);
  }
}

// The size passed must exceed the count needed, terminator included, by at least one: 5 units fail
// in a buffer of 5 and fit in one of 6.
TEST(WinText, BufferOfExactlyTheNeededSizeFails) {
  // "h\u00e9\U0001F600": 5 UTF-16 units with the terminator, 8 UTF-8 bytes with it.
  const char* utf8 = "h\xC3\xA9\xF0\x9F\x98\x80";
  wchar_t wide[8];
  std::wmemset(wide, L'x', 8);
  EXPECT_EQ(WBASELIB::win::Utf8ToWide(utf8, wide, 5), 0u);
  EXPECT_EQ(wide[0], L'x') << "a conversion that does not fit leaves the buffer untouched";
  EXPECT_EQ(WBASELIB::win::Utf8ToWide(utf8, wide, 6), 5u);
  EXPECT_EQ(std::wstring(wide), L"h\u00e9\U0001F600");

  char narrow[16];
  // Filler again, to show that the failed call writes nothing.
  std::memset(narrow, 'x', sizeof narrow);
  EXPECT_EQ(WBASELIB::win::WideToUtf8(wide, narrow, 8), 0u);
  EXPECT_EQ(narrow[0], 'x');
  EXPECT_EQ(WBASELIB::win::WideToUtf8(wide, narrow, 9), 8u);
  EXPECT_STREQ(narrow, utf8);

  wchar_t empty[2];
  // Even an empty string needs its terminator, so size 1 fails and size 2 gives 1.
  EXPECT_EQ(WBASELIB::win::Utf8ToWide("", empty, 1), 0u);
  EXPECT_EQ(WBASELIB::win::Utf8ToWide("", empty, 2), 1u);
}

TEST(WinText, AnsiCodePageSwitchesToCp936) {
  const std::string cp936 = IconvFromUtf8("\xE4\xBC\x9A", "CP936");
  char out[16] = {};
  // Three UTF-8 bytes and the terminator.
  EXPECT_EQ(WBASELIB::win::Utf8ToAnsi("\xE4\xBC\x9A", out, 16), 4u) << "UTF-8 by default";
  WBASELIB::win::SetAnsiCodePage(WBASELIB::win::AnsiCodePage::kCp936);
  EXPECT_EQ(WBASELIB::win::Utf8ToAnsi("\xE4\xBC\x9A", out, 16), cp936.size() + 1);
  EXPECT_EQ(std::string(out), cp936);
  wchar_t wide[8] = {};
  EXPECT_EQ(WBASELIB::win::AnsiToWide(cp936.c_str(), wide, 8), 2u);
  EXPECT_EQ(std::wstring(wide), L"\u4f1a");
  // The code page is a setting shared by later conversions, so it is put back to the default the
  // other tests expect.
  WBASELIB::win::SetAnsiCodePage(WBASELIB::win::AnsiCodePage::kUtf8);
}

TEST(WinText, InvalidInputGivesZero) {
  wchar_t wide[8] = {};
  // A lead byte whose continuation byte is missing. As a success counts the terminator, 0 can only
  // mean failure.
  EXPECT_EQ(WBASELIB::win::Utf8ToWide("\xC3", wide, 8), 0u);
  EXPECT_EQ(WBASELIB::win::Utf8ToWide(nullptr, wide, 8), 0u);
  // The lowest byte is the first part of the address: 0x0A is 10, then 0, 0 and 0x05.
  EXPECT_EQ(WBASELIB::win::IPv4ToWideString(0x0500000Au), L"10.0.0.5");
}

}  // namespace
