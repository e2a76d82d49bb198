#pragma once
// The shared desktop's frame buffer: refreshed from the latest scaled picture of the
// capture each time the server grabs before an update. Until a picture is published it
// keeps what it had.
#include "Sonvix/WVncMP/desktop/DesktopFrame.h"
#include "rfb/PixelBuffer.h"

namespace rfb {

class CustomFramePixelBuffer : public ManagedPixelBuffer {
 public:
  // rect: where the buffer lies in the encoded picture; source stays the caller's and
  // must outlive the buffer.
  CustomFramePixelBuffer(const PixelFormat& pf, const Rect& rect, DesktopFrame* source);

  void grabRegion(const Region& region) override;
  const Rect& desktopRect() const { return m_rect; }

  // 32 bits a pixel, depth 24, little-endian true colour, shifts 16/8/0: BGRA bytes.
  static PixelFormat Format();

 private:
  Rect m_rect;
  DesktopFrame* m_source;
};

}  // namespace rfb
