#pragma once
// A text field whose text shows as bullets, one per composed character, and whose field
// editor refuses cut and copy.
#include <memory>

#include "platform/appkit/NSTextField.h"

class NSSecureTextField : public NSTextField {
 public:
  static std::shared_ptr<NSSecureTextField> make(NSRect frame = {}) {
    return std::make_shared<NSSecureTextField>(frame);
  }
  using NSTextField::NSTextField;
  bool isSecure() const override { return true; }
};
