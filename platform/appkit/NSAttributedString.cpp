#include "platform/appkit/NSAttributedString.h"

#include <algorithm>

#include "platform/foundation/NSString.h"

bool NSTextAttributes::operator==(const NSTextAttributes& other) const {
  const bool sameColor = foregroundColor == other.foregroundColor ||
                         (foregroundColor && other.foregroundColor && foregroundColor->isEqual(other.foregroundColor.get()));
  const bool sameFont = font == other.font || (font && other.font && font->isEqual(other.font.get()));
  return sameColor && sameFont && paragraphStyle == other.paragraphStyle && link == other.link;
}

NSAttributedString::NSAttributedString(const std::string& utf8, NSTextAttributes attributes) {
  appendRun({NSString::from(utf8)->utf16(), std::move(attributes)});
}

NSAttributedString NSAttributedString::fromUTF16(std::u16string text, NSTextAttributes attributes) {
  NSAttributedString string;
  string.appendRun({std::move(text), std::move(attributes)});
  return string;
}

std::u16string NSAttributedString::utf16() const {
  std::u16string text;
  text.reserve(m_length);
  for (const auto& run : m_runs) text += run.text;
  return text;
}

std::string NSAttributedString::utf8() const { return NSString::fromUTF16(utf16())->utf8(); }

void NSAttributedString::appendRun(NSTextRun run) {
  if (run.text.empty()) return;
  m_length += run.text.size();
  if (!m_runs.empty() && m_runs.back().attributes == run.attributes) {
    m_runs.back().text += run.text;
    return;
  }
  m_runs.push_back(std::move(run));
}

void NSAttributedString::append(const NSAttributedString& text) {
  for (const auto& run : text.m_runs) appendRun(run);
}

void NSAttributedString::replaceCharactersInRange(NSRange range, const NSAttributedString& text) {
  const unsigned long start = std::min(range.location, m_length);
  const unsigned long end = start + std::min(range.length, m_length - start);
  if (start == m_length) return append(text);
  std::vector<NSTextRun> old;
  old.swap(m_runs);
  m_length = 0;
  unsigned long at = 0;
  bool inserted = false;
  for (auto& run : old) {
    const unsigned long runEnd = at + run.text.size();
    if (at < start) appendRun({run.text.substr(0, std::min(runEnd, start) - at), run.attributes});
    if (!inserted && runEnd >= start) {
      append(text);
      inserted = true;
    }
    if (runEnd > end) appendRun({run.text.substr(std::max(at, end) - at), run.attributes});
    at = runEnd;
  }
  if (!inserted) append(text);
}

NSTextAttributes NSAttributedString::attributesAtIndex(unsigned long index) const {
  unsigned long at = 0;
  for (const auto& run : m_runs) {
    if (index < at + run.text.size()) return run.attributes;
    at += run.text.size();
  }
  return {};
}

void NSAttributedString::clear() {
  m_runs.clear();
  m_length = 0;
}
