#pragma once
// The mask of scrambled log files: every byte of such a file is XORed with one fixed
// byte. It only keeps casual readers out; it is not encryption. Any thread.
#include <cstddef>
#include <string>
#include <string_view>

namespace Corvalink {

inline constexpr unsigned char kLogScrambleMask = 0x6B;

// Masks or unmasks (the same operation) n bytes in place.
inline void ScrambleLogBytes(char* data, size_t n) {
  for (size_t i = 0; i < n; ++i) data[i] = char(static_cast<unsigned char>(data[i]) ^ kLogScrambleMask);
}

// The clear text of a scrambled log file's contents.
std::string DecodeScrambledLog(std::string_view scrambled);

}  // namespace Corvalink
