#pragma once
// Text in runs, each with its attributes: a foreground colour, a font, a paragraph style
// and a link value (the text of the link). Lengths and ranges count UTF-16 units.
// Leaves out: attachments, attributes other than these four.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/NSColor.h"
#include "platform/appkit/NSFont.h"
#include "platform/appkit/TextSystem.h"
#include "platform/foundation/NSGeometry.h"

struct NSParagraphStyle {
  NSTextAlignment alignment = NSTextAlignment::kLeft;
  double lineSpacing = 0, minimumLineHeight = 0, maximumLineHeight = 0;
  bool operator==(const NSParagraphStyle&) const = default;
};

struct NSTextAttributes {
  NSColorRef foregroundColor;  // null: the view's text colour
  NSFontRef font;              // null: the view's font
  std::optional<NSParagraphStyle> paragraphStyle;
  std::string link;  // empty: no link
  bool empty() const { return !foregroundColor && !font && !paragraphStyle && link.empty(); }
  bool operator==(const NSTextAttributes& other) const;
};

struct NSTextRun {
  std::u16string text;
  NSTextAttributes attributes;
};

class NSAttributedString {
 public:
  NSAttributedString() = default;
  explicit NSAttributedString(const std::string& utf8, NSTextAttributes attributes = {});
  static NSAttributedString fromUTF16(std::u16string text, NSTextAttributes attributes = {});

  const std::vector<NSTextRun>& runs() const { return m_runs; }
  unsigned long length() const { return m_length; }
  std::u16string utf16() const;
  std::string utf8() const;
  // A run next to one with equal attributes joins it.
  void append(const NSAttributedString& text);
  // The same for one run, taken over without a copy.
  void appendUTF16(std::u16string text, NSTextAttributes attributes = {});
  // At the end this is an append, whatever the length of the text before.
  void replaceCharactersInRange(NSRange range, const NSAttributedString& text);
  // The attributes at a unit; empty ones past the end.
  NSTextAttributes attributesAtIndex(unsigned long index) const;
  void clear();

 private:
  void appendRun(NSTextRun run);
  // The first `units` (at most the length) go, in place.
  void removeHead(unsigned long units);

  std::vector<NSTextRun> m_runs;
  unsigned long m_length = 0;
};
