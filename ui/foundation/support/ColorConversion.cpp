/*
 * Turns hexadecimal text into an RGB colour. Both entry points cut six characters into three
 * pairs, and ReadPair scales each pair to the range 0 to 1.
 */
#include "ui/foundation/support/ColorConversion.h"

#include <string_view>

#include "platform/foundation/NSString.h"

namespace {

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// A pair read as the C library reads base 16: up to the first non-digit; 0 without one.
float ReadPair(std::u16string_view pair) {
  // "7F" gives 7, then 7 * 16 + 15 = 127, so about 0.498; "1G" stops at the G and gives 1 / 255.
  int value = 0;
  for (char16_t c : pair) {
    const int d = HexDigit(c);
    if (d < 0) break;
    value = value * 16 + d;
  }
  return float(value) / 255.0f;
}

}  // namespace

NSColorRef kq_rgbByHexString(std::string_view text, double alpha) {
  const auto s = NSString::from(text);
  const std::u16string_view t = s->utf16();
  if (t.size() < 6) return NSColor::colorWithRGBA(0, 0, 0, alpha);  // the client never passes one
  return NSColor::colorWithRGBA(ReadPair(t.substr(0, 2)), ReadPair(t.substr(2, 2)), ReadPair(t.substr(4, 2)), alpha);
}

NSColorRef hexStringToColor(std::string_view text) {
  const auto s = NSString::from(text)->stringByTrimmingWhitespaceAndNewlines()->uppercaseString();
  std::u16string_view t = s->utf16();
  if (t.size() < 6) return NSColor::blackColor();
  // Upper-casing has already turned "0x" into "0X". The order matters: "0X#12AB34" loses both
  // prefixes, while "#0X12AB34" loses only "#", keeps eight characters and ends as black.
  if (t.starts_with(u"0X")) t.remove_prefix(2);
  if (t.starts_with(u"#")) t.remove_prefix(1);
  if (t.size() != 6) return NSColor::blackColor();
  return NSColor::colorWithRGBA(ReadPair(t.substr(0, 2)), ReadPair(t.substr(2, 2)), ReadPair(t.substr(4, 2)), 1);
}
