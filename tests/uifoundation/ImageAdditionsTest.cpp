#include <gtest/gtest.h>

#include <cstdint>

#include "ui/foundation/widgets/ImageAdditions.h"

namespace {

uint32_t Pixel(const NSImage& image, int x, int y) {
  cairo_surface_flush(image.surface());
  const unsigned char* row =
      cairo_image_surface_get_data(image.surface()) + y * cairo_image_surface_get_stride(image.surface());
  return reinterpret_cast<const uint32_t*>(row)[x];
}

TEST(ImageAdditionsTest, ResizedImageHoldsTheWholeSourceOverItsSize) {
  // Two pixels: red on the left, blue on the right.
  auto source = NSImage::imageWithSize({2, 1});
  ASSERT_TRUE(source);
  cairo_t* cr = cairo_create(source->surface());
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_rectangle(cr, 0, 0, 1, 1);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0, 0, 1);
  cairo_rectangle(cr, 1, 0, 1, 1);
  cairo_fill(cr);
  cairo_destroy(cr);
  auto resized = resizeImage(source, {8, 2});
  ASSERT_TRUE(resized);
  EXPECT_EQ(resized->size(), (NSSize{8, 2}));
  EXPECT_EQ(Pixel(*resized, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(Pixel(*resized, 0, 1), 0xFFFF0000u);
  EXPECT_EQ(Pixel(*resized, 7, 0), 0xFF0000FFu);
  EXPECT_EQ(Pixel(*resized, 7, 1), 0xFF0000FFu);
  EXPECT_EQ(Pixel(*source, 0, 0), 0xFFFF0000u);  // the source is left as it was
  EXPECT_FALSE(resizeImage(nullptr, {8, 2}));
  EXPECT_FALSE(resizeImage(source, {0, 2}));
}

TEST(ImageAdditionsTest, AnchorPointMovesThePositionNotTheFrame) {
  struct Case {
    NSPoint anchor, position;
  } cases[] = {{{0, 0}, {10, 20}}, {{0.5, 0.5}, {30, 35}}, {{1, 1}, {50, 50}}, {{0.25, 1}, {20, 50}}};
  for (const auto& c : cases) {
    auto view = NSImageView::make(NSMakeRect(10, 20, 40, 30));
    kq_setAnchorPoint(*view, c.anchor);
    EXPECT_EQ(view->layer().anchorPoint, c.anchor);
    EXPECT_EQ(view->layer().position, c.position) << c.anchor.x << "," << c.anchor.y;
    EXPECT_EQ(view->frame(), NSMakeRect(10, 20, 40, 30));
    EXPECT_TRUE(view->wantsLayer());
  }
}

}  // namespace
