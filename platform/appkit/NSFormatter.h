#pragma once
// A formatter's check of the text while it is typed: each edit of a text field that has
// one is offered as the proposed whole text and refused when the formatter says NO.
// Leaves out: object values, attributed strings, replacement strings.
#include "platform/foundation/NSGeometry.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"

class NSFormatter : public NSObject {
 public:
  // The proposed text with the selection it would leave; the text and selection before.
  virtual bool isPartialStringValid(const NSString& /*partial*/, NSRange /*proposedSelection*/,
                                    const NSString& /*original*/, NSRange /*originalSelection*/) {
    return true;
  }
};
using NSFormatterRef = std::shared_ptr<NSFormatter>;
