#include "Sonvix/WVideo/Render/MetalRenderer.h"

#include <libyuv.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Sonvix/WVideo/Render/RenderQuad.h"

namespace wvideo {

namespace {

std::atomic<bool> g_failNextInit{false};

const char* const kSurfaceLabel = "com.metalRenderer.corvalink.view";

}  // namespace

void MetalRenderer::FailNextInitForTest() { g_failNextInit.store(true); }

std::unique_ptr<MetalRenderer> MetalRenderer::initWithFrame(uintptr_t parent) {
  std::unique_ptr<MetalRenderer> view(new MetalRenderer());
  view->m_surface = platform::VideoWindow::Create(parent, platform::VideoWindow::Kind::Software, kSurfaceLabel);
  if (!view->m_surface) return nullptr;
  MetalRenderer* raw = view.get();
  // addScreenObserver: the screen saver stands in for the lock and screen-saver notices.
  raw->m_surface->thread().RunSync([raw] {
    platform::VideoWindow::Events events;
    events.resized = [raw](int width, int height) { raw->setFrame(width, height); };
    events.screenSaver = [raw](bool active) { raw->receive(active); };
    events.exposed = [raw] { raw->exposed(); };
    raw->m_surface->SetEvents(std::move(events));
  });
  return view;
}

MetalRenderer::~MetalRenderer() {
  if (m_surface) m_surface->thread().RunSync([this] { m_surface->SetEvents({}); });
}

int MetalRenderer::initMetal() {
  std::lock_guard<std::mutex> hold(m_textureLock);
  _scalingMode = 2;
  vertices_changed = true;
  if (g_failNextInit.exchange(false)) return -1;
  buildSquareVertice(1.0f, 1.0f);
  m_ready = true;
  return 0;
}

void MetalRenderer::buildSquareVertice(float x, float y) {
  const float quad[20] = {-x, -y, 0, 0, 1, x, -y, 0, 1, 1, -x, y, 0, 0, 0, x, y, 0, 1, 0};
  std::memcpy(squareVertices, quad, sizeof quad);
}

void MetalRenderer::renderBuffer(const uint8_t* data, uint32_t length, int width, int height) {
  if (!data || width <= 0 || height <= 0) return;
  if (uint64_t(length) < uint64_t(width) * uint64_t(height) * 4) return;
  std::lock_guard<std::mutex> hold(m_textureLock);
  if (!m_ready) return;
  if (width != m_nWidth || height != m_nHeight) {
    m_nWidth = width;
    m_nHeight = height;
    m_texture.assign(size_t(width) * size_t(height) * 4, 0);
    ++m_textureBuilds;
    vertices_changed = true;
  }
  // libyuv's BGRA (bytes A, R, G, B) to its ARGB (bytes B, G, R, A), the X image's order.
  libyuv::BGRAToARGB(data, width * 4, m_texture.data(), width * 4, width, height);
  m_receiverData = true;
  // New pictures do not end a pause here: the screen saver's stop does.
}

void MetalRenderer::drawRect() {
  m_surface->thread().RunSync([this] {
    std::lock_guard<std::mutex> hold(m_textureLock);
    drawInMTKView();
  });
}

void MetalRenderer::drawInMTKView() {
  if (m_paused || !m_ready || m_texture.empty() || !(m_setFrame || m_receiverData)) return;
  uint8_t* canvas = nullptr;
  int stride = 0, dw = 0, dh = 0;
  if (!m_surface->Canvas(&canvas, &stride, &dw, &dh)) return;
  if (dw != m_oldDisplayWidth || dh != m_oldDisplayHeight) {
    vertices_changed = true;
    m_oldDisplayWidth = dw;
    m_oldDisplayHeight = dh;
  }
  if (vertices_changed) {
    const QuadExtents e = ScaledHalfExtents(int(_scalingMode), dw, dh, m_nWidth, m_nHeight);
    buildSquareVertice(e.x, e.y);
  }
  // The quad in pixels: its half extents of a drawable two units wide and high.
  const int qw = int(std::lround(double(squareVertices[5]) * dw));
  const int qh = int(std::lround(double(squareVertices[11]) * dh));
  const int qx = (dw - qw) / 2;
  const int qy = (dh - qh) / 2;
  if (qw <= 0 || qh <= 0) return;
  const bool inside = qx >= 0 && qy >= 0 && qx + qw <= dw && qy + qh <= dh;
  if (!(qx == 0 && qy == 0 && qw == dw && qh == dh)) {
    for (int row = 0; row < dh; ++row) std::memset(canvas + size_t(row) * size_t(stride), 0, size_t(dw) * 4);
  }
  if (inside) {
    libyuv::ARGBScale(m_texture.data(), m_nWidth * 4, m_nWidth, m_nHeight, canvas + size_t(qy) * size_t(stride) + size_t(qx) * 4,
                      stride, qw, qh, libyuv::kFilterBilinear);
  } else {
    // A quad larger than the drawable: only its visible part is scaled, straight onto the
    // canvas, so a cropped picture costs no more than the window however far it overflows.
    const int x0 = qx < 0 ? 0 : qx, y0 = qy < 0 ? 0 : qy;
    const int x1 = qx + qw > dw ? dw : qx + qw, y1 = qy + qh > dh ? dh : qy + qh;
    if (x1 > x0 && y1 > y0) {
      // The quad's origin, off the canvas; the scaler writes only the clip inside it.
      const uintptr_t origin = reinterpret_cast<uintptr_t>(canvas + size_t(y0) * size_t(stride) + size_t(x0) * 4) -
                               (uintptr_t(y0 - qy) * uintptr_t(stride) + uintptr_t(x0 - qx) * 4);
      libyuv::ARGBScaleClip(m_texture.data(), m_nWidth * 4, m_nWidth, m_nHeight, reinterpret_cast<uint8_t*>(origin),
                            stride, qw, qh, x0 - qx, y0 - qy, x1 - x0, y1 - y0, libyuv::kFilterBilinear);
    }
  }
  m_surface->Present();
  ++m_draws;
  vertices_changed = false;
  m_setFrame = false;
  m_receiverData = false;
}

void MetalRenderer::setFrame(int, int) {
  {
    std::lock_guard<std::mutex> hold(m_textureLock);
    vertices_changed = true;
    m_setFrame = true;
  }
  drawRect();
}

void MetalRenderer::exposed() {
  {
    // The server kept nothing of the window: the last picture goes up again.
    std::lock_guard<std::mutex> hold(m_textureLock);
    m_setFrame = true;
  }
  drawRect();
}

void MetalRenderer::receive(bool screenSaverActive) {
  std::printf("%s\n", screenSaverActive ? "com.apple.screensaver.didstart" : "com.apple.screensaver.didstop");
  {
    std::lock_guard<std::mutex> hold(m_textureLock);
    m_paused = screenSaverActive;
  }
  // Resuming draws what arrived during the pause.
  if (!screenSaverActive) drawRect();
}

void MetalRenderer::setScalingMode(uint64_t mode) {
  std::lock_guard<std::mutex> hold(m_textureLock);
  if (mode != _scalingMode) vertices_changed = true;
  _scalingMode = mode;
}

uint64_t MetalRenderer::scalingMode() {
  std::lock_guard<std::mutex> hold(m_textureLock);
  return _scalingMode;
}

void MetalRenderer::SetShown(bool shown) {
  m_surface->thread().RunSync([&] { m_surface->SetMapped(shown); });
}

void MetalRenderer::Place(int x, int y, int width, int height) {
  m_surface->thread().RunSync([&] { m_surface->Place(x, y, width, height); });
}

void MetalRenderer::SetParent(uintptr_t parent) {
  m_surface->thread().RunSync([&] { m_surface->SetParent(parent); });
}

bool MetalRenderer::paused() {
  std::lock_guard<std::mutex> hold(m_textureLock);
  return m_paused;
}

uint32_t MetalRenderer::draws() {
  std::lock_guard<std::mutex> hold(m_textureLock);
  return m_draws;
}

uint32_t MetalRenderer::textureBuilds() {
  std::lock_guard<std::mutex> hold(m_textureLock);
  return m_textureBuilds;
}

void MetalRenderer::quad(float* halfWidth, float* halfHeight) {
  std::lock_guard<std::mutex> hold(m_textureLock);
  *halfWidth = squareVertices[5];
  *halfHeight = squareVertices[11];
}

}  // namespace wvideo
