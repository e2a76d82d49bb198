#pragma once
// The quad a frame is drawn on: the VNC views' scaling modes (0 one texel per pixel,
// 1 fit, 2 fill, 3 stretch) put onto the video views' arithmetic, so both draw alike.
#include "Sonvix/WVideo/Render/RenderQuad.h"

namespace vncview::mac {

inline int VideoQuadMode(int vncMode) {
  switch (vncMode) {
    case 1: return 3;
    case 2: return 2;
    case 3: return 1;
    default: return 0;
  }
}

inline wvideo::QuadExtents VncHalfExtents(int vncMode, double drawW, double drawH, double frameW, double frameH) {
  return wvideo::ScaledHalfExtents(VideoQuadMode(vncMode), drawW, drawH, frameW, frameH);
}

// The pixel columns [first, end) the quad covers on an axis of `size` pixels, by the
// rasteriser's rule (a pixel is drawn when its centre lies inside).
inline void QuadSpan(float halfExtent, int size, int* first, int* end) {
  const double lo = (1.0 - double(halfExtent)) * size / 2.0, hi = (1.0 + double(halfExtent)) * size / 2.0;
  auto covered = [](double edge) {
    const double v = edge - 0.5;
    const int i = int(v);
    return (double(i) < v) ? i + 1 : i;  // ceil
  };
  *first = covered(lo);
  *end = covered(hi);
}

}  // namespace vncview::mac
