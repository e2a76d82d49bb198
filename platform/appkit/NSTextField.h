#pragma once
// A text field used as a label: its text, font, colours, alignment, line break mode and
// the editing flags as inspectable state; drawn on one line through the current text
// measurer, cut with an ellipsis when it does not fit. sizeToFit sizes it to its cell:
// the text's size with 2 points of inset on the left and right.
// Leaves out: editing (field editor, selection, formatters), bezels, multi-line layout.
#include <memory>
#include <string>

#include "platform/appkit/NSView.h"
#include "platform/appkit/TextSystem.h"

enum class NSLineBreakMode { kByWordWrapping = 0, kByCharWrapping = 1, kByClipping = 2, kByTruncatingTail = 4 };

class NSTextField : public NSView {
 public:
  static std::shared_ptr<NSTextField> make(NSRect frame = {});
  explicit NSTextField(NSRect frame = {});

  std::string stringValue() const { return m_text->utf8(); }
  const NSString& string() const { return *m_text; }
  void setStringValue(const std::string& text);
  NSFontRef font() const { return m_font; }
  void setFont(NSFontRef font);
  NSColorRef textColor() const { return m_textColor; }
  void setTextColor(NSColorRef color);
  NSColorRef backgroundColor() const { return m_backgroundColor; }
  void setBackgroundColor(NSColorRef color);
  bool drawsBackground() const { return m_drawsBackground; }
  void setDrawsBackground(bool draws) { m_drawsBackground = draws; }
  NSTextAlignment alignment() const { return m_alignment; }
  void setAlignment(NSTextAlignment alignment);
  NSLineBreakMode lineBreakMode() const { return m_lineBreakMode; }
  void setLineBreakMode(NSLineBreakMode mode) { m_lineBreakMode = mode; }

  bool isEditable() const { return m_editable; }
  void setEditable(bool on) { m_editable = on; }
  bool isSelectable() const { return m_selectable; }
  void setSelectable(bool on) { m_selectable = on; }
  bool isBordered() const { return m_bordered; }
  void setBordered(bool on) { m_bordered = on; }
  bool isBezeled() const { return m_bezeled; }
  void setBezeled(bool on) { m_bezeled = on; }
  long maximumNumberOfLines() const { return m_maxLines; }
  void setMaximumNumberOfLines(long lines) { m_maxLines = lines; }
  bool allowsEditingTextAttributes() const { return m_allowsEditingTextAttributes; }
  void setAllowsEditingTextAttributes(bool on) { m_allowsEditingTextAttributes = on; }

  NSSize cellSize() const;
  void sizeToFit();
  NSSize intrinsicContentSize() const override { return cellSize(); }
  void drawRect(cairo_t* cr, NSRect dirtyRect) override;

  static constexpr double kHorizontalInset = 2;

 private:
  std::shared_ptr<NSString> m_text;
  NSFontRef m_font;
  NSColorRef m_textColor;
  NSColorRef m_backgroundColor;
  bool m_drawsBackground = false;
  NSTextAlignment m_alignment = NSTextAlignment::kLeft;
  NSLineBreakMode m_lineBreakMode = NSLineBreakMode::kByClipping;
  bool m_editable = true, m_selectable = true, m_bordered = false, m_bezeled = true;
  bool m_allowsEditingTextAttributes = false;
  long m_maxLines = 0;
};
