#include "Sonvix/WVncMP/view/mac/NSMetalVncView.h"

#include <libyuv/scale_argb.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "Sonvix/WVncMP/view/mac/VncQuad.h"
#include "rfb/LogWriter.h"

namespace vncview::mac {

namespace {
rfb::LogWriter softLog("NSMetalVncView");
std::atomic<bool> g_failNextInit{false};
constexpr const char* kSoftQueueLabel = "com.vnc_soft_corvalink.queue";
// The clear colour (86, 129, 176) as the canvas's B, G, R, X bytes.
constexpr uint32_t kClearPixel = 0xFF000000u | 86u << 16 | 129u << 8 | 176u;
}  // namespace

void NSMetalVncView::FailNextInitForTest() { g_failNextInit = true; }

NSMetalVncView::NSMetalVncView(std::unique_ptr<platform::VideoWindow> surface) : NSVncRender(std::move(surface)) {}

std::unique_ptr<NSMetalVncView> NSMetalVncView::initWithFrame(uintptr_t parent, int width, int height) {
  auto surface =
      platform::VideoWindow::Create(parent, platform::VideoWindow::Kind::Software, kSoftQueueLabel, width, height);
  if (!surface) return nullptr;
  std::unique_ptr<NSMetalVncView> view(new NSMetalVncView(std::move(surface)));
  NSMetalVncView* raw = view.get();
  view->m_surface->thread().RunSync([raw] {
    raw->InstallEvents(
        [raw](int, int) {
          raw->m_setFrame = true;
          raw->drawInView();
        },
        [raw](bool mapped) {
          raw->m_mapped = mapped;
          if (mapped) raw->drawInView();
        },
        [raw](bool active) {
          raw->m_saverActive = active;
          if (!active) raw->drawInView();
        });
  });
  view->setCursorTo(nullptr);
  return view;
}

NSMetalVncView::~NSMetalVncView() {
  m_surface->thread().RunSync([this] { RemoveEvents(); });
}

int NSMetalVncView::initMetal() {
  if (g_failNextInit.exchange(false)) return -1;
  int result = -1;
  m_surface->thread().RunSync([&] {
    uint8_t* pixels = nullptr;
    int stride = 0, w = 0, h = 0;
    if (!m_surface->Canvas(&pixels, &stride, &w, &h)) return;
    _scalingMode = 1;
    m_ready = true;
    result = 0;
  });
  return result;
}

void NSMetalVncView::renderBuffer(const uint8_t* pixels, uint32_t length, int width, int height) {
  if (width <= 0 || height <= 0 || uint64_t(length) < uint64_t(width) * uint64_t(height) * 4) return;
  m_surface->thread().RunSync([&] {
    if (!m_ready) return;
    if (width != m_nWidth || height != m_nHeight) {
      m_nWidth = width;
      m_nHeight = height;
      m_setFrame = true;
    }
    m_texture.assign(pixels, pixels + size_t(width) * size_t(height) * 4);
    drawInView();
  });
}

void NSMetalVncView::drawInView() {
  if (!m_ready || m_texture.empty() || !m_mapped || m_saverActive) return;
  uint8_t* canvas = nullptr;
  int stride = 0, dw = 0, dh = 0;
  if (!m_surface->Canvas(&canvas, &stride, &dw, &dh)) return;
  for (int y = 0; y < dh; ++y) std::fill_n(reinterpret_cast<uint32_t*>(canvas + size_t(y) * size_t(stride)), dw, kClearPixel);
  const wvideo::QuadExtents e = VncHalfExtents(int(_scalingMode), dw, dh, m_nWidth, m_nHeight);
  m_quad[0] = e.x;
  m_quad[1] = e.y;
  m_setFrame = false;
  // The quad in pixels, then its part inside the canvas and the texels under that part.
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  QuadSpan(e.x, dw, &x0, &x1);
  QuadSpan(e.y, dh, &y0, &y1);
  const double qw = double(e.x) * dw, qh = double(e.y) * dh;  // the quad's size in pixels
  const double qx = (dw - qw) / 2, qy = (dh - qh) / 2;
  const int cx0 = std::max(x0, 0), cx1 = std::min(x1, dw), cy0 = std::max(y0, 0), cy1 = std::min(y1, dh);
  if (cx1 > cx0 && cy1 > cy0 && qw > 0 && qh > 0) {
    auto texel = [](double pixel, double origin, double span, int size) {
      return std::clamp(int(std::lround((pixel - origin) / span * size)), 0, size);
    };
    const int sx0 = texel(cx0, qx, qw, m_nWidth), sx1 = std::max(texel(cx1, qx, qw, m_nWidth), sx0 + 1);
    const int sy0 = texel(cy0, qy, qh, m_nHeight), sy1 = std::max(texel(cy1, qy, qh, m_nHeight), sy0 + 1);
    const int srcStride = m_nWidth * 4;
    const uint8_t* src = m_texture.data() + size_t(sy0) * size_t(srcStride) + size_t(sx0) * 4;
    uint8_t* dst = canvas + size_t(cy0) * size_t(stride) + size_t(cx0) * 4;
    libyuv::ARGBScale(src, srcStride, std::min(sx1, m_nWidth) - sx0, std::min(sy1, m_nHeight) - sy0, dst, stride,
                      cx1 - cx0, cy1 - cy0, libyuv::kFilterBilinear);
  }
  m_surface->Present();
  ++m_draws;
}

void NSMetalVncView::setScalingMode(uint64_t mode) {
  m_surface->thread().RunSync([&] {
    if (mode == _scalingMode) return;
    _scalingMode = mode;
    drawInView();
  });
}

void NSMetalVncView::quad(float* halfWidth, float* halfHeight) {
  m_surface->thread().RunSync([&] {
    *halfWidth = m_quad[0];
    *halfHeight = m_quad[1];
  });
}

uint32_t NSMetalVncView::draws() {
  uint32_t n = 0;
  m_surface->thread().RunSync([&] { n = m_draws; });
  return n;
}

}  // namespace vncview::mac
