#include "ui/bridges/conversions/GuidText.h"

#include <cstdio>
#include <string_view>

namespace {

constexpr int kFieldCount = 11;
constexpr size_t kFieldDigits[kFieldCount] = {8, 4, 4, 2, 2, 2, 2, 2, 2, 2, 2};

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

bool IsBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// The blanks and "0x" that strtoul skips, then 1 to maxDigits digits filling the field.
bool ParseField(std::u16string_view field, size_t maxDigits, uint32_t& value) {
  size_t at = 0;
  while (at < field.size() && IsBlank(field[at])) ++at;
  if (field.size() - at > 2 && field[at] == u'0' && (field[at + 1] == u'x' || field[at + 1] == u'X') &&
      HexDigit(field[at + 2]) >= 0)
    at += 2;
  const size_t digits = field.size() - at;
  if (digits == 0 || digits > maxDigits) return false;
  value = 0;
  for (; at < field.size(); ++at) {
    const int digit = HexDigit(field[at]);
    if (digit < 0) return false;
    value = value << 4 | uint32_t(digit);
  }
  return true;
}

}  // namespace

bool GuidToNSString(const GUID& guid, NSMutableString* text) {
  if (!text) return true;
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%08x,%04x,%04x,%02x,%02x,%02x,%02x,%02x,%02x,%02x,%02x", guid.Data1,
                guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4],
                guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  text->appendString(buffer);
  return true;
}

bool NSStringToGuid(const NSString* text, GUID& guid) {
  if (!text) return false;
  const std::u16string_view all = text->utf16();
  uint32_t fields[kFieldCount];
  size_t start = 0;
  for (int i = 0; i < kFieldCount; ++i) {
    if (start > all.size()) return false;  // fewer than eleven fields
    size_t end = all.find(u',', start);
    if (end == std::u16string_view::npos) end = all.size();
    if (!ParseField(all.substr(start, end - start), kFieldDigits[i], fields[i])) return false;
    start = end + 1;
  }
  GUID parsed;
  parsed.Data1 = fields[0];
  parsed.Data2 = uint16_t(fields[1]);
  parsed.Data3 = uint16_t(fields[2]);
  for (int i = 0; i < 8; ++i) parsed.Data4[i] = uint8_t(fields[3 + i]);
  guid = parsed;
  return true;
}
