// The desktop repaint at the end of a share, against an Xvfb display of the test's own:
// marks drawn over the root window go back to its background; without a display nothing
// is done.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/screen/DesktopRepaint.h"
#include "tests/support/XvfbServer.h"

namespace {

// DISPLAY set (or unset) for one test, restored after.
class DisplayVariable {
 public:
  explicit DisplayVariable(const std::string* value) {
    if (const char* old = std::getenv("DISPLAY")) m_old = old;
    if (value)
      ::setenv("DISPLAY", value->c_str(), 1);
    else
      ::unsetenv("DISPLAY");
  }
  ~DisplayVariable() {
    if (m_old)
      ::setenv("DISPLAY", m_old->c_str(), 1);
    else
      ::unsetenv("DISPLAY");
  }

 private:
  std::optional<std::string> m_old;
};

unsigned long PixelAt(Display* display, int x, int y) {
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return ~0ul;
  const unsigned long pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return pixel;
}

TEST(DesktopRepaint, WithoutADisplayNothingIsDone) {
  DisplayVariable none(nullptr);
  EXPECT_FALSE(platform::RepaintDesktop());
  const std::string gone = ":987";
  DisplayVariable absent(&gone);
  EXPECT_FALSE(platform::RepaintDesktop());
}

TEST(DesktopRepaint, MarksOverTheRootWindowGoBackToItsBackground) {
  testsupport::XvfbServer xvfb("320x240x24");
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not come up";
  Display* display = XOpenDisplay(xvfb.display().c_str());
  ASSERT_NE(display, nullptr);
  const Window root = DefaultRootWindow(display);
  const unsigned long background = PixelAt(display, 10, 10);
  const unsigned long mark = background == 0xFF0000ul ? 0x00FF00ul : 0xFF0000ul;
  GC gc = XCreateGC(display, root, 0, nullptr);
  XSetSubwindowMode(display, gc, IncludeInferiors);
  XSetForeground(display, gc, mark);
  XFillRectangle(display, root, gc, 0, 0, 320, 240);
  XSync(display, False);
  ASSERT_EQ(PixelAt(display, 10, 10), mark) << "the mark was not drawn";
  {
    DisplayVariable here(&xvfb.display());
    EXPECT_TRUE(platform::RepaintDesktop());
  }
  EXPECT_EQ(PixelAt(display, 10, 10), background);
  EXPECT_EQ(PixelAt(display, 319, 239), background);
  XFreeGC(display, gc);
  XCloseDisplay(display);
}

}  // namespace
