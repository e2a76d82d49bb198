#pragma once
// The layer between the platform render and the views that draw: it chooses the software
// view or OpenGL once per render from "sonvix.mac.render.type" (0 OpenGL, any other value
// the software view, which falls back to OpenGL when it cannot start; absent, the program's
// WVideo_DefaultRenderType), creates the view in
// the render's window, keeps the display mode and draws each picture synchronously on the
// view's render thread.
//
// Threads: the platform render calls from its proxy's threads. m_mutex guards the renderer
// pointer and is held through a whole draw, so destroying a view waits for a draw in
// progress and no draw outlives its view or its picture.
#include <cstdint>
#include <memory>
#include <mutex>

namespace wvideo {

class MetalRenderer;
class CocoaRenderView;

class RenderMac {
 public:
  virtual ~RenderMac() = default;
  // 0 on success, -1 on failure.
  virtual int Init() = 0;
  virtual int IncomingFrame(const uint8_t* data, uint32_t length, int width, int height) = 0;
  virtual void SetScalingMode(int mode) = 0;
};

class VideoRenderMacMetal final : public RenderMac {
 public:
  explicit VideoRenderMacMetal(std::unique_ptr<MetalRenderer> view);
  ~VideoRenderMacMetal() override;
  int Init() override;
  int IncomingFrame(const uint8_t* data, uint32_t length, int width, int height) override;
  void SetScalingMode(int mode) override { m_scalingMode = mode; }
  MetalRenderer* view() { return m_view.get(); }

 private:
  int m_scalingMode = 2;
  std::unique_ptr<MetalRenderer> m_view;
};

class VideoRenderNSOpenGL final : public RenderMac {
 public:
  explicit VideoRenderNSOpenGL(std::unique_ptr<CocoaRenderView> view);
  ~VideoRenderNSOpenGL() override;
  int Init() override { return 0; }
  int IncomingFrame(const uint8_t* data, uint32_t length, int width, int height) override;
  void SetScalingMode(int mode) override { m_scalingMode = mode; }
  CocoaRenderView* view() { return m_view.get(); }

 private:
  int m_scalingMode = 2;
  std::unique_ptr<CocoaRenderView> m_view;  // guarded by m_lock
  std::mutex m_lock;
};

struct MacRenderView {
  MacRenderView();
  ~MacRenderView();
  MacRenderView(const MacRenderView&) = delete;
  MacRenderView& operator=(const MacRenderView&) = delete;

  std::unique_ptr<RenderMac> renderer;  // guarded by mutex
  uintptr_t parent = 0;
  uint32_t renderType = 0;
  uint32_t displayMode = 2;
  std::mutex mutex;
};

void MacRenderView_Create(MacRenderView* view, void* parent);
void MacRenderView_SetParent(MacRenderView* view, void* parent);
// The view's surface at the rectangle of its parent window.
void MacRenderView_SetPos(MacRenderView* view, int left, int top, int right, int bottom);
// Maps or unmaps the view's surface.
void MacRenderView_Show(MacRenderView* view, bool show);
void MacRenderView_Draw(MacRenderView* view, const uint8_t* data, uint32_t length, int width, int height);
void MacRenderView_SetDisplayMode(MacRenderView* view, uint32_t mode);
void MacRenderView_Destroy(MacRenderView* view);
void MacRenderView_GetViewRect(MacRenderView* view, int* left, int* top, int* right, int* bottom);
void MacRenderView_GetMonitorRect(int* left, int* top, int* right, int* bottom);
void MacRenderView_GetMonitorSize(double* width, double* height);

}  // namespace wvideo
