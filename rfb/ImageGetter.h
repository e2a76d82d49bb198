#pragma once
// Something pixels of a rectangle can be copied out of.
#include "rfb/Rect.h"

namespace rfb {

class ImageGetter {
 public:
  // Copies r into dest, destStride pixels per row (r's width when 0).
  virtual void getImage(void* dest, const Rect& r, int destStride = 0) = 0;
  virtual ~ImageGetter() = default;
};

}  // namespace rfb
