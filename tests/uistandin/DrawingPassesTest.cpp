// Marks made while a window draws: a view marked before its turn in the pass is drawn in
// that pass and asks for no other; one marked after its turn is drawn in the next pass.
#include <gtest/gtest.h>

#include <cairo.h>

#include <functional>
#include <memory>

#include "platform/appkit/NSView.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/Renderer.h"
#include "platform/foundation/NSRunLoop.h"

namespace {

// Draws the window as a live backend does, and counts its passes.
class CountingBackend final : public WindowBackend {
 public:
  explicit CountingBackend(int* passes) : m_passes(passes) {}
  void show(NSWindow&) override {}
  void hide(NSWindow&) override {}
  void needsDisplay(NSWindow& window) override {
    ++*m_passes;
    cairo_surface_destroy(Renderer::renderWindow(window));
  }

 private:
  int* m_passes;
};

// Runs onDraw in its drawing, for its first `limit` draws (so a broken pass still ends).
class MarkingView final : public NSView {
 public:
  MarkingView() : NSView(NSMakeRect(0, 0, 50, 50)) {}
  void drawRect(cairo_t*, NSRect) override {
    if (++draws <= limit && onDraw) onDraw();
  }
  int draws = 0, limit = 50;
  std::function<void()> onDraw;
};

struct Drawn {
  Drawn() {
    window = NSWindow::make(NSMakeRect(0, 0, 200, 100));
    window->setBackend(std::make_unique<CountingBackend>(&passes));
    window->contentView()->addSubview(first);
    first->addSubview(inner);
    window->contentView()->addSubview(second);
  }
  void DrawNow() {
    window->contentView()->setNeedsDisplay();
    NSRunLoop::runUntilIdle();
  }
  std::shared_ptr<NSWindow> window;
  std::shared_ptr<MarkingView> first = std::make_shared<MarkingView>(), inner = std::make_shared<MarkingView>(),
                               second = std::make_shared<MarkingView>();
  int passes = 0;
};

TEST(DrawingPasses, AViewThatMarksItselfOrAViewBelowItWhileDrawingIsDrawnOnce) {
  Drawn d;
  d.first->onDraw = [&] {
    d.first->setNeedsDisplay();
    d.inner->setNeedsDisplay();
  };
  d.DrawNow();
  EXPECT_EQ(d.passes, 1);
  EXPECT_EQ(d.first->draws, 1);
  EXPECT_EQ(d.inner->draws, 1);
}

TEST(DrawingPasses, AViewMarkedAfterItsTurnIsDrawnInTheNextPass) {
  Drawn d;
  d.second->limit = 1;
  d.second->onDraw = [&] { d.first->setNeedsDisplay(); };
  d.DrawNow();
  EXPECT_EQ(d.passes, 2);
  EXPECT_EQ(d.first->draws, 2);
}

TEST(DrawingPasses, AHiddenViewMarkedWhileDrawingAsksForNoPass) {
  Drawn d;
  d.second->setHidden(true);
  d.first->onDraw = [&] { d.second->setNeedsDisplay(); };
  d.DrawNow();
  EXPECT_EQ(d.passes, 1);
}

}  // namespace
