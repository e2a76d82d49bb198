/*
 * Keeps styled text as an ordered list of runs. Text is added through appendRun, which drops empty
 * runs, joins equal neighbours and counts the length, so m_length stays the sum of the run sizes.
 * Replacing takes one of three ways: an append at the end, a trim in place for a removal at the
 * head, or a rebuild of the list.
 */
#include "platform/appkit/NSAttributedString.h"

#include <algorithm>

#include "platform/foundation/NSString.h"

bool NSTextAttributes::operator==(const NSTextAttributes& other) const {
  // Null equals only null, so a run left to the view's colour does not join one that names that
  // same colour. The font follows the same rule.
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
  // Counted before the text is joined or moved away, as a moved string no longer has a dependable
  // size.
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

void NSAttributedString::appendUTF16(std::u16string text, NSTextAttributes attributes) {
  appendRun({std::move(text), std::move(attributes)});
}

void NSAttributedString::replaceCharactersInRange(NSRange range, const NSAttributedString& text) {
  const unsigned long start = std::min(range.location, m_length);
  // Measured from the clamped start, so a huge length cannot overflow: location 4 with the largest
  // length in a text of 10 units gives start 4 and end 10.
  const unsigned long end = start + std::min(range.length, m_length - start);
  if (start == m_length) return append(text);
  if (start == 0 && text.m_length == 0) return removeHead(end);
  // Runs wholly outside the range move over as they are: removing the head of a long
  // text costs its runs, not a copy of its characters.
  std::vector<NSTextRun> old;
  old.swap(m_runs);
  m_runs.reserve(old.size() + text.m_runs.size());
  // Starts from zero because appendRun counts each kept and inserted run again.
  m_length = 0;
  unsigned long at = 0;
  bool inserted = false;
  for (auto& run : old) {
    const unsigned long runStart = at, runEnd = at + run.text.size();
    at = runEnd;
    if (runEnd < start || (runEnd == start && end > start)) {
      appendRun(std::move(run));
      continue;
    }
    // Replacing {2, 2} in a single run "abcdef" keeps "ab" here, inserts the new text, then keeps
    // "ef" from offset 4 below.
    if (runStart < start) appendRun({run.text.substr(0, start - runStart), run.attributes});
    if (!inserted) {
      append(text);
      inserted = true;
    }
    if (runEnd > end) {
      if (runStart >= end) appendRun(std::move(run));
      else appendRun({run.text.substr(end - runStart), run.attributes});
    }
  }
  if (!inserted) append(text);
}

void NSAttributedString::removeHead(unsigned long units) {
  size_t whole = 0;
  unsigned long removed = 0;
  while (whole < m_runs.size() && removed + m_runs[whole].text.size() <= units) removed += m_runs[whole++].text.size();
  m_runs.erase(m_runs.begin(), m_runs.begin() + long(whole));
  // With runs of 3 and 5 units and 4 to remove, the first run goes whole and one unit leaves the
  // second.
  if (removed < units && !m_runs.empty()) m_runs.front().text.erase(0, units - removed);
  m_length -= units;
}

NSTextAttributes NSAttributedString::attributesAtIndex(unsigned long index) const {
  unsigned long at = 0;
  for (const auto& run : m_runs) {
    // The end is exclusive: after a first run of 3 units, index 3 belongs to the next run.
    if (index < at + run.text.size()) return run.attributes;
    at += run.text.size();
  }
  return {};
}

void NSAttributedString::clear() {
  m_runs.clear();
  m_length = 0;
}
