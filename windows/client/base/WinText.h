#pragma once
// Text conversions of the Windows client, over the base library's iconv conversions.
//
// Wide text is wchar_t (std::wstring) as elsewhere in the project; char16_t is kept for
// UTF-16 layouts shared with other processes. Wide buffers are counted in UTF-16 units,
// as the client's callers size them: a character beyond the basic plane takes two.
// The "ANSI code page" is UTF-8 unless the process switches it to CP936 once, at
// start-up, with SetAnsiCodePage.
//
// Each conversion writes into the caller's buffer and answers the count written with
// the terminator (UTF-16 units or bytes). When the text with its terminator needs the
// whole buffer or more, or the text does not convert, nothing is written and 0 is
// answered. Safe from any thread.
#include <cstdint>
#include <string>

namespace WBASELIB::win {

enum class AnsiCodePage { kUtf8, kCp936 };

// Process-wide; set before other threads convert.
void SetAnsiCodePage(AnsiCodePage page);
AnsiCodePage GetAnsiCodePage();
// The iconv name of the current ANSI code page ("UTF-8" or "CP936").
const char* AnsiCharset();

// Any iconv code page to and from wide text, under the rules above.
uint32_t CodePageToWide(const char* charset, const char* text, wchar_t* out, uint32_t outUnits);
uint32_t WideToCodePage(const char* charset, const wchar_t* text, char* out, uint32_t outBytes);

uint32_t AnsiToWide(const char* text, wchar_t* out, uint32_t outUnits);
uint32_t WideToAnsi(const wchar_t* text, char* out, uint32_t outBytes);
uint32_t WideToUtf8(const wchar_t* text, char* out, uint32_t outBytes);
uint32_t Utf8ToWide(const char* text, wchar_t* out, uint32_t outUnits);
// UTF-8 to the ANSI code page through a wide copy.
uint32_t Utf8ToAnsi(const char* text, char* out, uint32_t outBytes);

// UTF-16 units the wide text takes, without a terminator.
uint32_t Utf16Units(const wchar_t* text);

// "%d.%d.%d.%d" of an address whose first octet is the low byte.
std::wstring IPv4ToWideString(uint32_t address);

}  // namespace WBASELIB::win
