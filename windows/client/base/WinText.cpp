/*
 * Conversions run through a scratch buffer first and reach the caller's buffer only once the whole
 * result is known to fit, so a failure leaves that buffer untouched. Wide text is handed to the
 * converter as UTF-32LE, which relies on a four-byte wchar_t. The ANSI variants look up the
 * process-wide code page on each call and then share the two general functions with the UTF-8
 * variants.
 */
#include "windows/client/base/WinText.h"

#include <atomic>
#include <cstring>
#include <cwchar>
#include <vector>

#include "base/charset.h"
#include "base/ipaddr.h"

namespace WBASELIB::win {

namespace {

std::atomic<AnsiCodePage> g_ansiPage{AnsiCodePage::kUtf8};

// Bytes a wide text can take in any supported code page, terminator included.
size_t NarrowBound(size_t chars) { return chars * 4 + 4; }

}  // namespace

void SetAnsiCodePage(AnsiCodePage page) { g_ansiPage.store(page); }
AnsiCodePage GetAnsiCodePage() { return g_ansiPage.load(); }
const char* AnsiCharset() { return GetAnsiCodePage() == AnsiCodePage::kCp936 ? "CP936" : "UTF-8"; }

uint32_t Utf16Units(const wchar_t* text) {
  if (text == nullptr) return 0;
  uint32_t units = 0;
  // "A" followed by U+1F600 gives 1 + 2 = 3 units, though it is two wchar_t.
  for (; *text != 0; ++text) units += uint32_t(*text) > 0xFFFF ? 2 : 1;
  return units;
}

uint32_t CodePageToWide(const char* charset, const char* text, wchar_t* out, uint32_t outUnits) {
  if (charset == nullptr || text == nullptr || out == nullptr) return 0;
  const size_t bytes = std::strlen(text);
  // Each input byte yields at most one character.
  std::vector<wchar_t> wide(bytes + 1, 0);
  // Empty text bypasses the converter, whose 0 means failure; it still succeeds here, with a lone
  // terminator and the answer 1.
  if (bytes > 0) {
    const uint32_t written = ConvertCharset(charset, "UTF-32LE", text, uint32_t(bytes), wide.data(),
                                            uint32_t(wide.size() * sizeof(wchar_t)));
    if (written == 0) return 0;
  }
  const uint32_t needed = Utf16Units(wide.data()) + 1;
  // The fit is strict: "abc" needs 4 units, so a buffer of 4 is refused and one of 5 accepted.
  // Units are never fewer than characters, so the wchar_t copy below stays within outUnits.
  if (needed >= outUnits) return 0;
  std::wmemcpy(out, wide.data(), std::wcslen(wide.data()) + 1);
  return needed;
}

uint32_t WideToCodePage(const char* charset, const wchar_t* text, char* out, uint32_t outBytes) {
  if (charset == nullptr || text == nullptr || out == nullptr) return 0;
  const size_t chars = std::wcslen(text);
  std::vector<char> narrow(NarrowBound(chars), 0);
  if (chars > 0) {
    // The converter is offered one byte less than the buffer holds, so the last byte stays zero
    // and the strlen below finds an end.
    const uint32_t written = ConvertCharset("UTF-32LE", charset, text, uint32_t(chars * sizeof(wchar_t)),
                                            narrow.data(), uint32_t(narrow.size() - 1));
    if (written == 0) return 0;
  }
  const uint32_t needed = uint32_t(std::strlen(narrow.data())) + 1;
  if (needed >= outBytes) return 0;
  std::memcpy(out, narrow.data(), needed);
  return needed;
}

uint32_t AnsiToWide(const char* text, wchar_t* out, uint32_t outUnits) {
  return CodePageToWide(AnsiCharset(), text, out, outUnits);
}
uint32_t WideToAnsi(const wchar_t* text, char* out, uint32_t outBytes) {
  return WideToCodePage(AnsiCharset(), text, out, outBytes);
}
uint32_t WideToUtf8(const wchar_t* text, char* out, uint32_t outBytes) {
  return WideToCodePage("UTF-8", text, out, outBytes);
}
uint32_t Utf8ToWide(const char* text, wchar_t* out, uint32_t outUnits) {
  return CodePageToWide("UTF-8", text, out, outUnits);
}

uint32_t Utf8ToAnsi(const char* text, char* out, uint32_t outBytes) {
  if (text == nullptr) return 0;
  const size_t bytes = std::strlen(text);
  // n bytes give at most n units plus a terminator, and 2n + 2 is above that even for n = 0, so
  // the strict size check cannot refuse this step.
  std::vector<wchar_t> wide(bytes * 2 + 2, 0);
  if (Utf8ToWide(text, wide.data(), uint32_t(wide.size())) == 0) return 0;
  return WideToAnsi(wide.data(), out, outBytes);
}

std::wstring IPv4ToWideString(uint32_t address) {
  char narrow[kIpTextSize] = {};
  IPv4ToString(address, narrow);
  return std::wstring(narrow, narrow + std::strlen(narrow));
}

}  // namespace WBASELIB::win
