/*
 * Converts texts between character sets with iconv. The named functions measure their input and
 * hand it to ConvertText, which sets aside the terminating zero and calls ConvertCharset for the
 * work. Each conversion opens and closes its own descriptor, so calls share no state. Wide texts
 * are handled as UTF-32LE, which relies on a 4-byte little-endian wchar_t.
 */
#include "base/charset.h"

#include <iconv.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>

namespace WBASELIB {
namespace {

// Converts a text of inputBytes into out, keeping one unit of the output for the
// terminating zero. Answers the units written.
uint32_t ConvertText(const char* from, const char* to, const void* input, uint32_t inputBytes,
                     void* out, uint32_t outUnits, uint32_t unitBytes) {
  // A null text is refused before the empty case, although both have length 0. The test for zero
  // units also keeps outUnits - 1 below from wrapping round.
  if (!input || !out || outUnits == 0) return 0;
  if (inputBytes == 0) {
    std::memset(out, 0, unitBytes);
    // The 1 counts the zero itself, so an answer of 1 stands for an empty text as well as for one
    // unit of text.
    return 1;
  }
  // With 64 units of 4 bytes, 252 bytes are open to the conversion and the last 4 stay zero.
  const uint32_t room = (outUnits - 1) * unitBytes;
  std::memset(static_cast<char*>(out) + room, 0, unitBytes);  // ConvertCharset clears the rest
  return ConvertCharset(from, to, input, inputBytes, out, room) / unitBytes;
}

uint32_t WideBytes(const wchar_t* text) {
  return text ? static_cast<uint32_t>(std::wcslen(text) * sizeof(wchar_t)) : 0;
}

uint32_t ByteLength(const char* text) { return text ? static_cast<uint32_t>(std::strlen(text)) : 0; }

}  // namespace

uint32_t ConvertCharset(const char* from, const char* to, const void* input, uint32_t inputBytes,
                        void* output, uint32_t outputBytes) {
  if (!from || !to || !input || !output) return 0;
  if (inputBytes == 0) {
    if (outputBytes > 0) std::memset(output, 0, outputBytes);
    return 1;
  }
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
  // iconv writes no terminating zero, so the text ends only because the output was cleared
  // beforehand.
  std::memset(output, 0, outputBytes);
  char* in = const_cast<char*>(static_cast<const char*>(input));
  size_t inLeft = inputBytes;
  char* out = static_cast<char*>(output);
  size_t outLeft = outputBytes;
  // iconv moves the pointers and lowers the counts as it goes. Its result is not a length, so the
  // bytes written are worked out from what is left of the output.
  const size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
  iconv_close(cd);
  // This covers invalid or incomplete input and also an output that is too small; whatever was
  // converted until then remains in the output.
  if (rc == static_cast<size_t>(-1)) {
    std::fprintf(stderr, "iconv failed: %s\n", std::strerror(errno));
    errno = 0;
    return 0;
  }
  return static_cast<uint32_t>(outputBytes - outLeft);
}

uint32_t WideToAscii(const wchar_t* text, char* out, uint32_t outBytes) {
  return ConvertText("wchar_t", "ascii", text, WideBytes(text), out, outBytes, 1);
}

uint32_t Gb2312ToWide(const char* text, wchar_t* out, uint32_t outChars) {
  return ConvertText("GB2312", "UTF-32LE", text, ByteLength(text), out, outChars, sizeof(wchar_t));
}

uint32_t Utf8ToWide(const char* text, wchar_t* out, uint32_t outChars) {
  return ConvertText("UTF-8", "UTF-32LE", text, ByteLength(text), out, outChars, sizeof(wchar_t));
}

uint32_t WideToUtf8(const wchar_t* text, char* out, uint32_t outBytes) {
  return ConvertText("UTF-32LE", "utf-8", text, WideBytes(text), out, outBytes, 1);
}

std::wstring Utf8ToWideString(const std::string& text) {
  // A UTF-8 text never has more characters than bytes.
  std::wstring out(text.size() + 1, L'\0');
  if (text.empty() || Utf8ToWide(text.c_str(), out.data(), uint32_t(out.size())) == 0) return {};
  // Cuts the unused tail, since the buffer was sized by bytes: a 3-byte sequence for one character
  // gets 4 units and ends with length 1.
  out.resize(std::wcslen(out.c_str()));
  return out;
}

std::string WideToUtf8String(const wchar_t* text) {
  if (text == nullptr || *text == 0) return {};
  // At most 4 bytes per character and one for the zero: 3 characters get 13 bytes.
  std::string out(std::wcslen(text) * 4 + 1, '\0');
  if (WideToUtf8(text, out.data(), uint32_t(out.size())) == 0) return {};
  out.resize(std::strlen(out.c_str()));
  return out;
}

uint32_t Utf8ToGb2312(const char* text, char* out, uint32_t outBytes) {
  return ConvertText("utf-8", "gb2312", text, ByteLength(text), out, outBytes, 1);
}

uint32_t AsciiToUtf8(const char* text, char* out, uint32_t outBytes) {
  return ConvertText("ascii", "utf-8", text, ByteLength(text), out, outBytes, 1);
}

uint32_t AsciiToUnicode(const char* text, uint16_t* out, uint32_t outChars) {
  // glibc's "unicode" starts with a byte-order mark; the NTLM messages must not.
  return ConvertText("ascii", "UTF-16LE", text, ByteLength(text), out, outChars, sizeof(uint16_t));
}

uint32_t Utf16Length(const uint16_t* text) {
  uint32_t n = 0;
  if (text) {
    while (text[n] != 0) ++n;
  }
  return n;
}

char* StrToUpper(char* text) {
  if (!text) return nullptr;
  // The cast keeps bytes above 127 from reaching toupper as negative values, for which it is
  // undefined.
  for (char* p = text; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  return text;
}

char* StrToLower(char* text) {
  if (!text) return nullptr;
  for (char* p = text; *p; ++p) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  return text;
}

wchar_t* WideToLowerInPlace(wchar_t* text) {
  if (!text) return nullptr;
  // Only ASCII letters change, as a round trip through ASCII would do, but a longer
  // or non-ASCII text is neither cut nor cleared.
  for (wchar_t* p = text; *p; ++p) {
    // Letters keep their distance from the start of the alphabet: "C" is 2 past "A" and becomes
    // "c".
    if (*p >= L'A' && *p <= L'Z') *p = static_cast<wchar_t>(*p - L'A' + L'a');
  }
  return text;
}

}  // namespace WBASELIB
