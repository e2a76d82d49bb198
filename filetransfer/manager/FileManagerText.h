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
inline std::string Utf8Of(const wchar_t* text) { return WBASELIB::WideToUtf8String(text); }

inline std::wstring WideOf(const std::string& text) { return WBASELIB::Utf8ToWideString(text); }

// Copies at most capacity - 1 characters and the terminating zero.
inline void CopyWide(wchar_t* out, size_t capacity, const std::wstring& text) {
  const size_t n = std::min(text.size(), capacity - 1);
  std::wmemcpy(out, text.data(), n);
  out[n] = L'\0';
}

}  // namespace filemanager
