#pragma once
// A cursor shape: pixels, a mask ((width + 7) / 8 bytes a row, most significant bit
// first, set = drawn) and the hotspot.
#include "rfb/PixelBuffer.h"

namespace rfb {

class Cursor : public ManagedPixelBuffer {
 public:
  Cursor() = default;
  ~Cursor() override;

  // Resizes; a larger mask is allocated (its contents are not kept).
  void setSize(int width, int height) override;
  // Shrinks the cursor to the pixels its mask shows (and the hotspot).
  void crop();

  size_t maskLen() const { return (size_t(width_) + 7) / 8 * size_t(height_); }
  uint8_t* mask = nullptr;
  Point hotspot;

 private:
  size_t maskSize = 0;
};

}  // namespace rfb
