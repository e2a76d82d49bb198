#pragma once
// The software VNC view, in the Metal view's place: it keeps the frame in its own texture
// (a copy of B, G, R, X bytes), scales it with libyuv into the quad of the scaling mode on
// the surface's canvas over the clear colour, and puts the canvas on screen. It draws
// nothing while its window is unmapped or the screen saver runs.
//
// Threads: uploads and draws both run on the surface's render thread, one after the
// other, so no draw reads the texture while an upload fills it; renderBuffer waits.
#include <cstdint>
#include <memory>
#include <vector>

#include "Sonvix/WVncMP/view/mac/NSVncRender.h"

namespace vncview::mac {

class NSMetalVncView final : public NSVncRender {
 public:
  // A view over the whole parent (a top-level window of width x height without one);
  // null when the surface cannot be made.
  static std::unique_ptr<NSMetalVncView> initWithFrame(uintptr_t parent, int width = 640, int height = 360);
  ~NSMetalVncView() override;

  // 0 when the view can draw, -1 otherwise.
  int initMetal();
  void renderBuffer(const uint8_t* pixels, uint32_t length, int width, int height) override;
  void setScalingMode(uint64_t mode) override;

  // Tests: the quad of the last draw, the number of frames put on screen.
  void quad(float* halfWidth, float* halfHeight);
  uint32_t draws();
  // Tests: the next initMetal fails.
  static void FailNextInitForTest();

 private:
  explicit NSMetalVncView(std::unique_ptr<platform::VideoWindow> surface);
  void drawInView();  // render thread

  // Render thread only.
  bool m_ready = false;
  std::vector<uint8_t> m_texture;
  int m_nWidth = 0;
  int m_nHeight = 0;
  uint64_t _scalingMode = 1;
  bool m_mapped = true;
  bool m_saverActive = false;
  bool m_setFrame = false;  // the size changed since the last draw
  float m_quad[2] = {0, 0};
  uint32_t m_draws = 0;
};

}  // namespace vncview::mac
