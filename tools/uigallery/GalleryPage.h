#pragma once
// A page of the gallery: a window of widgets, and the rectangles (window pixels, rows
// from the top) where text in the current language shows.
#include <memory>
#include <vector>

#include "platform/appkit/NSWindow.h"

struct GalleryPage {
  std::shared_ptr<NSWindow> window;
  std::vector<std::shared_ptr<NSView>> textViews;
};

GalleryPage MakeLabelsPage();
