#include <gtest/gtest.h>

#include <cairo.h>

#include "ui/meeting/services/FillModeImageView.h"

namespace {

NSImageRef FlatImage(int w, int h) {
  return std::make_shared<NSImage>(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h), NSSize{double(w), double(h)});
}

// Unlike the plain image view, which keeps the picture's proportions and never enlarges
// it, the background covers the whole tile whatever the picture's shape.
TEST(FillModeImageView, ImageCoversTheWholeBounds) {
  auto view = FillModeImageView::initWithFrame(NSMakeRect(5, 7, 200, 50), FlatImage(10, 10));
  EXPECT_EQ(view->imageRect(), NSMakeRect(0, 0, 200, 50));
  view->setBgImage(FlatImage(300, 20));
  EXPECT_EQ(view->imageRect(), NSMakeRect(0, 0, 200, 50));
  view->setFrameSize(NSSize{40, 90});
  EXPECT_EQ(view->imageRect(), NSMakeRect(0, 0, 40, 90));
}

}  // namespace
