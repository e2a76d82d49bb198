#pragma once
// A text field whose text uses the whole cell, without the usual inset.
#include <memory>

#include "platform/appkit/NSTextField.h"

class KQWidgetTextFieldCell : public NSTextFieldCell {
 public:
  NSRect titleRectForBounds(NSRect bounds) const override { return bounds; }
};

class KQWidgetTextField : public NSTextField {
 public:
  static std::shared_ptr<KQWidgetTextField> make(NSRect frame = {}) {
    return std::make_shared<KQWidgetTextField>(frame);
  }
  explicit KQWidgetTextField(NSRect frame = {}) : NSTextField(frame) {
    setCell(std::make_shared<KQWidgetTextFieldCell>());
  }
};
