/*
 * Serves one X11 screen to an RFB server. start opens the saver, input and cursor helpers and
 * builds the frame buffer; the capture callback then works on m_capture, which publishes into
 * m_frame, and PollChanges takes the damage out on the server's thread. A resized screen or a new
 * rectangle goes through BuildFrameBuffer again, which stops the capture before it changes the
 * geometry or the frame. m_tapGrab is a separate grab that runs for the tap only while the desktop
 * is not started, and m_started decides between the two.
 */
#include "Sonvix/WVncMP/desktop/SCustomDesktop.h"

#include <algorithm>

#include "Sonvix/WVncMP/desktop/DesktopCapture.h"
#include "Sonvix/WVncMP/desktop/VncEncodingSize.h"
#include "platform/screen/MainScreen.h"
#include "platform/screen/ScreenSnapshot.h"
#include "rfb/LogWriter.h"
#include "rfb/Region.h"
#include "rfb/VNCServer.h"

namespace rfb::x11 {

namespace {

LogWriter desktopLog("SCustomDesktop");

// RFB pointer mask bits 0 to 2 are X buttons 1 to 3; bits 3 and 4 the wheel (4 and 5).
constexpr int kButtonBits = 0x7;
constexpr int kWheelUp = 0x8;
constexpr int kWheelDown = 0x10;

platform::ScreenRect ToScreenRect(const Rect& r) { return {r.tl.x, r.tl.y, r.width(), r.height()}; }

}  // namespace

// A null display becomes an empty string, because std::string must not be built from null. A frame
// rate of 0 becomes 1 and one of 60 becomes 30.
SCustomDesktop::SCustomDesktop(const char* display, int fps)
    : m_display(display ? display : ""), m_fps(std::clamp(fps, 1, kMaxFps)) {}

SCustomDesktop::~SCustomDesktop() {
  {
    // Both grabs are stopped while m_capture and m_frame, which their callbacks work on, still
    // exist.
    std::lock_guard<std::mutex> hold(m_tapGrabLock);
    m_tapGrab.Stop();
  }
  StopCapture();
  m_input.Close();
  m_cursor.Close();
  m_saver.Release();
}

// Works on a local geometry and touches no member, so GrabFrame can call it without disturbing a
// running capture. *out is written even when the result is false.
bool SCustomDesktop::MeasureGeometry(const Rect& rect, DesktopGeometry* out) const {
  const platform::ScreenSize size = platform::MainScreenSize(m_display.c_str());
  DesktopGeometry g;
  g.screenWidth = size.width;
  g.screenHeight = size.height;
  g.encoding = VncEncodingSize(size.width, size.height, 1);
  const Rect whole(0, 0, g.encoding.x, g.encoding.y);
  // The rectangle is in encoded coordinates. A 2560 x 1440 screen is encoded at 1920 x 1080, so a
  // rectangle from (1800, 1000) to (2100, 1200) is cut to end at (1920, 1080). One that misses the
  // picture altogether falls back to the whole of it.
  g.rect = rect.is_empty() ? whole : rect.intersect(whole);
  if (g.rect.is_empty()) g.rect = whole;
  *out = g;
  return g.Valid();
}

void SCustomDesktop::SetPictureTap(void* owner, VncShareFrameCallback callback) {
  // The callback is in place before a grab may start, so the first picture already finds it.
  m_capture.SetTap(owner, callback);
  std::lock_guard<std::mutex> hold(m_tapGrabLock);
  // Remembered even while started, when no tap grab is run: stop reads it to decide whether the
  // tap needs a grab of its own.
  m_tapped = callback != nullptr;
  if (!m_tapped) m_tapGrab.Stop();
  else if (!m_started && !m_tapGrab.Running()) StartTapGrab();
}

bool SCustomDesktop::TapGrabRunning() {
  std::lock_guard<std::mutex> hold(m_tapGrabLock);
  return m_tapGrab.Running();
}

// The caller holds m_tapGrabLock, as SetPictureTap and stop do.
void SCustomDesktop::StartTapGrab() {
  // The whole screen at its own size, as the served capture hands it to the tap.
  const platform::ScreenSize size = platform::MainScreenSize(m_display.c_str());
  if (size.width <= 0 || size.height <= 0 ||
      !m_tapGrab.Start(m_display.c_str(), {0, 0, size.width, size.height}, m_fps, &DesktopCapture::OnTapPicture,
                       &m_capture))
    desktopLog.error("cannot capture %s for the frame tap", m_display.c_str());
}

void SCustomDesktop::start(VNCServer* server) {
  {
    // The served capture feeds the tap from now on.
    std::lock_guard<std::mutex> hold(m_tapGrabLock);
    // Set under the same lock that stops the tap grab, so a SetPictureTap on another thread cannot
    // start it again beside the served capture; both would feed m_capture.
    m_started = true;
    m_tapGrab.Stop();
  }
  // Must be set before BuildFrameBuffer, which hands the buffer over only when there is a server.
  m_server = server;
  m_buttons = 0;
  // A helper that fails to open is only logged. Without input the key and pointer events return
  // early, and without the cursor PollCursor does, while the picture is still shared.
  if (!m_saver.Hold(m_display.c_str())) desktopLog.error("cannot hold the screen saver of %s", m_display.c_str());
  if (!m_input.Open(m_display.c_str())) desktopLog.error("cannot inject input into %s", m_display.c_str());
  if (!m_cursor.Open(m_display.c_str())) desktopLog.error("cannot follow the cursor of %s", m_display.c_str());
  BuildFrameBuffer();
}

void SCustomDesktop::stop() {
  // The served capture ends before m_started is cleared below, so the tap grab never starts while
  // it still feeds m_capture. m_frameBuffer is kept, so FrameBufferSize goes on answering with the
  // last size.
  StopCapture();
  m_input.Close();
  m_cursor.Close();
  m_saver.Release();
  if (m_server) m_server->setPixelBuffer(nullptr, nullptr);
  m_server = nullptr;
  std::lock_guard<std::mutex> hold(m_tapGrabLock);
  m_started = false;
  if (m_tapped) StartTapGrab();
}

void SCustomDesktop::StopCapture() {
  // The grab goes first because its callback works with m_damage through m_capture.
  m_grab.Stop();
  m_damage.Close();
}

void SCustomDesktop::BuildFrameBuffer() {
  // The capture must be at rest here: m_geometry is replaced and m_frame is resized below, and the
  // callback publishes into that frame.
  StopCapture();
  if (!MeasureGeometry(m_rect, &m_geometry)) {
    desktopLog.error("cannot read the screen of %s; sharing a black frame", m_display.c_str());
    // The server needs a frame buffer from start; it stays black.
    m_geometry = DesktopGeometry();
    m_geometry.rect = m_rect.is_empty() ? Rect(0, 0, 1920, 1080) : m_rect;
  }
  const Rect& rect = m_geometry.rect;
  m_frame.Reset(rect.width(), rect.height());
  auto buffer = std::make_unique<CustomFramePixelBuffer>(CustomFramePixelBuffer::Format(), rect, &m_frame);
  if (m_geometry.Valid()) {
    // Damage is read from before the first picture, so no change falls between the two.
    if (!m_damage.Open(m_display.c_str())) desktopLog.error("no damage reports from %s", m_display.c_str());
    const Rect area = m_geometry.ScreenArea();
    // Four bytes a pixel; the cast comes first so that the product is computed in size_t, not int.
    m_snapshot.resize(static_cast<size_t>(area.width()) * area.height() * 4);
    // One picture is grabbed on this thread so that the server gets a filled buffer. If that
    // fails, the capture below is started all the same and can fill the frame later.
    if (platform::GrabScreenRect(m_display.c_str(), ToScreenRect(area), m_snapshot.data(), area.width() * 4)) {
      ScaleDesktopPicture(m_snapshot.data(), area.width() * 4, area.width(), area.height(), m_frame.BackBuffer(),
                          rect.width(), rect.height());
      m_frame.Publish(nullptr, 0);
      buffer->grabRegion(Region(Rect(0, 0, rect.width(), rect.height())));
    }
    m_capture.Begin(m_geometry, &m_frame, &m_damage);
    if (!m_grab.Start(m_display.c_str(), ToScreenRect(area), m_fps, &DesktopCapture::OnPicture, &m_capture)) {
      desktopLog.error("cannot capture %dx%d of %s", area.width(), area.height(), m_display.c_str());
    }
  }
  if (m_server) m_server->setPixelBuffer(buffer.get(), nullptr);
  // The old buffer goes only after the server let go of it.
  m_frameBuffer = std::move(buffer);
}

// m_server is used unchecked: PollChanges, the only caller, returns early without one.
void SCustomDesktop::PollCursor() {
  if (!m_cursor.IsOpen() || !m_geometry.Valid()) return;
  // A shape wider or higher than 256 is not passed on, but the position below is still sent.
  if (m_cursor.TakeShape(&m_cursorShape) && m_cursorShape.width <= kMaxCursorSize &&
      m_cursorShape.height <= kMaxCursorSize) {
    // The frame buffer's pixels are 0x00RRGGBB; X gives them premultiplied by alpha.
    const size_t n = m_cursorShape.argb.size();
    // Mask rows are padded to whole bytes: a width of 17 takes 3 bytes.
    const size_t maskRow = size_t(m_cursorShape.width + 7) / 8;
    m_cursorPixels.resize(n);
    m_cursorMask.assign(maskRow * size_t(m_cursorShape.height), 0);
    for (size_t i = 0; i < n; ++i) {
      const uint32_t v = m_cursorShape.argb[i];
      const uint32_t a = v >> 24;
      uint32_t rgb = 0;
      if (a != 0) {
        // Undoes the premultiplication for each channel: 64 at alpha 128 becomes 64 * 255 / 128 =
        // 127. The cap keeps a channel larger than its alpha from spilling into the next one.
        // Alpha 0 is left black, as it cannot be divided by.
        for (int shift = 0; shift <= 16; shift += 8) rgb |= std::min<uint32_t>(((v >> shift) & 255) * 255 / a, 255) << shift;
      }
      m_cursorPixels[i] = rgb;
      const size_t x = i % size_t(m_cursorShape.width), y = i / size_t(m_cursorShape.width);
      // The mask has one bit a pixel, the leftmost in the highest bit: x = 10 sets 0x20 in byte 1
      // of its row. Pixels at least half opaque count as solid.
      if (a >= 128) m_cursorMask[y * maskRow + x / 8] |= uint8_t(0x80 >> (x % 8));
    }
    m_server->changeCursorShape(m_cursorShape.width, m_cursorShape.height,
                                Point(m_cursorShape.hotX, m_cursorShape.hotY), m_cursorPixels.data(),
                                m_cursorMask.data());
  }
  int x = 0, y = 0;
  if (!m_cursor.Position(&x, &y)) return;
  // Screen to frame buffer: the encoded picture's scale, then the shared part of it.
  const Point encoded(int(int64_t(x) * m_geometry.encoding.x / std::max(1, m_geometry.screenWidth)),
                      int(int64_t(y) * m_geometry.encoding.y / std::max(1, m_geometry.screenHeight)));
  // On a 2560 wide screen encoded at 1920, x = 1000 becomes 750, and 550 if the shared rectangle
  // starts at 200. A pointer outside that rectangle gives a position outside the frame buffer,
  // which is passed on uncut.
  m_server->moveCursor(encoded.subtract(m_geometry.rect.tl));
}

void SCustomDesktop::PollChanges() {
  if (!m_server) return;
  PollCursor();
  Rect rects[DesktopFrame::kMaxDamage];
  bool resized = false;
  const int count = m_frame.TakeDamage(rects, &resized);
  // The rectangles just taken belong to the old frame, so they are dropped and the whole buffer is
  // replaced instead.
  if (resized) {
    const DesktopGeometry before = m_geometry;
    BuildFrameBuffer();
    if (m_geometry.screenWidth != before.screenWidth || m_geometry.screenHeight != before.screenHeight) {
      desktopLog.info("the screen of %s is now %dx%d", m_display.c_str(), m_geometry.screenWidth,
                      m_geometry.screenHeight);
    }
    return;
  }
  // Overlapping rectangles merge here, so the server hears of each area once.
  Region changed;
  for (int i = 0; i < count; ++i) changed.assign_union(Region(rects[i]));
  if (!changed.isEmpty()) m_server->AddChanged(changed);
}

Point SCustomDesktop::FrameBufferSize() {
  if (!m_frameBuffer) return Point(0, 0);
  return Point(m_frameBuffer->width(), m_frameBuffer->height());
}

// Before start the rectangle is only remembered, and BuildFrameBuffer picks it up later.
void SCustomDesktop::SetRect(const Rect& rect) {
  if (rect.equals(m_rect)) return;
  m_rect = rect;
  if (m_server) BuildFrameBuffer();
}

void SCustomDesktop::KeyEvent(rdr::U32 key, bool down) {
  if (!m_input.IsOpen()) return;
  m_saver.Poke();
  // A keysym the keyboard has no key for is dropped.
  if (m_input.Key(key, down)) m_input.Flush();
}

void SCustomDesktop::PointerEvent(const Point& pos, int buttonMask) {
  if (!m_input.IsOpen() || !m_geometry.Valid()) return;
  m_saver.Poke();
  // The position that comes with a wheel step is not used, so the pointer stays put.
  if (buttonMask & (kWheelUp | kWheelDown)) {
    // A wheel step is a click of button 4 or 5 where the pointer is.
    if (buttonMask & kWheelUp) {
      m_input.Button(4, true);
      m_input.Button(4, false);
    }
    if (buttonMask & kWheelDown) {
      m_input.Button(5, true);
      m_input.Button(5, false);
    }
  } else {
    // The move comes before the button changes below, so that a click lands at the new position.
    const Point screen = m_geometry.ToScreen(pos);
    m_input.Move(screen.x, screen.y);
  }
  // Only buttons whose state differs from the last event are sent: with 1 held and a mask of 5,
  // the difference is 4, which presses button 3 alone.
  const int changed = (buttonMask ^ m_buttons) & kButtonBits;
  for (int bit = 0; bit < 3; ++bit) {
    if (changed & (1 << bit)) m_input.Button(bit + 1, (buttonMask & (1 << bit)) != 0);
  }
  // Wheel bits are left out of the kept state, as each step was already pressed and released
  // above.
  m_buttons = buttonMask & kButtonBits;
  m_input.Flush();
}

// Needs no start and ignores the shared rectangle. On failure width and height stay unset, though
// pixels may already have been resized.
bool SCustomDesktop::GetImage(std::vector<uint8_t>* pixels, int* width, int* height) {
  const platform::ScreenSize size = platform::MainScreenSize(m_display.c_str());
  if (size.width <= 0 || size.height <= 0) return false;
  pixels->resize(static_cast<size_t>(size.width) * size.height * 4);
  if (!platform::GrabScreenRect(m_display.c_str(), {0, 0, size.width, size.height}, pixels->data(), size.width * 4)) {
    desktopLog.error("cannot copy the screen of %s", m_display.c_str());
    return false;
  }
  *width = size.width;
  *height = size.height;
  return true;
}

bool SCustomDesktop::GrabFrame(std::vector<uint8_t>* pixels, int* width, int* height) {
  // A fresh geometry is measured rather than m_geometry read, so this works before start too and
  // follows a screen whose size has just changed.
  DesktopGeometry g;
  if (!MeasureGeometry(m_rect, &g)) {
    desktopLog.error("cannot read the screen of %s", m_display.c_str());
    return false;
  }
  const Rect area = g.ScreenArea();
  std::vector<uint8_t> screen(static_cast<size_t>(area.width()) * area.height() * 4);
  if (!platform::GrabScreenRect(m_display.c_str(), ToScreenRect(area), screen.data(), area.width() * 4)) {
    desktopLog.error("cannot grab %dx%d of %s", area.width(), area.height(), m_display.c_str());
    return false;
  }
  pixels->resize(static_cast<size_t>(g.rect.width()) * g.rect.height() * 4);
  ScaleDesktopPicture(screen.data(), area.width() * 4, area.width(), area.height(), pixels->data(), g.rect.width(),
                      g.rect.height());
  *width = g.rect.width();
  *height = g.rect.height();
  return true;
}

}  // namespace rfb::x11
