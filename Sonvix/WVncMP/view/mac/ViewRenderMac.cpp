/*
 * Keeps the viewer's native view and works out where in it the frame appears. Create makes the
 * view, SetVideoFormat records the frame size, FitDstRect turns both sizes into a centred
 * rectangle, and Render passes pixels on, refitting first when the window size has changed. m_lock
 * is not recursive, so each method releases it before calling another that takes it.
 */
#include "Sonvix/WVncMP/view/mac/ViewRenderMac.h"

#include <cstdlib>
#include <cstring>

#include "Sonvix/WVncMP/view/mac/VncViewWrap.h"
#include "base/WClock.h"
#include "rfb/LogWriter.h"

namespace vncview::mac {

namespace {
rfb::LogWriter renderLog("CViewRenderMac");
constexpr uint32_t kRecreateWithinMs = 15000;
}  // namespace

CViewRenderMac::CViewRenderMac() = default;

CViewRenderMac::~CViewRenderMac() = default;

// The pointer outlives the lock: it holds only until the view is destroyed or replaced.
NSVncRender* CViewRenderMac::view() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_view.get();
}

bool CViewRenderMac::CreateNativeWindow(void* parent) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_parent = parent;
  m_view = VncView_Create(parent);
  // Callbacks set earlier are applied again, so a view made later still delivers input.
  if (m_view && (m_key || m_pointer)) VncView_SetCallback(m_view.get(), m_key, m_pointer);
  return m_view != nullptr;
}

void CViewRenderMac::DestroyNativeWindow() {
  std::unique_ptr<NSVncRender> view;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // The view is moved out under the lock but destroyed after its release. A view's destructor
    // can wait for its render thread, which must not in turn be waiting for m_lock.
    view = std::move(m_view);
    m_parent = nullptr;
  }
  VncView_Destroy(std::move(view));
}

bool CViewRenderMac::Create(void* parent) {
  Destroy();
  if (!CreateNativeWindow(parent)) {
    renderLog.error("CreateNativeWindow failed.\n");
    std::lock_guard<std::mutex> hold(m_lock);
    m_parent = parent;
    return false;
  }
  // The render format is 32 bits a pixel, uncompressed, whatever depth SetVideoFormat is given
  // later; only the sizes come from there.
  m_renderFormat.biSize = 40;
  m_renderFormat.biPlanes = 1;
  m_renderFormat.biBitCount = 32;
  m_renderFormat.biCompression = 0;
  m_createTime = WBASELIB::WGetTickCount();
  FitDstRect();
  return true;
}

void CViewRenderMac::Destroy() {
  // Clearing the format makes the next SetVideoFormat count as a change, so a new view is told the
  // frame size even if it is the same as before.
  m_inFormat = BITMAPINFOHEADER{};
  DestroyNativeWindow();
}

bool CViewRenderMac::SetCallback(KeyEventFn key, PointerEventFn pointer) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_key = std::move(key);
  m_pointer = std::move(pointer);
  if (m_view) VncView_SetCallback(m_view.get(), m_key, m_pointer);
  return true;
}

// Without a view the outputs keep their values; GetWindowSize zeroes them beforehand.
bool CViewRenderMac::ViewSize(int* width, int* height) {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_view && VncView_GetWindowSize(m_view.get(), width, height);
}

bool CViewRenderMac::GetWindowSize(int* width, int* height) {
  *width = *height = 0;
  return ViewSize(width, height);
}

