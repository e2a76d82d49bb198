/*
 * Turns the surface's input into key and pointer calls in frame coordinates. setVideoWidth and
 * setDstRect store the frame size and image rectangle on the render thread, where the event
 * handlers read them, so no lock is needed. Until both are given, ViewToFrame fails and pointer
 * events are dropped, while key events still pass.
 */
#include "Sonvix/WVncMP/view/mac/NSVncRender.h"

#include <cstring>

namespace vncview::mac {

namespace {
// Glyphs of the standard X cursor font standing in for the view's cursor images.
constexpr unsigned kCursorLeftPtr = 68;    // "rfbCursor", the default
constexpr unsigned kCursorCrosshair = 34;  // "rfbCursor2"
constexpr unsigned kCursorDotbox = 40;     // "rfbCursor3"

constexpr int kMaskWheelUp = 8;
constexpr int kMaskWheelDown = 16;
}  // namespace

NSVncRender::NSVncRender(std::unique_ptr<platform::VideoWindow> surface) : m_surface(std::move(surface)) {}

NSVncRender::~NSVncRender() = default;

void NSVncRender::InstallEvents(std::function<void(int, int)> resized, std::function<void(bool)> mapped,
                                std::function<void(bool)> screenSaver) {
  platform::VideoWindow::Events events;
  events.resized = std::move(resized);
  events.mapped = std::move(mapped);
  events.screenSaver = std::move(screenSaver);
  // The handlers capture this, so a derived view must call RemoveEvents before it goes.
  events.key = [this](unsigned long keysym, bool down) {
    if (m_keyEvent) m_keyEvent(uint32_t(keysym), down);
  };
  events.button = [this](int x, int y, int button, bool down) {
    // Buttons 1, 2 and 3 become the bits 1, 2 and 4. The mask is updated even when the point
    // cannot be mapped, so a release is not lost.
    const int bit = 1 << (button - 1);
    m_buttons = down ? (m_buttons | bit) : (m_buttons & ~bit);
    Pointer(x, y);
  };
  events.motion = [this](int x, int y) { Pointer(x, y); };
  events.wheel = [this](int x, int y, int notches) {
    // A notch is the wheel's button pressed and released.
    const int wheel = notches > 0 ? kMaskWheelUp : kMaskWheelDown;
    int fx = 0, fy = 0;
    if (!m_pointerEvent || !ViewToFrame(m_videoRect, m_imageWidth, m_imageHeight, x, y, &fx, &fy)) return;
    // Held buttons stay in both calls and m_buttons itself is unchanged: wheel up with button 1
    // held sends 9, then 1.
    m_pointerEvent(fx, fy, m_buttons | wheel);
    m_pointerEvent(fx, fy, m_buttons);
  };
  m_surface->SetEvents(std::move(events));
}

void NSVncRender::RemoveEvents() {
  m_surface->SetEvents({});
  m_keyEvent = nullptr;
  m_pointerEvent = nullptr;
}

void NSVncRender::Pointer(int x, int y) {
  int fx = 0, fy = 0;
  if (!m_pointerEvent || !ViewToFrame(m_videoRect, m_imageWidth, m_imageHeight, x, y, &fx, &fy)) return;
  m_pointerEvent(fx, fy, m_buttons);
}

bool NSVncRender::ViewToFrame(const VncRect& image, int frameW, int frameH, int x, int y, int* fx, int* fy) {
  const int spanW = image.right - image.left, spanH = image.bottom - image.top;
  // An empty image or frame has no point to map to, and fx and fy are left untouched.
  if (spanW <= 0 || spanH <= 0 || frameW <= 0 || frameH <= 0) return false;
  // The image's first and last pixels meet the frame's first and last, so that every
  // edge of the shared desktop can be reached.
  const int rx = spanW > 1 ? int((int64_t(x - image.left) * (frameW - 1)) / (spanW - 1)) : 0;
  // With an image from top 60 to bottom 420 and a frame of 1080 rows, y = 419 gives 359 * 1079 /
  // 359 = 1079, the last row. A span of 1 gives 0 instead of dividing by zero, and the product is
  // taken in 64 bits so that it cannot overflow.
  const int ry = spanH > 1 ? int((int64_t(y - image.top) * (frameH - 1)) / (spanH - 1)) : 0;
  *fx = rx < 0 ? 0 : (rx >= frameW ? frameW - 1 : rx);
  *fy = ry < 0 ? 0 : (ry >= frameH ? frameH - 1 : ry);
  return true;
}

// Both functions change in one step on the thread where events call them, so no event meets a new
// one paired with an old one.
void NSVncRender::setCallback(KeyEventFn key, PointerEventFn pointer) {
  m_surface->thread().RunSync([&] {
    m_keyEvent = std::move(key);
    m_pointerEvent = std::move(pointer);
  });
}

// The bits per pixel are ignored; the size serves the pointer mapping and the getters, not the
// drawing.
void NSVncRender::setVideoWidth(int width, int height, int) {
  m_surface->thread().RunSync([&] {
    m_imageWidth = width;
    m_imageHeight = height;
  });
}

void NSVncRender::setDstRect(const VncRect& rect) {
  m_surface->thread().RunSync([&] { m_videoRect = rect; });
}

bool NSVncRender::getWindowSize(int* width, int* height) {
  m_surface->thread().RunSync([&] { m_surface->Size(width, height); });
  return true;
}

int NSVncRender::getImageW() {
  int w = 0;
  m_surface->thread().RunSync([&] { w = m_imageWidth; });
  return w;
}

int NSVncRender::getImageH() {
  int h = 0;
  m_surface->thread().RunSync([&] { h = m_imageHeight; });
  return h;
}

VncRect NSVncRender::getImageRect() {
  VncRect r;
  m_surface->thread().RunSync([&] { r = m_videoRect; });
  return r;
}

// Null and unknown names give the default arrow.
void NSVncRender::setCursorTo(const char* name) {
  unsigned shape = kCursorLeftPtr;
  if (name && std::strcmp(name, "rfbCursor2") == 0) shape = kCursorCrosshair;
  if (name && std::strcmp(name, "rfbCursor3") == 0) shape = kCursorDotbox;
  m_surface->thread().RunSync([&] { m_surface->SetFontCursor(shape); });
}

}  // namespace vncview::mac
