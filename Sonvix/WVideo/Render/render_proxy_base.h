#pragma once
// The render (draw) interface and the common base of the concrete render proxies.
// Lock order: see IVideoRenderProxy.h. Within a proxy the render lock comes before the
// picture-rectangle lock; the text overlay has its own lock, taken last.
#include <atomic>
#include <cstdint>
#include <string>

#include "Sonvix/WVideo/Render/IVideoRenderProxy.h"
#include "Sonvix/WVideo/VideoTextWriter.h"
#include "base/WBaseNotify.h"
#include "base/WLock.h"

struct VideoCoderHandle;

namespace wvideo {

// What draws pictures into one window. One thread at a time (the owning proxy's render
// lock serialises the calls).
class RenderBase {
 public:
  virtual ~RenderBase() = default;
  virtual bool Open(void* window) = 0;
  virtual void Draw(const uint8_t* picture, uint32_t length) = 0;
  virtual void Close() = 0;
  // False for width or height 0.
  virtual bool SetFormat(const BITMAPINFOHEADER* format) = 0;
  virtual void SetRenderWnd(void* window) = 0;
  virtual void SetDisplayMode(int mode) = 0;
  virtual void GetRenderRect(RenderRect* out) = 0;
  // The window: 0, 0, width, height.
  virtual void GetWndRect(RenderRect* out) = 0;
  virtual void GetMonitorRect(RenderRect* out) = 0;
  // Inches; 0 when unknown.
  virtual void GetMonitorSize(double* width, double* height) = 0;
  virtual void GetVideoOrg(int32_t* xy) = 0;
  virtual void GetVideoOrg2(int64_t* out) = 0;
  virtual void OnShow(bool /*show*/) {}
  // The render's own window at this rectangle of the window given (a render that draws
  // into the given window itself ignores it).
  virtual void SetRenderPos(const RenderRect& /*rect*/) {}

  void* m_window = nullptr;
  BITMAPINFOHEADER m_format{};
  VideoCoderHandle* m_decoder = nullptr;  // the built-in render's decoder, not owned
};

// Render types: 0 the platform render, 1 the decoder built-in render, others null.
RenderBase* CreateRender(uint32_t type);
// Replaces what type 0 makes (null restores the default, the null render until a
// platform render exists). For tests.
using RenderFactoryHook = RenderBase* (*)();
void SetPlatformRenderFactory(RenderFactoryHook hook);

// Writes a picture as a 24-bit BMP file (rows padded to 4 bytes); path is UTF-8.
bool WritePicFile(const uint8_t* picture, uint32_t length, const BITMAPINFOHEADER* format, const char* path);

// Viewing distance (inches) for a monitor of this diagonal (inches).
double ViewingDistanceInches(double diagonal);

// Shared part of the coded and raw proxies. Settings come from callers' threads, ticks
// and drawing from the writer's or an executor's thread; m_renderLock guards the render
// object, window, display mode, callbacks and render rectangle; m_rectLock guards the
// picture rectangle only, so GetRenderWinPos never waits for drawing.
class RenderProxyBase : public IVideoRenderProxy {
 public:
  RenderProxyBase(uint32_t renderId, void* window, const WBASE_NOTIFY* notify);
  ~RenderProxyBase() override;

  void Show(bool show) override;
  void SetDisplayMode(uint8_t mode) override;
  void SetRenderWnd(void* window) override;
  void SetRawDataCallback(uint64_t user, RenderRawDataCallback data, RenderWindowSizeCallback size) override;
  void ShowText(const wchar_t* text) override;
  void ShowText2(const wchar_t* text, uint32_t colour, uint32_t num, uint32_t den, int32_t x, int32_t y) override;
  void ShowText3(int32_t index, const wchar_t* text, uint32_t colour, uint32_t num, uint32_t den, int32_t x,
                 int32_t y) override;
  void OnDraw() override { DoDrawLastFrame(); }
  void GetWndRect(RenderRect* out) override;
  void GetRenderWinPos(RenderRect* out) override;
  bool SetRenderRect(const RenderRect* rect) override;
  void SetRenderPos(const RenderRect* rect) override;
  void SetForbidRender(bool forbid) override { m_forbidRender.store(forbid); }

  // The four slots the proxies add.
  virtual void Flush() {}
  virtual void SetRender(uint32_t type);
  virtual void DoDrawLastFrame() = 0;
  virtual void RecreateHWDecoder() {}

  void SetBuffered(bool buffered) { m_buffered.store(buffered); }
  // Recomputes the picture rectangle from the window, the monitor and the eye's resolution.
  void CalcRenderWinPos();
  // Height handed to the overlay when it draws into a picture of the render's format.
  static int GetTextHeight(RenderBase* render);
  int64_t GetVisualResolution() const { return m_visualRes; }
  uint32_t GetRenderType() const { return m_renderType; }

 protected:
  void RaiseRenderEvent();

  uint32_t m_renderId;
  uint32_t m_renderType = 0;
  RenderBase* m_render = nullptr;  // owned; guarded by m_renderLock
  void* m_window;
  uint64_t m_user = 0;
  int m_displayMode = 1;
  std::atomic<bool> m_show{true};
  RenderRawDataCallback m_dataCallback = nullptr;
  RenderWindowSizeCallback m_sizeCallback = nullptr;
  WBASE_NOTIFY m_notify;
  WVideo::CVideoTextWriter m_textWriter;
  WBASELIB::WLock m_renderLock;
  uint32_t m_lastTick = 0;
  uint32_t m_tickInterval = 10;
  std::atomic<bool> m_forbidRender{false};
  std::atomic<bool> m_buffered{true};
  bool m_renderRectSet = false;
  RenderRect m_renderRect{};
  bool m_renderPosSet = false;  // guarded by m_renderLock
  RenderRect m_renderPos{};     // guarded by m_renderLock
  RenderRect m_lastWndRect{};
  RenderRect m_lastPicRect{};
  int64_t m_visualRes = 20;
  bool m_renderCreated = false;
  WBASELIB::WLock m_rectLock;
  RenderRect m_picRect{};  // guarded by m_rectLock
};

}  // namespace wvideo
