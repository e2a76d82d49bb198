// Video views' native windows on a live X display: placed at the view's frame as the view
// and its ancestors move, mapped while shown, kept when the view changes window; views
// drawn after a video view stay visible above its picture; the mouse over the picture
// reaches the views. Headless, a video view has no native window and draws as a view.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSColor.h"
#include "platform/appkit/NSCursor.h"
#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSVideoView.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/Renderer.h"
#include "platform/appkit/X11Backend.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/uistandin/LiveDisplayTest.h"

namespace {

std::shared_ptr<NSView> Coloured(NSRect frame, double r, double g, double b) {
  auto view = NSView::make(frame);
  view->setWantsLayer(true);
  view->layer().backgroundColor = NSColor::colorWithRGBA(r, g, b, 1);
  return view;
}

// Notes where the left button went down, in its own coordinates.
class ClickLog final : public NSView {
 public:
  using NSView::NSView;
  void mouseDown(const NSEvent& event) override { downs.push_back(convertPointFromView(event.locationInWindow(), nullptr)); }
  std::vector<NSPoint> downs;
};

struct Geometry {
  Window parent = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0;
  bool viewable = false;
};

class NativeVideoViewLive : public LiveDisplayTest {
 protected:
  void TearDown() override {
    for (auto& w : windows) w->close();
    windows.clear();
    NSRunLoop::runUntilIdle();
    LiveDisplayTest::TearDown();
  }
  // A borderless window whose X window sits at (x, y) from the screen's top left.
  std::shared_ptr<NSWindow> Shown(double x, double y, double w, double h) {
    auto window = NSWindow::make(NSMakeRect(x, 600 - y - h, w, h));
    display->attach(window);
    window->makeKeyAndOrderFront();
    windows.push_back(window);
    return window;
  }
  // Lets the windows draw (posted on the run loop) and the server take it.
  void Settle() {
    NSRunLoop::runUntilIdle();
    display->pumpEvents();
    NSRunLoop::runUntilIdle();
    XSync(probe, False);
  }
  Geometry Of(uintptr_t id) {
    Geometry g;
    Window root = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(probe, Window(id), &root, &g.parent, &children, &count) && children) XFree(children);
    XWindowAttributes a{};
    if (XGetWindowAttributes(probe, Window(id), &a)) {
      g.x = a.x, g.y = a.y, g.width = unsigned(a.width), g.height = unsigned(a.height);
      g.viewable = a.map_state == IsViewable;
    }
    return g;
  }
  // The X windows under the top-level one, bottom to top.
  std::vector<Window> Children(Window top) {
    Window root = 0, parent = 0, *list = nullptr;
    unsigned count = 0;
    std::vector<Window> ids;
    if (XQueryTree(probe, top, &root, &parent, &list, &count) && list) {
      ids.assign(list, list + count);
      XFree(list);
    }
    return ids;
  }
  // The colour on screen at (x, y) of the top-level X window, children included.
  unsigned long PixelAt(Window top, int x, int y) {
    XImage* image = XGetImage(probe, top, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return ~0ul;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
  }

  std::vector<std::shared_ptr<NSWindow>> windows;
};

TEST_F(NativeVideoViewLive, FollowsTheFramesOfTheViewAndItsAncestorsWhileShown) {
  auto window = Shown(50, 40, 400, 300);
  auto tile = NSView::make(NSMakeRect(20, 30, 200, 150));
  auto video = NSVideoView::make(NSMakeRect(10, 5, 160, 90));
  tile->addSubview(video);
  window->contentView()->addSubview(tile);
  const uintptr_t id = video->nativeWindow();
  ASSERT_NE(id, 0u);
  const Window top = display->windowId(*window);

  struct Step {
    const char* what;
    std::function<void()> change;
    int x, y;
    unsigned w, h;
    bool viewable;
  };
  // X's origin is the window's top left: y = 300 - (tile y + view y + height).
  const std::vector<Step> steps = {
      {"first placing", [] {}, 30, 300 - (30 + 5 + 90), 160, 90, true},
      {"the tile moves", [&] { tile->setFrameOrigin({60, 100}); }, 70, 300 - (100 + 5 + 90), 160, 90, true},
      {"the view grows", [&] { video->setFrameSize({180, 120}); }, 70, 300 - (100 + 5 + 120), 180, 120, true},
      {"the tile hides", [&] { tile->setHidden(true); }, 70, 300 - (100 + 5 + 120), 180, 120, false},
      {"the tile shows", [&] { tile->setHidden(false); }, 70, 300 - (100 + 5 + 120), 180, 120, true},
      {"the view leaves", [&] { video->removeFromSuperview(); }, 70, 300 - (100 + 5 + 120), 180, 120, false},
      {"the view comes back", [&] { tile->addSubview(video); }, 70, 300 - (100 + 5 + 120), 180, 120, true},
  };
  for (const Step& step : steps) {
    step.change();
    Settle();
    const Geometry g = Of(id);
    EXPECT_EQ(g.parent, top) << step.what;
    EXPECT_EQ(g.viewable, step.viewable) << step.what;
    if (!step.viewable) continue;
    EXPECT_EQ(g.x, step.x) << step.what;
    EXPECT_EQ(g.y, step.y) << step.what;
    EXPECT_EQ(g.width, step.w) << step.what;
    EXPECT_EQ(g.height, step.h) << step.what;
  }
  EXPECT_EQ(video->nativeWindow(), id) << "the render keeps drawing into the same window";
}

// A released view's window goes with it, before any window draws again: a render still
// holding the id would draw into nothing rather than into a window left behind.
TEST_F(NativeVideoViewLive, AReleasedViewsWindowGoesWithIt) {
  auto window = Shown(50, 40, 400, 300);
  auto video = NSVideoView::make(NSMakeRect(10, 5, 160, 90));
  window->contentView()->addSubview(video);
  const uintptr_t id = video->nativeWindow();
  ASSERT_NE(id, 0u);
  Settle();
  const Window top = display->windowId(*window);
  const auto children = [&] { return Children(top); };
  const auto has = [](const std::vector<Window>& ids, uintptr_t wanted) {
    return std::find(ids.begin(), ids.end(), Window(wanted)) != ids.end();
  };
  ASSERT_TRUE(has(children(), id));
  video->removeFromSuperview();
  video.reset();
  XSync(probe, False);
  EXPECT_FALSE(has(children(), id));
}

// The windows shown over a picture (a label's, the one passing the mouse on) go when no
// longer needed, not with the display connection.
TEST_F(NativeVideoViewLive, WindowsOverThePictureGoWhenNoLongerNeeded) {
  auto window = Shown(50, 40, 300, 200);
  auto video = NSVideoView::make(NSMakeRect(0, 0, 300, 200));
  window->contentView()->addSubview(video);
  auto label = Coloured(NSMakeRect(10, 160, 80, 20), 1, 0, 0);
  window->contentView()->addSubview(label);
  ASSERT_NE(video->nativeWindow(), 0u);
  const Window top = display->windowId(*window);
  struct Step {
    const char* what;
    std::function<void()> change;
    size_t windows;  // under the top-level window
  };
  const std::vector<Step> steps = {
      {"picture, label and mouse", [] {}, 3},
      {"the label hides", [&] { label->setHidden(true); }, 2},
      {"the label comes back", [&] { label->setHidden(false); }, 3},
      {"the picture leaves (kept while the view lives)", [&] { video->removeFromSuperview(); }, 1},
  };
  for (const Step& step : steps) {
    step.change();
    Settle();
    EXPECT_EQ(Children(top).size(), step.windows) << step.what;
  }
}

TEST_F(NativeVideoViewLive, MovesWithTheViewToAnotherWindow) {
  auto first = Shown(10, 10, 300, 200), second = Shown(350, 10, 300, 200);
  auto video = NSVideoView::make(NSMakeRect(0, 0, 100, 80));
  first->contentView()->addSubview(video);
  const uintptr_t id = video->nativeWindow();
  Settle();
  second->contentView()->addSubview(video);
  video->setFrameOrigin({40, 20});
  Settle();
  const Geometry g = Of(id);
  EXPECT_EQ(video->nativeWindow(), id);
  EXPECT_EQ(g.parent, display->windowId(*second));
  EXPECT_TRUE(g.viewable);
  EXPECT_EQ(g.x, 40);
  EXPECT_EQ(g.y, 200 - 20 - 80);
}

// A view that asked while its window was not on a display (and hidden, as a loading
// tile's picture is) is told its window, once, when that window shows.
TEST_F(NativeVideoViewLive, AViewThatAskedBeforeItsWindowShowedIsToldItsWindow) {
  auto window = NSWindow::make(NSMakeRect(30, 600 - 30 - 200, 300, 200));
  windows.push_back(window);
  auto video = NSVideoView::make(NSMakeRect(10, 10, 160, 90));
  video->setHidden(true);
  window->contentView()->addSubview(video);
  std::vector<uintptr_t> told;
  video->setNativeWindowHandler([&](uintptr_t id) { told.push_back(id); });
  ASSERT_EQ(video->nativeWindow(), 0u);
  display->attach(window);
  window->makeKeyAndOrderFront();
  Settle();
  window->contentView()->setNeedsDisplay();
  Settle();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(video->nativeWindow(), told.front()) << "the window told is the one it keeps";
  EXPECT_EQ(Of(told.front()).parent, display->windowId(*window));
  EXPECT_FALSE(Of(told.front()).viewable) << "a hidden view's window stays unmapped";
  video->setHidden(false);
  Settle();
  EXPECT_TRUE(Of(told.front()).viewable);
}

TEST_F(NativeVideoViewLive, ViewsDrawnAfterThePictureStayAboveIt) {
  auto window = Shown(20, 20, 300, 200);
  auto video = NSVideoView::make(NSMakeRect(0, 0, 300, 200));
  window->contentView()->addSubview(video);
  // A red name label over the picture's top left, and a blue strip drawn before it
  // (below the picture).
  auto below = Coloured(NSMakeRect(0, 0, 300, 30), 0, 0, 1);
  window->contentView()->addSubview(below, NSWindowOrderingMode::kBelow, nullptr);
  auto label = Coloured(NSMakeRect(10, 160, 80, 20), 1, 0, 0);
  window->contentView()->addSubview(label);
  const uintptr_t id = video->nativeWindow();
  ASSERT_NE(id, 0u);
  Settle();
  // The render draws green into the picture, as it would, from its own connection.
  GC gc = XCreateGC(probe, Window(id), 0, nullptr);
  XSetForeground(probe, gc, 0x00FF00);
  XFillRectangle(probe, Window(id), gc, 0, 0, 300, 200);
  XFreeGC(probe, gc);
  XSync(probe, False);
  const Window top = display->windowId(*window);
  EXPECT_EQ(PixelAt(top, 50, 200 - 170), 0xFF0000u) << "the label over the picture";
  EXPECT_EQ(PixelAt(top, 200, 100), 0x00FF00u) << "the picture elsewhere";
  EXPECT_EQ(PixelAt(top, 150, 190), 0x00FF00u) << "a view drawn before the picture is under it";
  label->setHidden(true);
  Settle();
  XSetForeground(probe, gc = XCreateGC(probe, Window(id), 0, nullptr), 0x00FF00);
  XFillRectangle(probe, Window(id), gc, 0, 0, 300, 200);
  XFreeGC(probe, gc);
  XSync(probe, False);
  EXPECT_EQ(PixelAt(top, 50, 200 - 170), 0x00FF00u) << "a hidden label leaves the picture";
}

// An open pop-up menu is drawn above the picture, and the picture shows again once it closed.
TEST_F(NativeVideoViewLive, AnOpenPopUpMenuShowsAboveThePicture) {
  auto window = Shown(20, 20, 300, 200);
  auto video = NSVideoView::make(NSMakeRect(0, 0, 300, 200));
  window->contentView()->addSubview(video);
  const uintptr_t id = video->nativeWindow();
  ASSERT_NE(id, 0u);
  Settle();
  const Window top = display->windowId(*window);
  auto paintGreen = [&] {
    GC gc = XCreateGC(probe, Window(id), 0, nullptr);
    XSetForeground(probe, gc, 0x00FF00);
    XFillRectangle(probe, Window(id), gc, 0, 0, 300, 200);
    XFreeGC(probe, gc);
    XSync(probe, False);
  };
  auto menu = NSMenu::make();
  menu->addItem(NSMenuItem::make("Receive", "receive:"));
  menu->addItem(NSMenuItem::make("Broadcast", "broadcast:"));
  unsigned long inPanel = 0, beside = 0;
  NSRunLoop::post([&] {
    Settle();
    paintGreen();
    inPanel = PixelAt(top, 50 + 3, 40 + 2);
    beside = PixelAt(top, 250, 150);
    menu->cancelTracking();
  });
  NSMenu::popUpContextMenu(menu, *NSEvent::mouseEvent(NSEventType::kRightMouseDown, {50, 160}, 0, 1, window),
                           window->contentView());
  EXPECT_EQ(inPanel, 0xF6F6F6u) << "the menu's panel over the picture";
  EXPECT_EQ(beside, 0x00FF00u) << "the picture beside the menu";
  Settle();
  paintGreen();
  EXPECT_EQ(PixelAt(top, 50 + 3, 40 + 2), 0x00FF00u) << "the picture once the menu closed";
}

// Another window passing over the picture leaves no trace on the views above it.
TEST_F(NativeVideoViewLive, ViewsAboveThePictureComeBackAfterAWindowPassesOverThem) {
  auto window = Shown(20, 20, 300, 200);
  auto video = NSVideoView::make(NSMakeRect(0, 0, 300, 200));
  window->contentView()->addSubview(video);
  window->contentView()->addSubview(Coloured(NSMakeRect(10, 160, 80, 20), 1, 0, 0));
  ASSERT_NE(video->nativeWindow(), 0u);
  Settle();
  const Window top = display->windowId(*window);
  ASSERT_EQ(PixelAt(top, 50, 200 - 170), 0xFF0000u);
  Window cover = XCreateSimpleWindow(probe, DefaultRootWindow(probe), 0, 0, 200, 100, 0, 0, 0xFFFF00);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  XChangeWindowAttributes(probe, cover, CWOverrideRedirect, &attributes);
  XMapRaised(probe, cover);
  XSync(probe, False);
  XDestroyWindow(probe, cover);
  XSync(probe, False);
  EXPECT_TRUE(NSRunLoop::runUntil(
      [&] {
        Settle();
        return PixelAt(top, 50, 200 - 170) == 0xFF0000u;
      },
      3000))
      << std::hex << PixelAt(top, 50, 200 - 170);
}

TEST_F(NativeVideoViewLive, TheMouseOverThePictureReachesTheViews) {
  auto window = Shown(100, 100, 300, 200);
  auto tile = std::make_shared<ClickLog>(NSMakeRect(0, 0, 300, 200));
  auto video = NSVideoView::make(NSMakeRect(0, 0, 300, 200));
  tile->addSubview(video);
  window->contentView()->addSubview(tile);
  const uintptr_t id = video->nativeWindow();
  Settle();
  // The render's own window inside, taking the buttons for itself as the render does.
  Window render = XCreateSimpleWindow(probe, Window(id), 0, 0, 300, 200, 0, 0, 0);
  XSelectInput(probe, render, ButtonPressMask | ButtonReleaseMask | PointerMotionMask);
  XMapWindow(probe, render);
  XSync(probe, False);
  // On screen: the window's top left is (100, 100); the point is 30 right, 50 down.
  XTestFakeMotionEvent(probe, -1, 130, 150, CurrentTime);
  XTestFakeButtonEvent(probe, 1, True, CurrentTime);
  XTestFakeButtonEvent(probe, 1, False, CurrentTime);
  XSync(probe, False);
  ASSERT_TRUE(NSRunLoop::runUntil(
      [&] {
        display->pumpEvents();
        return !tile->downs.empty();
      },
      5000));
  EXPECT_EQ(tile->downs.front().x, 30);
  EXPECT_EQ(tile->downs.front().y, 200 - 50);
}

TEST_F(NativeVideoViewLive, EachCursorShapeShowsItsOwnGlyphOverTheWindow) {
  auto window = Shown(10, 10, 100, 100);
  Settle();
  XTestFakeMotionEvent(probe, -1, 50, 50, CurrentTime);
  XSync(probe, False);
  // The glyph under the pointer once the server shows another cursor than `serial` (the
  // display sets it from its own connection).
  const auto nextGlyph = [&](unsigned long* serial) {
    std::vector<unsigned long> pixels;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
      XFixesCursorImage* image = XFixesGetCursorImage(probe);
      if (!image) break;
      const bool changed = image->cursor_serial != *serial;
      if (changed) {
        *serial = image->cursor_serial;
        pixels.assign(image->pixels, image->pixels + size_t(image->width) * image->height);
      }
      XFree(image);
      if (changed) break;
    }
    return pixels;
  };
  unsigned long serial = 0;
  if (XFixesCursorImage* image = XFixesGetCursorImage(probe)) {
    serial = image->cursor_serial;
    XFree(image);
  }
  std::vector<std::vector<unsigned long>> glyphs;
  for (NSCursor* cursor : {&NSCursor::openHandCursor(), &NSCursor::pointingHandCursor(), &NSCursor::arrowCursor()}) {
    cursor->set();
    EXPECT_EQ(&NSCursor::currentCursor(), cursor);
    glyphs.push_back(nextGlyph(&serial));
    ASSERT_FALSE(glyphs.back().empty()) << "the cursor over the window did not change";
  }
  EXPECT_NE(glyphs[0], glyphs[1]);
  EXPECT_NE(glyphs[1], glyphs[2]);
  EXPECT_NE(glyphs[0], glyphs[2]);
}

TEST(NativeVideoViewHeadless, HasNoNativeWindowAndDrawsItsBackground) {
  auto window = NSWindow::make(NSMakeRect(0, 0, 120, 80));
  auto video = NSVideoView::make(NSMakeRect(0, 0, 120, 80));
  video->setWantsLayer(true);
  video->layer().backgroundColor = NSColor::colorWithRGBA(0, 0, 1, 1);
  window->contentView()->addSubview(video);
  EXPECT_EQ(video->nativeWindow(), 0u);
  cairo_surface_t* picture = Renderer::renderWindow(*window);
  cairo_surface_flush(picture);
  const auto* row = cairo_image_surface_get_data(picture) + cairo_image_surface_get_stride(picture) * 40;
  const uint32_t pixel = reinterpret_cast<const uint32_t*>(row)[60] & 0xFFFFFF;
  cairo_surface_destroy(picture);
  EXPECT_EQ(pixel, 0x0000FFu);
  NSCursor::openHandCursor().set();
  EXPECT_EQ(NSCursor::currentCursor().shape(), NSCursor::Shape::kOpenHand) << "remembered without a display";
  NSCursor::arrowCursor().set();
}

}  // namespace
