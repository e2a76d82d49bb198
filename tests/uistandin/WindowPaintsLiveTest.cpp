// A live window drawn frame after frame (a meeting's video tiles) draws into the picture
// it kept: with large blocks mapped apart, as the client runs, a new picture each time
// is a fresh mapping of a few MB that every frame faults in page by page.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <sys/resource.h>

#include <memory>

#include "platform/appkit/NSView.h"
#include "platform/appkit/NSWindow.h"
#include "platform/heap_tuning.h"
#include "tests/uistandin/LiveDisplayTest.h"

namespace {

class Fill : public NSView {
 public:
  using NSView::NSView;
  void drawRect(cairo_t* cr, NSRect) override {
    cairo_set_source_rgb(cr, red / 255.0, 0, 1);
    cairo_paint(cr);
  }
  int red = 0;
};

long MinorFaults() {
  rusage usage{};
  ::getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt;
}

class WindowPaintsLive : public LiveDisplayTest {
 protected:
  // The window's pixel as the server shows it, 0xRRGGBB.
  unsigned long PixelAt(Window id, int x, int y) {
    XSync(probe, False);
    XImage* image = XGetImage(probe, id, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return ~0ul;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
  }
};

TEST_F(WindowPaintsLive, FramesDrawnAtOneSizeFaultInNoNewPicture) {
  ASSERT_TRUE(platform::MapLargeBlocksApart(128 * 1024));
  auto window = NSWindow::make(NSMakeRect(10, 10, 760, 560));
  auto fill = std::make_shared<Fill>(window->contentView()->bounds());
  window->contentView()->addSubview(fill);
  display->attach(window);
  window->makeKeyAndOrderFront();
  const Window id = display->windowId(*window);
  ASSERT_NE(id, 0u);
  struct Step {
    const char* name;
    NSSize size;
    int frames;
  } steps[] = {{"at its first size", {760, 560}, 20}, {"made smaller", {500, 400}, 20}, {"made larger", {780, 580}, 20}};
  for (const Step& step : steps) {
    window->setFrame(NSMakeRect(10, 10, step.size.width, step.size.height));
    fill->setFrame(window->contentView()->bounds());
    // The first frame at a size makes its picture.
    fill->red = 1;
    window->displayIfNeeded();
    const long before = MinorFaults();
    for (int frame = 0; frame < step.frames; ++frame) {
      fill->red = 2 + frame * 10;
      fill->setNeedsDisplay(true);
      window->displayIfNeeded();
      // Each frame shows its own picture, none of the one before.
      EXPECT_EQ(PixelAt(id, int(step.size.width) / 2, int(step.size.height) - 20), (unsigned long)(fill->red << 16 | 0xFF))
          << step.name << " frame " << frame;
    }
    // One picture of the window is some 400 pages at 760 x 560: frames that each made
    // their own fault in all of them.
    const long pagesOfOne = long(step.size.width * step.size.height * 4 / 4096);
    EXPECT_LT(MinorFaults() - before, pagesOfOne) << step.name;
  }
}

}  // namespace
