#pragma once
// Random records for the conversion tests: every field drawn from a fixed seed, ids
// across the whole u32 range, signed values of both signs, texts mixing ASCII, CJK and
// astral emoji.
#include <cstdint>
#include <random>
#include <string>

#include "platform/foundation/Utf8Text.h"

namespace convtest {

class Random {
 public:
  explicit Random(uint32_t seed) : m_engine(seed) {}

  template <class T>
  T Int() {
    return T(std::uniform_int_distribution<uint64_t>()(m_engine));
  }
  // A code point that is ASCII, CJK or an emoji, a third of the time each.
  char32_t Char() {
    switch (std::uniform_int_distribution<int>(0, 2)(m_engine)) {
      case 0: return char32_t(std::uniform_int_distribution<int>(0x20, 0x7E)(m_engine));
      case 1: return char32_t(std::uniform_int_distribution<int>(0x4E00, 0x9FFF)(m_engine));
      default: return char32_t(std::uniform_int_distribution<int>(0x1F600, 0x1F64F)(m_engine));
    }
  }
  std::u32string Text32(size_t maxChars = 12) {
    std::u32string text(std::uniform_int_distribution<size_t>(0, maxChars)(m_engine), U' ');
    for (char32_t& c : text) c = Char();
    return text;
  }
  std::string Text(size_t maxChars = 12) { return Utf8FromCodePoints(Text32(maxChars)); }
  std::wstring Wide(size_t maxChars = 12) {
    const std::u32string text = Text32(maxChars);
    return std::wstring(text.begin(), text.end());
  }

 private:
  std::mt19937_64 m_engine;
};

}  // namespace convtest
