#pragma once
// A text input with a rounded 2-point border in a settable colour and its text and
// field editor inset 5 points from the left and 10 from the top; no focus ring.
#include <memory>

#include "platform/appkit/NSColor.h"
#include "ui/foundation/widgets/KQTextField.h"

class KQTextEditCell : public NSTextFieldCell {
 public:
  KQTextEditCell();
  void setBorderColor(NSColorRef color) { m_borderColor = std::move(color); }
  const NSColorRef& borderColor() const { return m_borderColor; }
  void drawWithFrame(cairo_t* cr, NSRect frame, NSTextField& view) override;
  void drawInteriorWithFrame(cairo_t* cr, NSRect frame, NSTextField& view) override;
  NSRect editingRectForFrame(NSRect frame) const override { return Inset(frame); }
  static NSRect Inset(NSRect frame) {
    return NSMakeRect(frame.origin.x + 5, frame.origin.y + 10, frame.size.width - 5, frame.size.height - 10);
  }

 private:
  NSColorRef m_borderColor;
};

class KQTextEdit : public KQTextField {
 public:
  static std::shared_ptr<KQTextEdit> make(NSRect frame = {}) { return std::make_shared<KQTextEdit>(frame); }
  explicit KQTextEdit(NSRect frame = {});
  void setBorderColor(NSColorRef color);
};
