#include "platform/foundation/NSString.h"

#include <unicode/brkiter.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

namespace {

icu::UnicodeString Wrap(const std::u16string& text) {
  return icu::UnicodeString(false, text.data(), int32_t(text.size()));
}

std::u16string Unwrap(const icu::UnicodeString& text) {
  return std::u16string(text.getBuffer(), size_t(text.length()));
}

std::u16string FromUTF8(std::string_view utf8) {
  // Empty and ASCII texts (most names, ids and every new empty string) need no decoder:
  // each byte is its own UTF-16 unit.
  bool ascii = true;
  for (char byte : utf8) ascii = ascii && static_cast<unsigned char>(byte) < 0x80;
  if (ascii) return std::u16string(utf8.begin(), utf8.end());
  return Unwrap(icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), int32_t(utf8.size()))));
}

}  // namespace

std::shared_ptr<NSString> NSString::from(std::string_view utf8) { return std::make_shared<NSString>(FromUTF8(utf8)); }

std::shared_ptr<NSString> NSString::fromUTF16(std::u16string text) { return std::make_shared<NSString>(std::move(text)); }

std::string NSString::utf8() const {
  std::string out;
  Wrap(m_text).toUTF8String(out);
  return out;
}

bool NSString::isEqual(const NSObject* other) const {
  auto text = dynamic_cast<const NSString*>(other);
  return text && text->m_text == m_text;
}

bool NSString::isEqualToString(std::string_view utf8) const { return m_text == FromUTF8(utf8); }

bool NSString::hasPrefix(std::string_view utf8) const {
  const auto prefix = FromUTF8(utf8);
  return m_text.compare(0, prefix.size(), prefix) == 0 && prefix.size() <= m_text.size();
}

bool NSString::containsString(std::string_view utf8) const {
  const auto part = FromUTF8(utf8);
  return !part.empty() && m_text.find(part) != std::u16string::npos;
}

std::shared_ptr<NSString> NSString::substringFromIndex(unsigned long index) const {
  return fromUTF16(index >= m_text.size() ? std::u16string() : m_text.substr(index));
}

std::shared_ptr<NSString> NSString::substringWithRange(NSRange range) const {
  if (range.location > m_text.size()) return fromUTF16({});
  return fromUTF16(m_text.substr(range.location, range.length));
}

std::vector<std::shared_ptr<NSString>> NSString::componentsSeparatedByString(std::string_view separator) const {
  const auto sep = FromUTF8(separator);
  std::vector<std::shared_ptr<NSString>> parts;
  if (sep.empty()) return {fromUTF16(m_text)};
  size_t start = 0;
  for (size_t at; (at = m_text.find(sep, start)) != std::u16string::npos; start = at + sep.size())
    parts.push_back(fromUTF16(m_text.substr(start, at - start)));
  parts.push_back(fromUTF16(m_text.substr(start)));
  return parts;
}

std::shared_ptr<NSString> NSString::stringByTrimmingWhitespaceAndNewlines() const {
  const icu::UnicodeString text = Wrap(m_text);
  int32_t begin = 0, end = text.length();
  while (begin < end && u_isUWhiteSpace(text.char32At(begin))) begin = text.moveIndex32(begin, 1);
  while (end > begin) {
    const int32_t before = text.moveIndex32(end, -1);
    if (!u_isUWhiteSpace(text.char32At(before))) break;
    end = before;
  }
  return fromUTF16(m_text.substr(size_t(begin), size_t(end - begin)));
}

std::shared_ptr<NSString> NSString::uppercaseString() const {
  icu::UnicodeString text(m_text.data(), int32_t(m_text.size()));
  return fromUTF16(Unwrap(text.toUpper(icu::Locale::getRoot())));
}

std::shared_ptr<NSString> NSString::lowercaseString() const {
  icu::UnicodeString text(m_text.data(), int32_t(m_text.size()));
  return fromUTF16(Unwrap(text.toLower(icu::Locale::getRoot())));
}

std::shared_ptr<NSString> NSString::stringByReplacingOccurrences(std::string_view of, std::string_view with) const {
  const auto from = FromUTF8(of), to = FromUTF8(with);
  std::u16string out = m_text;
  if (from.empty()) return fromUTF16(out);
  for (size_t at = 0; (at = out.find(from, at)) != std::u16string::npos; at += to.size()) out.replace(at, from.size(), to);
  return fromUTF16(out);
}

bool NSString::matchesPattern(std::string_view pattern) const {
  UErrorCode status = U_ZERO_ERROR;
  icu::RegexMatcher matcher(icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), int32_t(pattern.size()))), 0,
                            status);
  if (U_FAILURE(status)) return false;
  const icu::UnicodeString text = Wrap(m_text);
  matcher.reset(text);
  const bool whole = matcher.matches(status);
  return U_SUCCESS(status) && whole;
}

void NSString::enumerateComposedCharacterSequences(const std::function<void(NSRange)>& each) const {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> graphemes(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) return;
  const icu::UnicodeString text = Wrap(m_text);
  graphemes->setText(text);
  int32_t start = graphemes->first();
  for (int32_t end = graphemes->next(); end != icu::BreakIterator::DONE; start = end, end = graphemes->next())
    each(NSRange{static_cast<unsigned long>(start), static_cast<unsigned long>(end - start)});
}

long long NSString::longLongValue() const {
  size_t at = 0;
  while (at < m_text.size() && u_isUWhiteSpace(m_text[at])) ++at;
  bool negative = false;
  if (at < m_text.size() && (m_text[at] == u'-' || m_text[at] == u'+')) negative = m_text[at++] == u'-';
  long long value = 0;
  for (; at < m_text.size() && m_text[at] >= u'0' && m_text[at] <= u'9'; ++at) {
    if (value > (INT64_MAX - 9) / 10) return negative ? INT64_MIN : INT64_MAX;
    value = value * 10 + (m_text[at] - u'0');
  }
  return negative ? -value : value;
}

std::shared_ptr<NSMutableString> NSMutableString::make(std::string_view utf8) {
  return std::make_shared<NSMutableString>(FromUTF8(utf8));
}

void NSMutableString::setString(std::string_view utf8) { m_text = FromUTF8(utf8); }

void NSMutableString::appendString(std::string_view utf8) { m_text += FromUTF8(utf8); }
