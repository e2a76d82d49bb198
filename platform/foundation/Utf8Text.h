#pragma once
// Code points written as UTF-8. Pure function; any thread.
#include <string>

// Each code point in one to four bytes, as it stands (no check for surrogates or values
// above U+10FFFF).
std::string Utf8FromCodePoints(const std::u32string& text);
