#include "Sonvix/WVncMP/desktop/DesktopGeometry.h"

#include <algorithm>
#include <cstdint>

namespace rfb {

namespace {

int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

}  // namespace

bool DesktopGeometry::Valid() const {
  return screenWidth > 0 && screenHeight > 0 && encoding.x > 0 && encoding.y > 0 && !rect.is_empty() &&
         rect.enclosed_by(Rect(0, 0, encoding.x, encoding.y));
}

Rect DesktopGeometry::ScreenArea() const {
  if (!Valid()) return Rect();
  const int64_t sw = screenWidth, sh = screenHeight, ew = encoding.x, eh = encoding.y;
  Rect area(int(FloorDiv(rect.tl.x * sw, ew)), int(FloorDiv(rect.tl.y * sh, eh)), int(CeilDiv(rect.br.x * sw, ew)),
            int(CeilDiv(rect.br.y * sh, eh)));
  return area.intersect(Rect(0, 0, screenWidth, screenHeight));
}

Point DesktopGeometry::ToScreen(const Point& framePos) const {
  if (!Valid()) return Point(0, 0);
  // Kept on the frame first: a viewer of a shared rectangle reaches nothing beside it.
  const int64_t x = int64_t{rect.tl.x} + std::clamp(framePos.x, 0, rect.width() - 1);
  const int64_t y = int64_t{rect.tl.y} + std::clamp(framePos.y, 0, rect.height() - 1);
  const int64_t sx = FloorDiv(x * screenWidth, encoding.x);
  const int64_t sy = FloorDiv(y * screenHeight, encoding.y);
  return Point(int(std::clamp<int64_t>(sx, 0, screenWidth - 1)), int(std::clamp<int64_t>(sy, 0, screenHeight - 1)));
}

Rect DesktopGeometry::ToFrame(const Rect& screenArea) const {
  if (!Valid() || screenArea.is_empty()) return Rect();
  const int64_t sw = screenWidth, sh = screenHeight, ew = encoding.x, eh = encoding.y;
  int64_t x1 = FloorDiv(screenArea.tl.x * ew, sw);
  int64_t y1 = FloorDiv(screenArea.tl.y * eh, sh);
  int64_t x2 = CeilDiv(screenArea.br.x * ew, sw);
  int64_t y2 = CeilDiv(screenArea.br.y * eh, sh);
  if (Scaled()) {
    // The filter blends each frame pixel with its neighbours' sources.
    --x1;
    --y1;
    ++x2;
    ++y2;
  }
  const int64_t fw = rect.width(), fh = rect.height();
  x1 = std::clamp<int64_t>(x1 - rect.tl.x, 0, fw);
  x2 = std::clamp<int64_t>(x2 - rect.tl.x, 0, fw);
  y1 = std::clamp<int64_t>(y1 - rect.tl.y, 0, fh);
  y2 = std::clamp<int64_t>(y2 - rect.tl.y, 0, fh);
  const Rect r(static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2), static_cast<int>(y2));
  return r.is_empty() ? Rect() : r;
}

}  // namespace rfb
