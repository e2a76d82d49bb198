#include "ui/bridges/conversions/EngineText.h"

#include <algorithm>

#include "base/Utf8Cut.h"
#include "base/charset.h"

std::string EngineNameToUtf8(const wchar_t* text, size_t chars, size_t maxBytes) {
  if (!text) return {};
  // The engine may fill the whole buffer without a terminating zero.
  const std::wstring whole(text, std::find(text, text + chars, L'\0'));
  std::string utf8 = WBASELIB::WideToUtf8String(whole.c_str());
  utf8.resize(WBASELIB::Utf8CutLength(utf8.data(), utf8.size(), maxBytes));
  return utf8;
}

std::vector<wchar_t> EngineTextBuffer(std::string_view utf8) {
  std::vector<wchar_t> buffer(kEngineTextChars, L'\0');
  const std::wstring whole = WBASELIB::Utf8ToWideString(std::string(utf8));
  const size_t kept = std::min(whole.size(), kEngineTextChars - 1);
  std::copy_n(whole.data(), kept, buffer.data());
  return buffer;
}
