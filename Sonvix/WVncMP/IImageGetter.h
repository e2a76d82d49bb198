#pragma once
// A still picture of what a screen-share component shows: the host answers with a copy
// of the main display, the viewer with none.
#include <cstdint>

#include "gantrel/framework/frameunknown.h"

// 3DB4DF30-4513-416A-A523-8878C82A72F6
inline constexpr IID IID_IImageGetter = {0x3DB4DF30, 0x4513, 0x416A, {0xA5, 0x23, 0x88, 0x78, 0xC8, 0x2A, 0x72, 0xF6}};

class IImageGetter : public IUnknown {
 public:
  // BGRA rows of display width * 4 bytes, display height rows, in a buffer the component
  // keeps until the next call or its stop; null when there is no picture.
  virtual uint8_t* GetImage() = 0;

 protected:
  ~IImageGetter() = default;
};
