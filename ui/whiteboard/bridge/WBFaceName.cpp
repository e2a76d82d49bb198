#include "ui/whiteboard/bridge/WBFaceName.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstring>

namespace {

bool IsUtf8(std::string_view bytes) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strFromUTF8(nullptr, 0, &length, bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  return status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status);
}

std::shared_ptr<NSString> FromGb18030(std::string_view bytes) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open("GB18030", &status);
  if (U_FAILURE(status)) return nullptr;
  // Stop at a byte sequence GB18030 does not define rather than substituting for it.
  ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  std::u16string text(bytes.size() * 2 + 1, u'\0');
  const int32_t length = ucnv_toUChars(converter, reinterpret_cast<UChar*>(text.data()),
                                       static_cast<int32_t>(text.size()), bytes.data(),
                                       static_cast<int32_t>(bytes.size()), &status);
  ucnv_close(converter);
  if (U_FAILURE(status)) return nullptr;
  text.resize(static_cast<size_t>(length));
  return NSString::fromUTF16(std::move(text));
}

}  // namespace

std::shared_ptr<NSString> WBTextFromCore(const char* text) {
  return text ? WBTextFromCore(std::string_view(text)) : nullptr;
}

std::shared_ptr<NSString> WBTextFromCore(std::string_view bytes) {
  return IsUtf8(bytes) ? NSString::from(bytes) : nullptr;
}

std::string_view WBFieldBytes(const char* field, size_t size) {
  if (!field) return {};
  const void* end = std::memchr(field, '\0', size);
  return {field, end ? static_cast<size_t>(static_cast<const char*>(end) - field) : size};
}

std::shared_ptr<NSString> WBFaceNameFromCore(std::string_view bytes) {
  if (IsUtf8(bytes)) return NSString::from(bytes);
  return FromGb18030(bytes);
}

size_t WBFaceNameToCore(const std::string& utf8, char* field, size_t capacity) {
  if (!field || capacity == 0) return 0;
  size_t length = std::min(utf8.size(), capacity - 1);
  // Back off continuation bytes so that the cut falls before a whole character.
  if (length < utf8.size())
    while (length > 0 && (static_cast<unsigned char>(utf8[length]) & 0xC0) == 0x80) --length;
  std::memset(field, 0, capacity);
  std::memcpy(field, utf8.data(), length);
  return length;
}
