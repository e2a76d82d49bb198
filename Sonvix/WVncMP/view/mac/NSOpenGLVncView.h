#pragma once
// The OpenGL VNC view: a view surface with an OpenGL 3.3 core context and its renderer,
// which keeps the frame in one texture (the frame's B, G, R, X bytes uploaded as BGRA into
// RGBA) and draws it on the quad of the scaling mode over the clear colour. A resize
// redraws the last frame at the new size.
//
// Threads: all GL work on the surface's render thread; renderBuffer waits for its draw.
#include <cstdint>
#include <memory>

#include "Sonvix/WVncMP/view/mac/NSVncRender.h"

namespace vncview::mac {

// The name of a GL error code ("(ERROR: Unknown Error Enum)" for others).
const char* GlErrorName(uint32_t error);

class NSOpenGLVncRenderer {
 public:
  NSOpenGLVncRenderer(uint32_t defaultFBO, platform::VideoWindow* context, double displayWidth, double displayHeight);
  ~NSOpenGLVncRenderer();
  NSOpenGLVncRenderer(const NSOpenGLVncRenderer&) = delete;
  NSOpenGLVncRenderer& operator=(const NSOpenGLVncRenderer&) = delete;

  void render(const uint8_t* pixels, uint32_t length, int width, int height);
  void render();
  void ResizeRender();
  void resizeWithRenderWidth(int width, int height);
  void setScalingMode(uint64_t mode);
  uint64_t scalingMode() const { return _scalingMode; }
  uint32_t program() const { return _characterPrgName; }
  // The quad's half-extents now (tests).
  void quad(float* halfWidth, float* halfHeight) const;

 private:
  uint32_t buildVAO();
  void reBuildVAO();
  void resetTexcoordCopyRight(float trim);
  uint32_t buildProgramWithVertexSource(const char* vertexSource, const char* fragmentSource);
  void buildTextureWithBuffer(const uint8_t* pixels, uint32_t length, int width, int height);
  void Draw(int unit);

  platform::VideoWindow* _nsOpenGLContext;
  bool vertices_changed = true;
  uint32_t _defaultFBOName = 0;
  uint32_t _characterVAOName = 0;
  uint32_t _characterPrgName = 0;
  uint32_t _characterTexture = 0;
  uint32_t m_vertexBuffer = 0;
  uint32_t _videoWidth = 0xFFFFFFFF;
  uint32_t _videoHeight = 0xFFFFFFFF;
  float vertices[25] = {};
  uint32_t _displayWidth = 0;
  uint32_t _displayHeight = 0;
  uint64_t _scalingMode = 1;
};

class NSOpenGLVncView final : public NSVncRender {
 public:
  // A view over the whole parent (a top-level window of width x height without one);
  // null when the surface or its context cannot be made.
  static std::unique_ptr<NSOpenGLVncView> initWithFrame(uintptr_t parent, int width = 640, int height = 360);
  ~NSOpenGLVncView() override;

  void renderBuffer(const uint8_t* pixels, uint32_t length, int width, int height) override;
  void setScalingMode(uint64_t mode) override;
  // Tests: the quad now.
  void quad(float* halfWidth, float* halfHeight);

 private:
  explicit NSOpenGLVncView(std::unique_ptr<platform::VideoWindow> surface);
  bool prepareOpenGL();
  void update(int width, int height);

  std::unique_ptr<NSOpenGLVncRenderer> _renderer;  // render thread only
  uint64_t _scalingMode = 1;
  int m_oldWidth = 0;
  int m_oldHeight = 0;
};

}  // namespace vncview::mac
