#pragma once
// The OpenGL video view: a window of the view surface with an OpenGL 3.3 core context,
// and the renderer that holds the GL objects and draws one picture (bytes A, R, G, B per
// pixel) on a quad that follows the scaling mode.
//
// Threads: every GL call runs on the view's render thread ("the render queue");
// RunSyncOnRenderQueue makes a call synchronous there, inline when already on it. The
// renderer is touched only on that thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/videoview/VideoWindow.h"

namespace wvideo {

inline constexpr const char* kRenderQueueLabel = "com.cocoaRenderView.corvalink.queue";

void RunSyncOnRenderQueue(platform::RenderThread& queue, const std::function<void()>& block);

class NSOpenGLVideoRenderer {
 public:
  NSOpenGLVideoRenderer(uint32_t defaultFBO, platform::VideoWindow* context, float displayWidth, float displayHeight);
  ~NSOpenGLVideoRenderer();
  NSOpenGLVideoRenderer(const NSOpenGLVideoRenderer&) = delete;
  NSOpenGLVideoRenderer& operator=(const NSOpenGLVideoRenderer&) = delete;

  void render(const uint8_t* data, uint32_t length, uint32_t width, uint32_t height);
  void render();
  void ResizeRender();
  void resizeWithRenderWidth(uint32_t width, uint32_t height);
  uint32_t buildTextureWithBuffer(const uint8_t* data, uint32_t length, uint32_t width, uint32_t height);
  void resetTexcoordCopyRight(float crop);
  // A vertex array over a new buffer holding `bytes` of interleaved position and texture
  // coordinates (5 floats a vertex).
  uint32_t buildVAO(const float* data, size_t bytes);
  void reBuildVAO();
  uint32_t buildProgramWithVertexSource(const char* vertexSource, const char* fragmentSource);

  void setNsScalingMode(uint64_t mode);
  uint64_t nsScalingMode() const { return _nsScalingMode; }
  uint32_t defaultFBOName() const { return _defaultFBOName; }
  void setDefaultFBOName(uint32_t name) { _defaultFBOName = name; }
  uint32_t program() const { return _characterPrgName; }

 private:
  void DrawQuad(int unit);

  platform::VideoWindow* _nsOpenGLContext;
  uint64_t _nsScalingMode = 2;
  uint32_t _defaultFBOName = 0;
  uint32_t _characterVAOName = 0;
  uint32_t _characterPrgName = 0;
  float _characterAngle = 0;
  uint32_t _characterTexture = 0;
  uint32_t _videoWidth = 0xFFFFFFFF;
  uint32_t _videoHeight = 0xFFFFFFFF;
  uint32_t _displayWidth = 0;
  uint32_t _displayHeight = 0;
  uint8_t _useVBOs = 1;
  float vertices[25] = {};
  uint8_t vertices_changed = 0;
  uint32_t m_vertexBuffer = 0;  // the array buffer of the current vertex array
};

class CocoaRenderView {
 public:
  // A view filling parent (a top-level window for 0), its context and renderer prepared.
  // Null when the surface or its context cannot be made.
  static std::unique_ptr<CocoaRenderView> initWithFrame(uintptr_t parent);
  ~CocoaRenderView();
  CocoaRenderView(const CocoaRenderView&) = delete;
  CocoaRenderView& operator=(const CocoaRenderView&) = delete;

  // Draws one picture on the render queue, whichever thread calls.
  void render(const uint8_t* data, uint32_t length, uint32_t width, uint32_t height);
  void setScalingMode(int64_t mode);
  int64_t scalingMode() const { return _scalingMode; }
  void SetParent(uintptr_t parent);
  // The surface at a rectangle of its parent.
  void Place(int x, int y, int width, int height);
  void SetShown(bool shown);
  platform::VideoWindow& surface() { return *m_surface; }

 private:
  CocoaRenderView() = default;
  bool prepareOpenGL();
  // The surface's size changed: redraws the current texture at the new size.
  void update(int width, int height);
  // The window's contents were lost: redraws the current texture.
  void exposed();

  std::unique_ptr<platform::VideoWindow> m_surface;
  std::unique_ptr<NSOpenGLVideoRenderer> _render;  // render queue only
  int64_t _scalingMode = 3;                        // render queue only
  double m_oldWidth = 0;
  double m_oldHeight = 0;
  double m_screenScale = 1.0;
};

}  // namespace wvideo
