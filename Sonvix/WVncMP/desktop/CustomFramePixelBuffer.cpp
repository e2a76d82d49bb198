#include "Sonvix/WVncMP/desktop/CustomFramePixelBuffer.h"

namespace rfb {

CustomFramePixelBuffer::CustomFramePixelBuffer(const PixelFormat& pf, const Rect& rect, DesktopFrame* source)
    : ManagedPixelBuffer(pf, rect.width(), rect.height()), m_rect(rect), m_source(source) {}

PixelFormat CustomFramePixelBuffer::Format() { return PixelFormat(32, 24, false, true, 255, 255, 255, 16, 8, 0); }

void CustomFramePixelBuffer::grabRegion(const Region&) {
  // The picture is taken whole: it is one copy, and the region is where the server
  // compares.
  if (!m_source || m_source->width() != width_ || m_source->height() != height_) return;
  m_source->CopyTo(data, getStride() * bytesPerPixel());
}

}  // namespace rfb
