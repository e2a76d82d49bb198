#pragma once
// Text conversions of the file manager: wide texts of the list records and the UTF-8
// the session and the file system take.
#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>

#include "base/charset.h"

namespace filemanager {

// "" for a null, empty or unconvertible text.
inline std::string Utf8Of(const wchar_t* text) {
  if (!text || !*text) return {};
  std::string out(std::wcslen(text) * 4 + 1, '\0');
  if (WBASELIB::WideToUtf8(text, out.data(), uint32_t(out.size())) == 0) return {};
  out.resize(std::strlen(out.c_str()));
  return out;
}

inline std::wstring WideOf(const std::string& text) {
  std::wstring out(text.size() + 1, L'\0');
  if (WBASELIB::Utf8ToWide(text.c_str(), out.data(), uint32_t(out.size())) == 0) return {};
  out.resize(std::wcslen(out.c_str()));
  return out;
}

// Copies at most capacity - 1 characters and the terminating zero.
inline void CopyWide(wchar_t* out, size_t capacity, const std::wstring& text) {
  const size_t n = std::min(text.size(), capacity - 1);
  std::wmemcpy(out, text.data(), n);
  out[n] = L'\0';
}

}  // namespace filemanager
