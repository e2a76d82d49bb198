#pragma once
// What a user does on a shared desktop: keys, pointer and clipboard.
#include "rdr/types.h"
#include "rfb/Rect.h"

namespace rfb {

class InputHandler {
 public:
  virtual ~InputHandler() = default;
  virtual void KeyEvent(rdr::U32 /*key*/, bool /*down*/) {}
  virtual void PointerEvent(const Point& /*pos*/, int /*buttonMask*/) {}
  virtual void ClientCutText(const char* /*str*/, int /*len*/) {}
};

}  // namespace rfb
