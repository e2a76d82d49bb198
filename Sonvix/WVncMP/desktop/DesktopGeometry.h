#pragma once
// Where the frame buffer lies on the screen: the screen (screenWidth x screenHeight) is
// encoded at encoding (a different size when scaled); the frame buffer is the part
// `rect` of the encoded picture (all of it, or the shared rectangle).
#include "rfb/Rect.h"

namespace rfb {

struct DesktopGeometry {
  int screenWidth = 0;
  int screenHeight = 0;
  Point encoding;
  Rect rect;

  bool Valid() const;
  bool Scaled() const { return encoding.x != screenWidth || encoding.y != screenHeight; }
  // The screen area the frame buffer shows.
  Rect ScreenArea() const;
  // A frame-buffer position on the screen, kept on the frame buffer's part of it.
  Point ToScreen(const Point& framePos) const;
  // A changed screen area in frame-buffer coordinates, cut to the frame buffer; covers
  // every frame pixel the scaling filter reads from it.
  Rect ToFrame(const Rect& screenArea) const;
};

}  // namespace rfb
