// The bridges' text conversions on 100,000 mixed texts of 8 to 200 characters (ASCII,
// CJK, astral emoji, combining marks): StdStringToNSString, NSStringToStdString and
// WStringToNSString beside glibc's iconv converting the same bytes to or from UTF-16 in
// one call per text, and ICU's u_strFromUTF8 / u_strToUTF8 / u_strFromUTF32 as the
// floor. Best of five passes each; prints the times and the ratios.
#include <iconv.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ui/bridges/conversions/StringBridging.h"

namespace {

using Clock = std::chrono::steady_clock;
// Report divides by kTexts, so it must stay equal to the number of texts one pass converts.
constexpr int kTexts = 100000, kPasses = 5;

// Shifts bind tighter than & and |, so the expressions need no more brackets. U+4E00 takes the
// three-byte branch: 0xE0 | 4, 0x80 | 0x38, 0x80 | 0, giving E4 B8 80. Surrogates and values above
// 0x10FFFF are not checked; the caller draws from ranges without them.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | c >> 6);
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | c >> 12);
    out += char(0x80 | (c >> 6 & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    // U+1F300 gives F0 9F 8C 80: the top three bits are 0, then come the six-bit groups 0x1F, 0x0C
    // and 0.
    out += char(0xF0 | c >> 18);
    out += char(0x80 | (c >> 12 & 0x3F));
    out += char(0x80 | (c >> 6 & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// Best of the passes, in seconds.
double Best(const std::function<void()>& pass) {
  // Starts above any real pass time, so the first pass always replaces it.
  double best = 1e9;
  for (int i = 0; i < kPasses; ++i) {
    const auto start = Clock::now();
    pass();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

// Returns the bytes written to out, or 0 when iconv fails, which includes an output area that is
// too small. The vector is a fixed area and is never resized. iconv moves the pointers and counts
// it is given, so it works on local copies.
size_t Iconv(iconv_t cd, const void* in, size_t inBytes, std::vector<char>& out) {
  char* from = const_cast<char*>(static_cast<const char*>(in));
  char* to = out.data();
  size_t left = out.size();
  if (iconv(cd, &from, &inBytes, &to, &left) == size_t(-1)) return 0;
  return out.size() - left;
}

// The three times are seconds for a whole pass: 0.02 s over 100,000 texts prints as 200 ns. A
// ratio below 1 means the bridge was faster.
void Report(const char* name, double ours, double iconvTime, double icu) {
  std::printf("%-20s ours %7.1f ns, iconv %7.1f ns, ICU %7.1f ns per text; ours/iconv %.2f, ours/ICU %.2f\n", name,
              ours / kTexts * 1e9, iconvTime / kTexts * 1e9, icu / kTexts * 1e9, ours / iconvTime, ours / icu);
}

}  // namespace

int main() {
  // The fixed seed gives the same texts on every run, so figures from different runs can be
  // compared.
  std::mt19937 random(2026);
  // Both ends are inclusive, and no range touches the surrogates, so every draw is a valid code
  // point.
  const char32_t ranges[][2] = {{0x20, 0x7E}, {0x4E00, 0x9FA5}, {0x1F300, 0x1F64F}, {0x0300, 0x036F}};
  std::vector<std::string> utf8;
  std::vector<std::wstring> wide;
  for (int i = 0; i < kTexts; ++i) {
    // The remainder is 0 to 192, hence 8 to 200 code points.
    const int length = 8 + int(random() % 193);
    std::string text;
    std::wstring w;
    for (int k = 0; k < length; ++k) {
      const unsigned pick = random() % 10;  // mostly ASCII and CJK
      // Picks 0 to 4 give ASCII, 5 to 7 CJK, 8 emoji and 9 combining marks: 50, 30, 10 and 10
      // percent.
      const auto& range = ranges[pick < 5 ? 0 : pick < 8 ? 1 : pick < 9 ? 2 : 3];
      const char32_t c = range[0] + random() % (range[1] - range[0] + 1);
      AppendUtf8(text, c);
      // One wchar_t holds a whole code point here, since it has 32 bits on Linux; the UTF-32LE
      // descriptor and the UChar32 cast below depend on that.
      w += wchar_t(c);
    }
    utf8.push_back(std::move(text));
    wide.push_back(std::move(w));
  }
  // Built before the timing, so the outward passes measure only the conversion from NSString.
  std::vector<std::shared_ptr<NSString>> strings;
  for (const auto& text : utf8) strings.push_back(NSString::from(text));

  auto target = NSMutableString::make();
  // 200 code points need at most 800 bytes in UTF-8 or UTF-16, and at most 400 UTF-16 units, so
  // both areas hold the longest text.
  std::vector<char> buffer(4096);
  std::vector<UChar> units(1024);
  std::string bytes;
  // Summing the lengths and printing the sum keeps the conversions' results in use. The sum mixes
  // bytes and UTF-16 units, so it says nothing about whether the converters agree.
  size_t checksum = 0;
  // Naming the byte order keeps iconv from writing a byte order mark, which plain UTF-16 would
  // add.
  iconv_t toUtf16 = iconv_open("UTF-16LE", "UTF-8");
  iconv_t fromUtf16 = iconv_open("UTF-8", "UTF-16LE");
  iconv_t wideToUtf16 = iconv_open("UTF-16LE", "UTF-32LE");
  if (toUtf16 == iconv_t(-1) || fromUtf16 == iconv_t(-1) || wideToUtf16 == iconv_t(-1)) return 1;

  const double ours8 = Best([&] {
    for (const auto& text : utf8) checksum += StdStringToNSString(text, target.get()) ? target->length() : 0;
  });
  const double iconv8 = Best([&] {
    for (const auto& text : utf8) checksum += Iconv(toUtf16, text.data(), text.size(), buffer);
  });
  const double icu8 = Best([&] {
    for (const auto& text : utf8) {
      int32_t length = 0;
      // ICU calls return at once when status already holds a failure, so it is reset for each
      // text.
      UErrorCode status = U_ZERO_ERROR;
      u_strFromUTF8(units.data(), int32_t(units.size()), &length, text.data(), int32_t(text.size()), &status);
      checksum += size_t(length);
    }
  });
  Report("StdStringToNSString", ours8, iconv8, icu8);

  const double oursOut = Best([&] {
    for (const auto& text : strings) checksum += NSStringToStdString(text.get(), bytes) ? bytes.size() : 0;
  });
  const double iconvOut = Best([&] {
    // length() counts UTF-16 units, and iconv wants bytes.
    for (const auto& text : strings) checksum += Iconv(fromUtf16, text->utf16().data(), text->length() * 2, buffer);
  });
  const double icuOut = Best([&] {
    for (const auto& text : strings) {
      int32_t length = 0;
      UErrorCode status = U_ZERO_ERROR;
      u_strToUTF8(buffer.data(), int32_t(buffer.size()), &length, text->utf16().data(), int32_t(text->length()),
                  &status);
      checksum += size_t(length);
    }
  });
  Report("NSStringToStdString", oursOut, iconvOut, icuOut);

  const double oursWide = Best([&] {
    for (const auto& text : wide) checksum += WStringToNSString(text, target.get()) ? target->length() : 0;
  });
  const double iconvWide = Best([&] {
    for (const auto& text : wide) checksum += Iconv(wideToUtf16, text.data(), text.size() * 4, buffer);
  });
  const double icuWide = Best([&] {
    for (const auto& text : wide) {
      int32_t length = 0;
      UErrorCode status = U_ZERO_ERROR;
      u_strFromUTF32(units.data(), int32_t(units.size()), &length, reinterpret_cast<const UChar32*>(text.data()),
                     int32_t(text.size()), &status);
      checksum += size_t(length);
    }
  });
  Report("WStringToNSString", oursWide, iconvWide, icuWide);

  iconv_close(toUtf16);
  iconv_close(fromUtf16);
  iconv_close(wideToUtf16);
  std::printf("(checksum %zu)\n", checksum);
  return 0;
}
