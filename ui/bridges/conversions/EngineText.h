#pragma once
// Texts between the interface and the engines' fixed wide buffers: names the engines
// write into 256-character buffers, and texts the adaptors hand to a render. Stateless;
// any thread.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Characters of the engines' wide text buffers.
inline constexpr size_t kEngineTextChars = 256;

// The wide text up to its first zero (or `chars`) as UTF-8, cut at a character boundary
// so that it fits `maxBytes` bytes; "" when it does not convert.
std::string EngineNameToUtf8(const wchar_t* text, size_t chars = kEngineTextChars,
                             size_t maxBytes = kEngineTextChars - 1);
// The UTF-8 text as a zero-filled wide buffer of kEngineTextChars, at most
// kEngineTextChars - 1 characters kept so that it is always terminated.
std::vector<wchar_t> EngineTextBuffer(std::string_view utf8);
