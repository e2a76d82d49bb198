/*
 * Converts UTF-8 and UTF-32 texts to the interface's UTF-16 strings and UTF-16 back to UTF-8,
 * using ICU. Decoding goes to a temporary first, so a refused text leaves the target unchanged.
 */
#include "ui/bridges/conversions/StringBridging.h"

#include <unicode/ustring.h>

#include <climits>

// DecodeUtf32 reinterprets wchar_t as UChar32, which needs equal sizes.
static_assert(sizeof(wchar_t) == 4, "wide texts are UTF-32");

namespace {

// Strict decoding: ICU refuses ill-formed UTF-8 (overlong forms, encoded surrogates,
// values above U+10FFFF, cut sequences) and UTF-32 values that are no scalar.
bool DecodeUtf8(std::string_view text, std::u16string& out) {
  if (text.size() > INT32_MAX) return false;
  out.resize(text.size());  // never more UTF-16 units than UTF-8 bytes
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8(out.data(), int32_t(out.size()), &length, text.data(), int32_t(text.size()), &status);
  if (U_FAILURE(status)) return false;
  out.resize(size_t(length));
  return true;
}

bool DecodeUtf32(std::wstring_view text, std::u16string& out) {
  // Half the limit, because a value above U+FFFF takes two units and the doubled size must still
  // fit int32_t.
  if (text.size() > INT32_MAX / 2) return false;
  out.resize(text.size() * 2);
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF32(out.data(), int32_t(out.size()), &length, reinterpret_cast<const UChar32*>(text.data()),
                 int32_t(text.size()), &status);
  if (U_FAILURE(status)) return false;
  out.resize(size_t(length));
  return true;
}

}  // namespace

bool StdStringToNSString(std::string_view text, NSMutableString* target) {
  if (!target) return false;
  // Counts as success without touching the target; WStringToNSString answers false for an empty
  // text.
  if (text.empty()) return true;
  std::u16string decoded;
  if (!DecodeUtf8(text, decoded)) return false;
  target->setUTF16(std::move(decoded));
  return true;
}

bool NSStringToStdString(const NSString* text, std::string& out) {
  if (!text) return false;
  const std::u16string& units = text->utf16();
  if (units.size() > INT32_MAX / 3) return false;
  // Three bytes per unit is the worst case: U+20AC needs three, a surrogate pair four for its two
  // units. The U+FFFD put in place of a lone surrogate also takes three.
  std::string bytes(units.size() * 3, '\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(bytes.data(), int32_t(bytes.size()), &length, units.data(), int32_t(units.size()), 0xFFFD,
                     nullptr, &status);
  if (U_FAILURE(status)) return false;
  bytes.resize(size_t(length));
  out = std::move(bytes);
  return true;
}

// A failed conversion, such as from nil, yields an empty string.
std::string StdStringFromNSString(const NSString* text) {
  std::string out;
  NSStringToStdString(text, out);
  return out;
}

bool WStringToNSString(std::wstring_view text, NSMutableString* target) {
  if (!target || text.empty()) return false;
  std::u16string decoded;
  if (!DecodeUtf32(text, decoded)) return false;
  target->setUTF16(std::move(decoded));
  return true;
}
