#pragma once
// What the viewer's suites share: the event recorder, the render sink that keeps the
// last picture, the host's pattern desktop and the picture's comparison with it.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "Sonvix/WVncMP/IVncViewMP.h"
#include "gantrel/framework/componentfactory.h"
#include "Sonvix/WVncMP/component/VncViewMP.h"
#include "rfb/PixelBuffer.h"
#include "rfb/SDesktop.h"
#include "tests/support/TestFramework.h"
#include "tests/support/WaitUntil.h"

namespace viewertest {

using Bytes = std::vector<uint8_t>;
constexpr int kW = 320, kH = 240;

struct Events {
  std::mutex lock;
  std::vector<uint32_t> seen;
  std::vector<std::pair<uint64_t, uint64_t>> params;
  static int Callback(uint32_t, uint64_t w, uint64_t l, uint32_t event, uint64_t user, const WBASE_NOTIFY*) {
    auto* self = reinterpret_cast<Events*>(user);
    std::lock_guard<std::mutex> g(self->lock);
    self->seen.push_back(event);
    self->params.emplace_back(w, l);
    return 1;
  }
  WBASE_NOTIFY Record() {
    WBASE_NOTIFY n;
    n.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
    n.pCallback = &Events::Callback;
    n.nMessage = 207;
    n.nUserData = reinterpret_cast<uint64_t>(this);
    return n;
  }
  size_t Count(uint32_t e) {
    std::lock_guard<std::mutex> g(lock);
    size_t n = 0;
    for (uint32_t s : seen) n += s == e;
    return n;
  }
  std::vector<uint32_t> All() {
    std::lock_guard<std::mutex> g(lock);
    return seen;
  }
};

// The last I420 picture the memory window handed on.
struct PictureSink final : VNCRenderSink {
  virtual ~PictureSink() = default;
  std::mutex lock;
  Bytes last;
  int w = 0, h = 0, count = 0;
  void OnDecodedFrame(int32_t width, int32_t height, uint32_t size, const uint8_t* i420) override {
    std::lock_guard<std::mutex> g(lock);
    last.assign(i420, i420 + size);
    w = width;
    h = height;
    ++count;
  }
  void OnEncodedFrame(const uint8_t*, uint32_t, int32_t, int32_t, uint32_t, uint32_t, bool) override {}
  void OnRawRect(const uint8_t*, uint32_t) override {}
  int Count() {
    std::lock_guard<std::mutex> g(lock);
    return count;
  }
};

// A 320 x 240 desktop of smooth gradients and a few blocks, placed so that a picture
// read upside down or mirrored would not match; it records the input it is given.
class PatternDesktop : public rfb::SDesktop {
 public:
  PatternDesktop() : fb(rfb::PixelFormat(32, 24, false, true, 255, 255, 255, 16, 8, 0), kW, kH) {
    int stride = 0;
    uint8_t* p = fb.getPixelsRW(fb.getRect(), &stride);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        uint8_t r = uint8_t(x * 255 / kW), g = uint8_t(y * 255 / kH), b = 128;
        if (x < 96 && y < 64) r = g = b = 240;
        if (x >= 240 && y >= 180) r = g = b = 20;
        uint8_t* px = p + (size_t(y) * stride + x) * 4;
        px[0] = b;
        px[1] = g;
        px[2] = r;
        px[3] = 0;
      }
  }
  void start(rfb::VNCServer* s) override { s->setPixelBuffer(&fb, nullptr); }
  void stop() override {}
  rfb::Point FrameBufferSize() override { return rfb::Point(kW, kH); }
  void PointerEvent(const rfb::Point& pos, int) override {
    std::lock_guard<std::mutex> g(lock);
    pointers.push_back(pos);
  }
  void KeyEvent(rdr::U32 key, bool down) override {
    std::lock_guard<std::mutex> g(lock);
    if (down) keys.push_back(key);
  }
  // BT.601 studio-range luma of the desktop's pixel.
  double Luma(int x, int y) {
    int stride = 0;
    const uint8_t* p = fb.getPixelsRW(fb.getRect(), &stride) + (size_t(y) * stride + x) * 4;
    return 16.0 + (65.481 * p[2] + 128.553 * p[1] + 24.966 * p[0]) / 255.0;
  }
  rfb::ManagedPixelBuffer fb;
  std::mutex lock;
  std::vector<rfb::Point> pointers;
  std::vector<rdr::U32> keys;
};

inline double LumaPsnr(PatternDesktop& desk, const Bytes& i420, int w, int h) {
  double sum = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double d = double(i420[size_t(y) * w + x]) - desk.Luma(x, y);
      sum += d * d;
    }
  const double mse = sum / double(w * h);
  return mse <= 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

inline vncview::CVncViewMP* NewViewer() {
  auto* v = new vncview::CVncViewMP(nullptr, testsupport::Framework());
  v->AddRef();
  return v;
}

inline bool WaitFor(const std::function<bool()>& done, int ms = 8000) { return testsupport::WaitUntil(done, ms, 5); }

// The framework as the render manager sees it, making its viewers (the test program has
// no module list).
class ViewerFactory final : public IComponentFactory {
 public:
  virtual ~ViewerFactory() = default;
  HRESULT QueryInterface(REFIID iid, void** out) override { return testsupport::Framework()->QueryInterface(iid, out); }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT CreateComponent(REFCLSID clsid, REFIID iid, IUnknown* outer, void** out) override {
    if (clsid != CLSID_VncViewMP) return E_FAIL;
    auto* viewer = new vncview::CVncViewMP(outer, this);
    const HRESULT hr = viewer->NonDelegatingQueryInterface(iid, out);
    if (FAILED(hr)) {
      delete viewer;
      return hr;
    }
    // Kept so that a test can look at a viewer after the manager let it go.
    viewer->AddRef();
    made.push_back(viewer);
    return hr;
  }
  std::vector<vncview::CVncViewMP*> made;
  HRESULT EnumComponents(REFGUID, FrameEnumComponentsCallback, void*) override { return E_FAIL; }
};

}  // namespace viewertest
