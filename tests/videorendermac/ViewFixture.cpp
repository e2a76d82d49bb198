/*
 * Builds and tears down what a view test needs, makes its pictures and reads the results back from
 * screenshots. StartViews has to run before windows and renders are made, and StopViews after they
 * are gone, since they use the display it drops. A test then opens a render in a parent window,
 * draws a red and green I420 picture, and finds its place on screen through the lit box and the
 * first green column.
 */
#include "tests/videorendermac/ViewFixture.h"

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace viewtest {

namespace {

struct Yuv {
  uint8_t y, u, v;
};

// The values are red and green in limited-range BT.601. A letter other than 'r' gives green.
Yuv YuvOf(char colour) {
  if (colour == 'r') return {81, 90, 240};
  return {145, 54, 34};
}

// The channels add up to at most 765, so 60 lets slightly raised blacks still count as black.
bool Lit(const Rgb& c) { return c.r + c.g + c.b > 60; }

}  // namespace

std::string BackendName(const ::testing::TestParamInfo<const char*>& info) {
  return std::string(info.param) == "0" ? "OpenGL" : "Software";
}

BITMAPINFOHEADER I420Format(int width, int height) {
  BITMAPINFOHEADER format{};
  format.biSize = 40;
  format.biWidth = width;
  format.biHeight = height;
  format.biPlanes = 1;
  format.biBitCount = 12;
  format.biCompression = WVideo::FOURCC_I420;
  // The product is formed in 64 bits: 40,000 x 40,000 x 3 would wrap in 32, although the halved
  // result, 2,400,000,000, fits the field.
  format.biSizeImage = uint32_t(uint64_t(width) * uint64_t(height) * 3 / 2);
  return format;
}

std::vector<uint8_t> SplitPicture(int width, int height, int splitX) {
  std::vector<uint8_t> picture(size_t(width * height * 3 / 2));
  uint8_t* y = picture.data();
  // The chroma planes follow the luma, each a quarter of its size, so width and height must be
  // even.
  uint8_t* u = y + width * height;
  uint8_t* v = u + (width / 2) * (height / 2);
  for (int row = 0; row < height; ++row) {
    for (int col = 0; col < width; ++col) {
      const Yuv c = YuvOf(col < splitX ? 'r' : 'g');
      y[row * width + col] = c.y;
      // Each 2 x 2 block takes its chroma from its top left pixel.
      if (row % 2 == 0 && col % 2 == 0) {
        u[(row / 2) * (width / 2) + col / 2] = c.u;
        v[(row / 2) * (width / 2) + col / 2] = c.v;
      }
    }
  }
  return picture;
}

std::vector<uint8_t> PlainPicture(int width, int height, char colour) {
  return SplitPicture(width, height, colour == 'r' ? width : 0);
}

Box LitBox(const Screenshot& shot) {
  // Starts inside out, so a black screenshot gives a box that matches no real one, and
  // FirstGreenColumn returns -1 for it.
  Box box{shot.width, shot.height, 0, 0};
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      if (!Lit(shot.at(x, y))) continue;
      box.x0 = std::min(box.x0, x);
      box.y0 = std::min(box.y0, y);
      box.x1 = std::max(box.x1, x + 1);
      box.y1 = std::max(box.y1, y + 1);
    }
  }
  return box;
}

int FirstGreenColumn(const Screenshot& shot, const Box& box) {
  const int y = (box.y0 + box.y1) / 2;
  for (int x = box.x0; x < box.x1; ++x) {
    const Rgb c = shot.at(x, y);
    if (c.g > c.r) return x;
  }
  return -1;
}

void ViewFixture::StartViews(const std::string& renderType) {
  // Mesa unloads its driver with the last display; pinned, the few blocks the driver keeps
  // for the process stay attributable to it (and suppressed, below) at the leak check.
  static void* const mesa = dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
  (void)mesa;
  m_screen = std::make_unique<XvfbScreen>();
  ASSERT_TRUE(m_screen->Started()) << "no Xvfb";
  testsupport::TakeCallbackLog();
  // The key must be in place before WVideo_Initialize receives the framework.
  if (!renderType.empty()) m_framework.centre()->Set("sonvix.mac.render.type", renderType.c_str());
  WVideo_Initialize(nullptr, testsupport::LogSourceLine, &m_framework);
}

void ViewFixture::StopViews() {

  WVideo_Release();
  m_screen.reset();
}

std::unique_ptr<platform::VideoWindow> ViewFixture::Parent(int width, int height) {
  return platform::VideoWindow::Create(0, platform::VideoWindow::Kind::Software, "parent", width, height);
}

std::unique_ptr<wvideo::CVideoRenderMac> ViewFixture::Render(const platform::VideoWindow& parent, int width,
                                                              int height) {
  auto render = std::make_unique<wvideo::CVideoRenderMac>();
  render->Open(reinterpret_cast<void*>(parent.window()));
  const BITMAPINFOHEADER format = I420Format(width, height);
  EXPECT_TRUE(render->SetFormat(&format));
  return render;
}

wvideo::MetalRenderer* ViewFixture::SoftwareView(wvideo::CVideoRenderMac& render) {
  wvideo::MacRenderView* view = render.View();
  if (!view || view->renderType == 0) return nullptr;
  // The cast is unchecked and relies on a type other than 0 meaning the software renderer. A view
  // that fell back to OpenGL reports 0 and gives nullptr above.
  return static_cast<wvideo::VideoRenderMacMetal*>(view->renderer.get())->view();
}

bool ViewFixture::WaitForBox(uintptr_t window, const Box& want, Box* seen) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // At least one capture is made, and seen keeps the last good box for the caller's failure
  // message.
  do {
    const Screenshot shot = m_screen->Capture(window);
    if (shot.ok()) {
      *seen = LitBox(shot);
      if (std::abs(seen->x0 - want.x0) <= 2 && std::abs(seen->y0 - want.y0) <= 2 &&
          std::abs(seen->x1 - want.x1) <= 2 && std::abs(seen->y1 - want.y1) <= 2) {
        return true;
      }
    }
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

}  // namespace viewtest

// What Mesa's software rasteriser keeps for the process is not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:swrast_dri.so\n"; }
