#include <gtest/gtest.h>

#include <cairo.h>

#include "platform/appkit/NSWindow.h"
#include "platform/appkit/Renderer.h"
#include "ui/meeting/services/FillModeImageView.h"

namespace {

NSImageRef FlatImage(int w, int h) {
  return std::make_shared<NSImage>(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h), NSSize{double(w), double(h)});
}

// A square picture of four bands from its top: red, green, blue, yellow.
NSImageRef BandedSquare(int side) {
  auto image = FlatImage(side, side);
  cairo_t* cr = cairo_create(image->surface());
  const double colours[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}};
  for (int band = 0; band < 4; ++band) {
    cairo_set_source_rgb(cr, colours[band][0], colours[band][1], colours[band][2]);
    cairo_rectangle(cr, 0, band * side / 4.0, side, side / 4.0);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  cairo_surface_flush(image->surface());
  return image;
}

uint32_t PixelAt(cairo_surface_t* s, int x, int y) {
  const auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
  return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
}

// Unlike the plain image view, which keeps the picture's proportions and never enlarges
// it, the background covers the whole tile whatever the picture's shape, keeping them.
TEST(FillModeImageView, PictureCoversTheBoundsCentred) {
  struct Case {
    NSSize view, picture;
    NSRect expected;
  } cases[] = {{{200, 100}, {10, 10}, NSMakeRect(0, -50, 200, 200)},
               {{200, 50}, {300, 20}, NSMakeRect(-275, 0, 750, 50)},
               {{40, 90}, {10, 10}, NSMakeRect(-25, 0, 90, 90)},
               {{200, 100}, {400, 200}, NSMakeRect(0, 0, 200, 100)}};
  for (const Case& c : cases) {
    auto view = FillModeImageView::initWithFrame(NSMakeRect(5, 7, c.view.width, c.view.height),
                                                 FlatImage(int(c.picture.width), int(c.picture.height)));
    EXPECT_EQ(view->imageRect(), c.expected);
  }
  auto view = FillModeImageView::initWithFrame(NSMakeRect(0, 0, 200, 100), FlatImage(10, 10));
  view->setBgImage(FlatImage(300, 20));
  EXPECT_EQ(view->imageRect(), NSMakeRect(-650, 0, 1500, 100));
}

// 200 x 100 showing a square: the picture is 200 x 200 around the view's centre, so the
// view shows its middle half (green over blue) and nothing spills past the view.
TEST(FillModeImageView, SquarePictureCoversTheViewInPixels) {
  auto window = NSWindow::make(NSMakeRect(0, 0, 300, 200));
  window->setBackgroundColor(NSColor::whiteColor());
  auto view = FillModeImageView::initWithFrame(NSMakeRect(50, 50, 200, 100), BandedSquare(40));
  window->contentView()->addSubview(view);
  cairo_surface_t* picture = Renderer::renderWindow(*window);
  ASSERT_TRUE(picture);
  // Window rows run down: the view spans rows 50..149 and columns 50..249.
  struct Probe {
    int x, y;
    uint32_t rgb;
  } probes[] = {{60, 55, 0x00FF00}, {240, 95, 0x00FF00}, {60, 105, 0x0000FF}, {240, 145, 0x0000FF},
                {150, 45, 0xFFFFFF}, {150, 155, 0xFFFFFF}, {45, 100, 0xFFFFFF}, {255, 100, 0xFFFFFF}};
  for (const Probe& p : probes) EXPECT_EQ(PixelAt(picture, p.x, p.y), p.rgb) << p.x << "," << p.y;
  cairo_surface_destroy(picture);
}

}  // namespace
