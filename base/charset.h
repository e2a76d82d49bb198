#pragma once
// Character-set conversion over iconv between the wide texts of the interfaces
// (wchar_t, 32-bit UTF-32) and the byte texts of files, protocols and the platform.
// Pure functions of their arguments; safe from any thread.
//
// Failures answer 0 (never a negative count); an empty input writes a zero first
// character and answers 1. The text conversions always leave a zero character after
// what they wrote: a text that fills the whole output without room for it fails.
#include <cstdint>
#include <string>

namespace WBASELIB {

// Raw conversion: clears all outputBytes, converts with iconv and answers the bytes
// written. 0 for a null argument, an unknown charset or a failed conversion (then
// "iconv failed" and the system's reason go to the standard error stream).
uint32_t ConvertCharset(const char* from, const char* to, const void* input, uint32_t inputBytes,
                        void* output, uint32_t outputBytes);

// Answer bytes written.
uint32_t WideToAscii(const wchar_t* text, char* out, uint32_t outBytes);
uint32_t WideToUtf8(const wchar_t* text, char* out, uint32_t outBytes);
uint32_t Utf8ToGb2312(const char* text, char* out, uint32_t outBytes);
uint32_t AsciiToUtf8(const char* text, char* out, uint32_t outBytes);
// Answer wide characters written.
uint32_t Gb2312ToWide(const char* text, wchar_t* out, uint32_t outChars);
uint32_t Utf8ToWide(const char* text, wchar_t* out, uint32_t outChars);
// Whole texts, up to their first zero character: "" for an empty, null or unconvertible text.
std::wstring Utf8ToWideString(const std::string& text);
std::string WideToUtf8String(const wchar_t* text);
// UTF-16 little-endian without a byte-order mark; answers 16-bit units written.
uint32_t AsciiToUnicode(const char* text, uint16_t* out, uint32_t outChars);

// 16-bit units before the terminating zero (0 for null).
uint32_t Utf16Length(const uint16_t* text);
// Change the letters in place by the C library's case mapping; null gives null.
char* StrToUpper(char* text);
char* StrToLower(char* text);
// Lower-cases the ASCII letters of a wide text in place; other characters stay.
wchar_t* WideToLowerInPlace(wchar_t* text);

}  // namespace WBASELIB
