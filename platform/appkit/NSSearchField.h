#pragma once
// A search field: a text field drawn in a rounded box with its text inset past the
// magnifier's place.
// Leaves out: the magnifier and cancel buttons, recent searches, the search action.
#include <memory>

#include "platform/appkit/NSTextField.h"

class NSSearchFieldCell : public NSTextFieldCell {
 public:
  static constexpr double kIconWidth = 20;
  NSRect titleRectForBounds(NSRect bounds) const override;
  void drawWithFrame(cairo_t* cr, NSRect frame, NSTextField& view) override;
};

class NSSearchField : public NSTextField {
 public:
  static std::shared_ptr<NSSearchField> make(NSRect frame = {}) { return std::make_shared<NSSearchField>(frame); }
  explicit NSSearchField(NSRect frame = {});
};
