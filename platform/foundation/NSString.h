#pragma once
// UTF-16 strings over ICU, as the platform's string classes: lengths and ranges count
// UTF-16 units, composed characters are ICU grapheme clusters, whole-text regular
// expression matches use ICU's syntax (that of the platform's MATCHES predicate).
// A mutable string is an object of its own: two mutable strings are never one, and
// changing one in place is seen by everyone holding it.
// Leaves out: encodings other than UTF-8/UTF-16, locale-aware comparison, formats.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/NSGeometry.h"
#include "platform/foundation/NSObject.h"

class NSString : public NSObject {
 public:
  static std::shared_ptr<NSString> from(std::string_view utf8);
  static std::shared_ptr<NSString> fromUTF16(std::u16string text);
  explicit NSString(std::u16string text) : m_text(std::move(text)) {}

  const std::u16string& utf16() const { return m_text; }
  std::string utf8() const;
  unsigned long length() const { return m_text.size(); }
  char16_t characterAtIndex(unsigned long index) const { return m_text.at(index); }

  bool isEqual(const NSObject* other) const override;
  bool isEqualToString(std::string_view utf8) const;
  std::string description() const override { return utf8(); }

  bool hasPrefix(std::string_view utf8) const;
  bool containsString(std::string_view utf8) const;
  std::shared_ptr<NSString> substringFromIndex(unsigned long index) const;
  std::shared_ptr<NSString> substringWithRange(NSRange range) const;
  std::vector<std::shared_ptr<NSString>> componentsSeparatedByString(std::string_view separator) const;
  // Trims white space and line breaks (Unicode White_Space) at both ends.
  std::shared_ptr<NSString> stringByTrimmingWhitespaceAndNewlines() const;
  std::shared_ptr<NSString> uppercaseString() const;
  std::shared_ptr<NSString> lowercaseString() const;
  std::shared_ptr<NSString> stringByReplacingOccurrences(std::string_view of, std::string_view with) const;
  // The whole text matches the ICU pattern; an invalid pattern matches nothing.
  bool matchesPattern(std::string_view pattern) const;
  // Calls back with the range of each grapheme cluster, in order.
  void enumerateComposedCharacterSequences(const std::function<void(NSRange)>& each) const;
  // Leading decimal integer, as the platform reads one (white space, sign, digits; 0 if none).
  long long longLongValue() const;

 protected:
  std::u16string m_text;
};

class NSMutableString final : public NSString {
 public:
  static std::shared_ptr<NSMutableString> make(std::string_view utf8 = {});
  explicit NSMutableString(std::u16string text) : NSString(std::move(text)) {}
  void setString(const NSString& other) { m_text = other.utf16(); }
  void setString(std::string_view utf8);
  void setUTF16(std::u16string text) { m_text = std::move(text); }
  void appendString(std::string_view utf8);
  // In place: costs the units moved after the range, not the whole text.
  void replaceUTF16(size_t location, size_t length, std::u16string_view with) { m_text.replace(location, length, with); }
};

using NSStringRef = std::shared_ptr<NSString>;
