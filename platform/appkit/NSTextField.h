#pragma once
// A text field: a label, or an input edited through its window's field editor.
// Text, font, colours, alignment, line break mode, placeholder and the editing flags;
// drawn by its cell on one line through the current text measurer (wrapped at the
// width when the line break mode wraps and more than one line is allowed), cut with an
// ellipsis when it does not fit. sizeToFit sizes it to its cell: the text's size with 2
// points of inset on the left and right. The text's size and its wrapped layout are kept
// until the text, the font (or the layout's width) or the current measurer changes, so a
// field that is only moved or drawn again lays nothing out.
// Editing: becoming first responder (or a click) puts the field editor over the cell's
// editing rectangle and hands it the focus; the field follows the editor's text, checks
// each edit with its formatter, and tells its delegate that editing began, that the text
// changed and that editing ended (when the editor gives up the focus).
// A disabled field (enabled NO) takes no focus, press or editing and draws its text and
// placeholder in the disabled grey of the stand-in's controls (kDisabledGrey, as a
// disabled button's title); setting it disabled ends its editing.
// Leaves out: bezel artwork, actions on Return, tab order.
#include <memory>
#include <string>

#include "platform/appkit/NSFormatter.h"
#include "platform/appkit/NSTextView.h"
#include "platform/appkit/NSView.h"
#include "platform/appkit/TextSystem.h"

enum class NSLineBreakMode { kByWordWrapping = 0, kByCharWrapping = 1, kByClipping = 2, kByTruncatingTail = 4 };

class NSTextField;

// Draws a text field and places its field editor; subclasses move the rectangles.
class NSTextFieldCell : public NSObject {
 public:
  // Where the text is drawn inside the bounds.
  virtual NSRect titleRectForBounds(NSRect bounds) const;
  // The field's whole look: background, then the interior in the title rectangle.
  virtual void drawWithFrame(cairo_t* cr, NSRect frame, NSTextField& view);
  // The text (or the placeholder when there is none) in `frame`.
  virtual void drawInteriorWithFrame(cairo_t* cr, NSRect frame, NSTextField& view);
  // Where the field editor goes while the field is edited (the frame the platform's
  // selectWithFrame: passes on).
  virtual NSRect editingRectForFrame(NSRect frame) const { return titleRectForBounds(frame); }
  virtual void drawFocusRingMaskWithFrame(cairo_t*, NSRect, NSTextField&) {}
  bool isScrollable() const { return m_scrollable; }
  void setScrollable(bool on) { m_scrollable = on; }
  // NSFocusRingTypeNone is false.
  bool showsFocusRing() const { return m_focusRing; }
  void setShowsFocusRing(bool shown) { m_focusRing = shown; }

 private:
  bool m_scrollable = false;
  bool m_focusRing = true;
};
using NSTextFieldCellRef = std::shared_ptr<NSTextFieldCell>;

// What a text field tells its delegate; notifications carry the field as object.
class NSTextFieldDelegate {
 public:
  virtual ~NSTextFieldDelegate() = default;
  virtual void controlTextDidBeginEditing(const NSNotification&) {}
  virtual void controlTextDidChange(const NSNotification&) {}
  virtual void controlTextDidEndEditing(const NSNotification&) {}
};

class NSTextField : public NSView, public NSTextDelegate {
 public:
  static std::shared_ptr<NSTextField> make(NSRect frame = {});
  explicit NSTextField(NSRect frame = {});

  // The field editor's text while the field is edited.
  std::string stringValue() const { return string().utf8(); }
  const NSString& string() const;
  // Also the field editor's text while the field is edited.
  void setStringValue(const std::string& text);
  const std::string& placeholderString() const { return m_placeholder; }
  void setPlaceholderString(const std::string& text);

  const NSTextFieldCellRef& cell() const { return m_cell; }
  void setCell(NSTextFieldCellRef cell);
  std::shared_ptr<NSTextFieldDelegate> delegate() const { return m_delegate.lock(); }
  void setDelegate(const std::shared_ptr<NSTextFieldDelegate>& delegate) { m_delegate = delegate; }
  const NSFormatterRef& formatter() const { return m_formatter; }
  virtual void setFormatter(NSFormatterRef formatter) { m_formatter = std::move(formatter); }
  // The field editor while this field is edited, else nil.
  std::shared_ptr<NSTextView> currentEditor() const;
  // Secure fields edit in a secure field editor.
  virtual bool isSecure() const { return false; }

  bool acceptsFirstResponder() const override { return m_enabled && (m_editable || m_selectable); }
  bool becomeFirstResponder() override;
  // A press focuses the field and places the caret; a drag selects. So a press on a
  // field that takes the keyboard never moves a window movable by its background.
  void mouseDown(const NSEvent& event) override;
  bool mouseDownCanMoveWindow() const override { return !acceptsFirstResponder(); }
  void mouseDragged(const NSEvent& event) override;
  // From the field editor; a subclass that overrides one calls this first.
  bool textShouldChange(NSTextView& editor, NSRange range, const std::u16string& replacement) override;
  void textDidBeginEditing(const NSNotification& note) override;
  void textDidChange(const NSNotification& note) override;
  void textDidEndEditing(const NSNotification& note) override;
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
  bool isEnabled() const { return m_enabled; }
  void setEnabled(bool on);
  static constexpr double kDisabledGrey = 0.5;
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
  // The text wrapped to the width, as the cell draws it.
  TextLayout& wrappedLayout(double width) const;
  void sizeToFit();
  NSSize intrinsicContentSize() const override { return cellSize(); }
  void drawRect(cairo_t* cr, NSRect dirtyRect) override;
  void setFrame(NSRect frame) override;

  static constexpr double kHorizontalInset = 2;

 protected:
  // Takes the editor's text and gives the field editor back, telling no one.
  void detachFieldEditor();

 private:
  void TellDelegate(void (NSTextFieldDelegate::*method)(const NSNotification&));
  std::shared_ptr<NSString> m_text;
  std::string m_placeholder;
  NSTextFieldCellRef m_cell;
  std::weak_ptr<NSTextFieldDelegate> m_delegate;
  NSFormatterRef m_formatter;
  std::weak_ptr<NSTextView> m_editor;
  NSFontRef m_font;
  NSColorRef m_textColor;
  NSColorRef m_backgroundColor;
  bool m_drawsBackground = false;
  NSTextAlignment m_alignment = NSTextAlignment::kLeft;
  NSLineBreakMode m_lineBreakMode = NSLineBreakMode::kByClipping;
  bool m_editable = true, m_selectable = true, m_bordered = false, m_bezeled = true, m_enabled = true;
  bool m_allowsEditingTextAttributes = false;
  long m_maxLines = 0;
  // What the kept measures were taken of; held, so a new text never passes for the old.
  struct MeasuredText {
    std::shared_ptr<NSString> text;
    NSFontRef font;
    uint64_t generation = 0;
    bool matches(const std::shared_ptr<NSString>& t, const NSFontRef& f) const {
      return text == t && font == f && generation == TextSystem::generation();
    }
  };
  mutable MeasuredText m_sizeOf;
  mutable NSSize m_textSize;
  mutable MeasuredText m_layoutOf;
  mutable double m_layoutWidth = 0;
  mutable std::unique_ptr<TextLayout> m_layout;
};