bool CViewRenderMac::SetVideoFormat(const BITMAPINFOHEADER* format) {
  if (!format || format->biWidth == 0 || format->biHeight == 0) {
    renderLog.error("CViewRenderMac::SetVideoFormat failed,invalid input format.\n");
    return false;
  }
  // Compares the whole header, so a difference in any field counts as a new format.
  if (std::memcmp(format, &m_inFormat, sizeof m_inFormat) == 0) {
    renderLog.info("CViewRenderMac::SetVideoFormat,format unchanged.\n");
    return true;
  }
  m_renderFormat.biWidth = format->biWidth;
  m_renderFormat.biHeight = format->biHeight;
  // A 1920 x 1080 frame gives 8294400 bytes. Render passes this figure on as the length of the
  // pixels.
  m_renderFormat.biSizeImage = uint32_t(format->biWidth) * uint32_t(std::abs(format->biHeight)) * 32 / 8;
  m_inFormat = *format;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_view) VncView_SetVideoFormat(m_view.get(), m_inFormat.biWidth, m_inFormat.biHeight, m_inFormat.biBitCount);
  }
  int w = 0, h = 0;
  // The whole view is the fallback; FitDstRect replaces it when the frame size is positive.
  if (ViewSize(&w, &h)) m_dstRect = VncRect{0, 0, w, h};
  FitDstRect();
  m_fittedRect = m_dstRect;
  renderLog.info("Set render video input format,width = %d,height = %d,bitcount = %d,compression = %u.\n",
                 m_inFormat.biWidth, m_inFormat.biHeight, int(m_inFormat.biBitCount), m_inFormat.biCompression);
  return true;
}

// The smaller scale wins and the spare space is halved. A 1920 x 1080 frame in an 800 x 600 view
// has sx 0.417 and sy 0.556, so it is about 450 high and gets margins of 75: top 75, bottom 525. A
// 640 x 480 frame in 1280 x 720 is 960 wide and runs from left 160 to right 1120.
bool CViewRenderMac::FitDstRect() {
  const int w = m_inFormat.biWidth, h = m_inFormat.biHeight;
  int W = 0, H = 0;
  if (w <= 0 || h <= 0 || !ViewSize(&W, &H)) return false;
  const double sx = double(W) / w, sy = double(H) / h;
  VncRect r{0, 0, W, H};
  if (sy > sx) {
    const int margin = std::abs((int(sx * h) - H) / 2);
    r.top = margin;
    r.bottom = H - margin;
  } else {
    const int margin = std::abs((int(sy * w) - W) / 2);
    r.left = margin;
    r.right = W - margin;
  }
  m_dstRect = m_fittedRect = r;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_view) VncView_SetDstRect(m_view.get(), r);
  }
  // Render compares against this size to see whether the window has changed since the last fit.
  m_lastWindowW = W;
  m_lastWindowH = H;
  return true;
}

void CViewRenderMac::SetDstRect(const VncRect* rect) {
  if (!rect) return;
  renderLog.info("SetDstRect: %d %d %d %d.\n", rect->left, rect->top, rect->right, rect->bottom);
  if (*rect == m_dstRect) return;
  m_dstRect = *rect;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_view) VncView_SetDstBoundsRect(m_view.get(), *rect);
  }
  // The fit replaces the rectangle just given, which therefore lasts only when no fit is possible.
  FitDstRect();
}

void CViewRenderMac::Render(const uint8_t* pixels) {
  bool recreate = false;
  void* parent = nullptr;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // A parent without a view is what a failed creation leaves. Destroy clears the parent, so a
    // late frame does not bring back a stopped view.
    recreate = !m_view && m_parent && WBASELIB::WGetTickCount() - m_createTime <= kRecreateWithinMs;
    parent = m_parent;
  }
  if (recreate && CreateNativeWindow(parent)) {
    std::lock_guard<std::mutex> hold(m_lock);
    VncView_SetVideoFormat(m_view.get(), m_inFormat.biWidth, m_inFormat.biHeight, m_inFormat.biBitCount);
  }
  int W = 0, H = 0;
  if (!pixels || !ViewSize(&W, &H)) return;
  const bool sameSize = W == m_lastWindowW && H == m_lastWindowH;
  // A changed window is fitted before drawing, since pointer mapping uses the rectangle too; the
  // frame is dropped if that fails.
  if (!sameSize && !FitDstRect()) return;
  // Held through the draw, so that Destroy cannot take the view away in the middle of a frame.
  std::lock_guard<std::mutex> hold(m_lock);
  if (m_view && m_inFormat.biWidth > 0 && m_inFormat.biHeight > 0)
    VncView_RenderBuffer(m_view.get(), pixels, m_renderFormat.biSizeImage, m_inFormat.biWidth, m_inFormat.biHeight);
}

}  // namespace vncview::mac
