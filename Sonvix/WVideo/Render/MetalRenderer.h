#pragma once
// The software video view, in the Metal view's place: a window of the view surface that
// shows one picture (bytes A, R, G, B per pixel) scaled into the quad of the scaling mode
// with libyuv and put on screen as an X image. It pauses while the screen saver runs.
//
// Threads: renderBuffer runs on the caller's thread; drawing, resizes and the screen-saver
// events run on the surface's render thread. m_textureLock guards the texture, the size,
// the flags and the pause state against both.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/videoview/VideoWindow.h"

namespace wvideo {

class MetalRenderer {
 public:
  // A view filling parent (a top-level window for 0); null when the surface cannot be made.
  static std::unique_ptr<MetalRenderer> initWithFrame(uintptr_t parent);
  ~MetalRenderer();
  MetalRenderer(const MetalRenderer&) = delete;
  MetalRenderer& operator=(const MetalRenderer&) = delete;

  // 0 when the view can draw, -1 otherwise.
  int initMetal();
  // Takes one picture into the texture (caller's thread).
  void renderBuffer(const uint8_t* data, uint32_t length, int width, int height);
  // Draws the texture now on the render thread, unless paused or nothing changed.
  void drawRect();
  void setScalingMode(uint64_t mode);
  uint64_t scalingMode();
  void SetParent(uintptr_t parent);
  // The surface at a rectangle of its parent.
  void Place(int x, int y, int width, int height);
  void SetShown(bool shown);
  platform::VideoWindow& surface() { return *m_surface; }

  // For tests: pause state, pictures put on screen, texture rebuilds, the current quad.
  bool paused();
  uint32_t draws();
  uint32_t textureBuilds();
  void quad(float* halfWidth, float* halfHeight);
  // For tests: the next initMetal fails.
  static void FailNextInitForTest();

 private:
  MetalRenderer() = default;
  void drawInMTKView();  // m_textureLock held
  void setFrame(int width, int height);
  void exposed();
  void receive(bool screenSaverActive);
  void buildSquareVertice(float x, float y);  // m_textureLock held

  std::unique_ptr<platform::VideoWindow> m_surface;
  bool m_ready = false;  // set by initMetal before any picture
  std::mutex m_textureLock;
  float squareVertices[20] = {};
  int m_nWidth = 0;
  int m_nHeight = 0;
  std::vector<uint8_t> m_texture;  // B, G, R, A per pixel
  bool vertices_changed = false;
  double m_oldDisplayWidth = 0;
  double m_oldDisplayHeight = 0;
  bool m_setFrame = false;
  bool m_receiverData = false;
  bool m_paused = false;
  uint64_t _scalingMode = 2;
  uint32_t m_draws = 0;
  uint32_t m_textureBuilds = 0;
};

}  // namespace wvideo
