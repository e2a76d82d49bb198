/*
 * Gathers helpers that keep no state of their own: frame and text measuring, conversion of loosely
 * typed values, pattern checks for form fields and version comparison. The conversions try one
 * type after another with ns_cast and end in an empty, zero or null result when none fits. The
 * free functions at the end are stricter and judge names by joining the emoji scan with the name
 * pattern.
 */
#include "ui/foundation/support/BLTools.h"

#include <cmath>
#include <cstdio>

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSValue.h"
#include "ui/foundation/widgets/BLLabel.h"

const char* const BLTools::kMobilePattern = "^\\d{11,32}$";
// The area code and the extension are optional: "62345678" and "010-62345678-12" both match, while
// a main number starting with 0 or 1 does not.
const char* const BLTools::kTelePhonePattern = "^(0[0-9]{2,3}\\-)?([2-9][0-9]{6,7})+(\\-[0-9]{1,6})?$";
const char* const BLTools::kEmailPattern = "[A-Z0-9a-z._]+@[A-Za-z0-9_.-]+\\.[A-Za-z0-9]{1,40}";
// The star lets an empty text pass, unlike the port pattern below, which needs at least one digit.
const char* const BLTools::kServerPattern = "^[a-z0-9A-Z._-]*$";
const char* const BLTools::kPortPattern = "^\\d+$";
const char* const BLTools::kVerificationCodePattern = "^\\d{1,6}$";
const char* const BLTools::kNamePattern = "^[_A-Za-z0-9\\u4e00-\u9fa5]+$";

NSRect BLTools::defaultWindowFrame(const NSSize* mainScreen) {
  if (!mainScreen) return NSMakeRect(-480, -312.5, 960, 625);
  // A 1440 x 900 screen gives the origin (240, 137.5). The fixed origin above is what this formula
  // yields for a 0 x 0 screen.
  return NSMakeRect(float((mainScreen->width - 960) * 0.5), float((mainScreen->height - 625) * 0.5), 960, 625);
}

double BLTools::getStringHeight(const NSString* text, double width, const NSFont& font) {
  if (!text) return 0;
  const NSSize one = TextSystem::current().sizeOfText(*text, font);
  if (width <= 0 || one.width <= width) return one.height;
  // The line count is estimated from the width on one line, without regard to word breaks: a text
  // 250 wide and 17 high in a width of 100 takes 3 lines, so 51.
  return one.height * std::ceil(one.width / width);
}

NSSize BLTools::getSizeWithText(const std::string& text, const NSFontRef& font) {
  // Measuring with a real label makes the size fit what a label shows; without a font the label's
  // own one counts.
  auto label = BLLabel::make();
  label->setStringValue(text);
  if (font) label->setFont(font);
  label->sizeToFit();
  return label->frame().size;
}

std::string BLTools::appVersion(bool withoutDots) {
  std::string version = NSBundle::mainBundle()->infoValue("CFBundleShortVersionString");
  std::fprintf(stderr, "Info: CFBundleShortVersionString = %s\n", version.c_str());
  // Different versions can become equal here, as "1.12" and "11.2" both give "112", so ordering
  // needs the dotted form.
  if (withoutDots) std::erase(version, '.');
  return version;
}

// Strings count in UTF-16 units; null and other types, numbers included, give 0.
unsigned long BLTools::secureCount(const Id& object) {
  if (auto array = ns_cast<NSArray>(object)) return array->count();
  if (auto dictionary = ns_cast<NSDictionary>(object)) return dictionary->count();
  if (auto text = ns_cast<NSString>(object)) return text->length();
  return 0;
}

std::shared_ptr<NSString> BLTools::intORStringToString(const Id& object) {
  // Fractions are dropped, so 3.7 becomes "3". A string comes back as the same object, not as a
  // copy.
  if (auto number = ns_cast<NSNumber>(object)) return NSString::from(std::to_string(number->integerValue()));
  if (auto text = ns_cast<NSString>(object)) return text;
  return nullptr;
}

bool BLTools::isValidString(const Id& object) {
  auto text = intORStringToString(object);
  // "<null>" is how NSNull describes itself and "(null)" is how Foundation formats nil, so both
  // count as no value.
  return text && text->length() > 0 && !text->isEqualToString("<null>") && !text->isEqualToString("(null)");
}

std::shared_ptr<NSMutableString> BLTools::secureString(const Id& object) {
  if (!object) return NSMutableString::make();
  // Going through the description turns numbers and containers into text as well. The result is a
  // new string that the caller may edit, and it is not null.
  auto description = NSString::from(object->description());
  return isValidString(description) ? NSMutableString::make(description->utf8()) : NSMutableString::make();
}

