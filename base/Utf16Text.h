#pragma once
// Wide texts of the Windows client: held as wchar_t (one code point each here), but
// every length the protocol states counts UTF-16 code units, as the peers count them.
// A cut never splits a character that takes two units (a surrogate pair there).
// Pure functions; safe from any thread.
#include <cstdint>
#include <string>

namespace WBASELIB {

// UTF-16 units the text takes (two for a code point above 0xFFFF).
uint32_t Utf16Units(const std::wstring& text);
// Strict UTF-8 to a wide text of at most maxUnits UTF-16 units. False (out cleared)
// for a null text, malformed UTF-8, a surrogate or a code point above 0x10FFFF, or a
// text longer than maxUnits.
bool Utf8ToWideWithin(const char* text, uint32_t maxUnits, std::wstring* out);
// The text in UTF-8; false (out cleared) when it holds a value that is no character.
bool WideToUtf8String(const std::wstring& text, std::string* out);
// Keeps the longest prefix of at most maxUnits UTF-16 units.
std::wstring CutToUtf16Units(const std::wstring& text, uint32_t maxUnits);

}  // namespace WBASELIB
