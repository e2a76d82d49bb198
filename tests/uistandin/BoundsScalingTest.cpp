// Views whose bounds are scaled: points convert through flipped, unflipped and scaled
// views, hit tests and drawing follow the scale, a frame change keeps it, and an unusable
// scale is refused. A view's bounds rendered into a bitmap come out at one pixel a point.
#include <gtest/gtest.h>
#include <cairo.h>

#include <cmath>

#include "platform/appkit/NSBitmapImageRep.h"
#include "platform/appkit/NSView.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/Renderer.h"

namespace {

class ScaledPageView final : public NSView {
 public:
  using NSView::NSView;
  bool isFlipped() const override { return true; }
  // A red square at (10, 10, 20, 20) of its own coordinates.
  void drawRect(cairo_t* cr, NSRect) override {
    const NSRect r = rectForDrawing(NSMakeRect(10, 10, 20, 20));
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
    cairo_fill(cr);
  }
};

struct ScaledScene {
  std::shared_ptr<NSWindow> window = NSWindow::make(NSMakeRect(0, 0, 400, 300));
  std::shared_ptr<NSView> document = NSView::make(NSMakeRect(0, 0, 400, 300));  // unflipped
  std::shared_ptr<ScaledPageView> page = std::make_shared<ScaledPageView>(NSMakeRect(50, 20, 200, 160));
  ScaledScene() {
    window->setContentView(document);
    document->addSubview(page);
  }
};

TEST(BoundsScaling, PointsConvertThroughTheScaleBothWays) {
  for (double s : {0.5, 1.0, 2.0, 4.0}) {
    SCOPED_TRACE(s);
    ScaledScene scene;
    scene.page->scaleUnitSquareToSize({s, s});
    EXPECT_EQ(scene.page->bounds().size, (NSSize{200 / s, 160 / s}));
    const NSPoint inPage{10, 30};
    // The page's top-left corner is at (50, 180) of the unflipped document.
    const NSPoint expected{50 + 10 * s, 180 - 30 * s};
    const NSPoint inDocument = scene.page->convertPointToView(inPage, scene.document.get());
    EXPECT_DOUBLE_EQ(inDocument.x, expected.x);
    EXPECT_DOUBLE_EQ(inDocument.y, expected.y);
    const NSPoint back = scene.page->convertPointFromView(inDocument, scene.document.get());
    EXPECT_DOUBLE_EQ(back.x, inPage.x);
    EXPECT_DOUBLE_EQ(back.y, inPage.y);
  }
}

TEST(BoundsScaling, AFrameChangeKeepsTheScaleAndScalesCompose) {
  ScaledScene scene;
  scene.page->scaleUnitSquareToSize({2, 2});
  scene.page->setFrame(NSMakeRect(50, 20, 300, 100));
  EXPECT_EQ(scene.page->bounds().size, (NSSize{150, 50}));
  scene.page->scaleUnitSquareToSize({0.5, 0.5});
  EXPECT_EQ(scene.page->boundsScale(), (NSSize{1, 1}));
  EXPECT_EQ(scene.page->bounds().size, (NSSize{300, 100}));
}

TEST(BoundsScaling, AnUnusableScaleIsRefused) {
  ScaledScene scene;
  for (NSSize s : {NSSize{0, 1}, NSSize{1, -2}, NSSize{NAN, 1}, NSSize{1, HUGE_VAL}}) {
    scene.page->scaleUnitSquareToSize(s);
    EXPECT_EQ(scene.page->boundsScale(), (NSSize{1, 1}));
    EXPECT_EQ(scene.page->bounds().size, (NSSize{200, 160}));
  }
}

TEST(BoundsScaling, HitTestsAndDrawingFollowTheScale) {
  ScaledScene scene;
  auto dot = NSView::make(NSMakeRect(40, 40, 10, 10));  // in the page's scaled coordinates
  scene.page->addSubview(dot);
  scene.page->scaleUnitSquareToSize({2, 2});
  // The dot's middle (45, 45) is at (50 + 90, 180 - 90) of the document.
  EXPECT_EQ(scene.document->hitTest({140, 90}), dot);
  EXPECT_EQ(scene.document->hitTest({50 + 40, 180 - 40}), scene.page);
  cairo_surface_t* surface = Renderer::renderWindow(*scene.window);
  auto pixel = [&](int x, int y) {
    const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    return *reinterpret_cast<const uint32_t*>(row + x * 4) & 0xffffff;
  };
  // The red square (10..30 of the page) covers 20..60 of the page's frame at twice the size:
  // window (70..110, 300 - 180 + 20 = 140..180), rows from the top.
  EXPECT_EQ(pixel(90, 160), 0xff0000u);
  EXPECT_NE(pixel(115, 160), 0xff0000u);
  cairo_surface_destroy(surface);
  // Rendered by its bounds, the page is one pixel a point whatever its zoom.
  auto bitmap = NSBitmapImageRep::make(int(scene.page->bounds().size.width), int(scene.page->bounds().size.height));
  ASSERT_TRUE(bitmap);
  bitmap->renderViewBounds(*scene.page);
  EXPECT_EQ(bitmap->pixelsWide(), 100);
  EXPECT_EQ(bitmap->colorAt(20, 20), (std::array<uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_EQ(bitmap->colorAt(35, 20)[3], 0);
  EXPECT_FALSE(bitmap->representationPNG().empty());
  EXPECT_FALSE(NSBitmapImageRep::make(0, 10));
  EXPECT_FALSE(NSBitmapImageRep::make(40000, 10));
}

}  // namespace