bool BLTools::validateMobilePhoneNum(const std::string& t) { return NSString::from(t)->matchesPattern(kMobilePattern); }
bool BLTools::validateTelePhoneNum(const std::string& t) { return NSString::from(t)->matchesPattern(kTelePhonePattern); }
bool BLTools::validateEmail(const std::string& t) { return NSString::from(t)->matchesPattern(kEmailPattern); }
bool BLTools::validateServer(const std::string& t) { return NSString::from(t)->matchesPattern(kServerPattern); }
bool BLTools::validatePort(const std::string& t) { return NSString::from(t)->matchesPattern(kPortPattern); }
bool BLTools::validatePhoneVerificationCode(const std::string& t) {
  return NSString::from(t)->matchesPattern(kVerificationCodePattern);
}

namespace {

// Numeric comparison of two digit strings of any length ("10" after "9").
int CompareNumeric(const std::string& a, const std::string& b) {
  // Leading zeros go, but one character stays, so "000" becomes "0". After that the longer string
  // is the larger number and equal lengths compare digit by digit, which avoids integer overflow:
  // "007" against "10" is "7" against "10" and sorts first.
  auto strip = [](const std::string& s) {
    size_t at = 0;
    while (at + 1 < s.size() && s[at] == '0') ++at;
    return s.substr(at);
  };
  const std::string x = strip(a), y = strip(b);
  if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
  return x.compare(y) < 0 ? -1 : x.compare(y) > 0 ? 1 : 0;
}

std::vector<std::string> SplitDots(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  // Empty parts are kept: "1..2" gives "1", "" and "2". The push after the loop adds the last
  // part, so the result has at least one.
  for (size_t at; (at = text.find('.', start)) != std::string::npos; start = at + 1) parts.push_back(text.substr(start, at - start));
  parts.push_back(text.substr(start));
  return parts;
}

}  // namespace

NSComparisonResult BLTools::compareWithVersion1(const std::string& version1, const std::string& version2) {
  const auto a = SplitDots(version1), b = SplitDots(version2);
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    // The shorter version is padded with "0": "1.2" equals "1.2.0", and "1.10" comes after "1.9".
    const int order = CompareNumeric(i < a.size() ? a[i] : "0", i < b.size() ? b[i] : "0");
    if (order) return order < 0 ? NSComparisonResult::kOrderedAscending : NSComparisonResult::kOrderedDescending;
  }
  return NSComparisonResult::kOrderedSame;
}

bool isEmoji(const NSString& text) {
  const auto& u = text.utf16();
  bool found = false;
  text.enumerateComposedCharacterSequences([&](NSRange r) {
    // Once a match is found the rest must be skipped, since a plain letter after it would set
    // found back to false.
    if (found) return;
    const char16_t first = u[r.location];
    if (first >= 0xD800 && first <= 0xDBFF) {
      // A high surrogate without its partner has no second unit to read.
      if (r.length < 2) return;
      // Joins the surrogate pair into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
      // 0x1F600, which lies in the range below.
      const uint32_t cp = 0x10000 + ((uint32_t(first) - 0xD800) << 10) + (uint32_t(u[r.location + 1]) - 0xDC00);
      found = cp >= 0x1D000 && cp <= 0x1F77F;
    } else if (r.length >= 2) {
      // U+20E3 is the combining keycap, as in a digit drawn inside a key.
      found = u[r.location + 1] == 0x20E3;
    } else {
      found = (first >= 0x2100 && first <= 0x27FF) || (first >= 0x2B05 && first <= 0x2B07) ||
              (first >= 0x2934 && first <= 0x2935) || (first >= 0x3297 && first <= 0x3299) || first == 0x00A9 ||
              first == 0x00AE || first == 0x2B1B || first == 0x2B1C || first == 0x2B50 || first == 0x2B55 ||
              first == 0x303D || first == 0x3030;
    }
  });
  return found;
}

bool hasIllegalCharacter(const NSString& text) {
  // The pattern asks for at least one character, so an empty text counts as illegal too.
  return text.utf16().find(u' ') != std::u16string::npos || !text.matchesPattern(BLTools::kNamePattern);
}

bool bl_isValidString(const Id& object) {
  // Only strings qualify here; a number is refused, although BLTools::isValidString accepts one.
  auto text = ns_cast<NSString>(object);
  if (!text || text->length() == 0) return false;
  if (text->isEqualToString("<null>") || text->isEqualToString("(null)")) return false;
  return !isEmoji(*text) && !hasIllegalCharacter(*text);
}

bool kq_isEmptyString(const NSString* text) { return !text || text->stringByTrimmingWhitespaceAndNewlines()->length() == 0; }
