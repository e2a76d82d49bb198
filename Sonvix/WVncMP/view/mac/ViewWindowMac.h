#pragma once
// The viewer's native window: keeps the shared desktop in a frame buffer of the native
// format (32 bits, B, G, R, X in memory), translating the server's pixels into it, and
// hands each whole frame to the renderer bridge, which shows it in an X window inside the
// parent. Key and pointer input on that window reaches this window's own callback, in
// frame coordinates.
//
// Threads: construction and destruction on the threads that start and stop the viewer;
// every other operation on the viewer's thread; the callback's input calls on the view's
// render thread.
#include <cstdint>
#include <memory>

#include "Sonvix/WVncMP/view/PixerBufferMem.h"
#include "Sonvix/WVncMP/view/ViewWindow.h"
#include "Sonvix/WVncMP/view/mac/ViewRenderMac.h"

namespace vncview::mac {

// The same buffer as the memory window's, here with the native output format.
using PixelBufferMac = mem::PixerBufferMem;

// The native pixel format that a video format record describes.
rfb::PixelFormat NativePFFromFormat(const BITMAPINFOHEADER& format);

class CViewWindowMac : public CViewWindow {
 public:
  CViewWindowMac(Callback* cb, void* parent);
  ~CViewWindowMac() override;
  CViewWindowMac(const CViewWindowMac&) = delete;
  CViewWindowMac& operator=(const CViewWindowMac&) = delete;

  rfb::PixelFormat getNativePF() override;
  void setPF(const rfb::PixelFormat& pf) override;
  rfb::PixelFormat getPF() override { return m_buffer->getInputPF(); }
  void setSize(int32_t w, int32_t h) override;
  void setColour(int32_t index, int32_t r, int32_t g, int32_t b) override { m_buffer->setColour(index, r, g, b); }
  void fillRect(const rfb::Rect& r, uint32_t pix) override;
  void imageRect(const rfb::Rect& r, const void* pixels, uint32_t encoding) override;
  void copyRect(const rfb::Rect& r, int32_t srcX, int32_t srcY) override;
  void setViewRect(const VncViewRect* rect) override;
  void getViewRect(VncViewRect* out) override;
  void getViewSize(int32_t* w, int32_t* h) override;
  bool viewSizeChanged(uint32_t* windowSize, uint32_t* frameSize) override;
  void present() override;

  // Tests and tools: the frame buffer and the bridge.
  const PixelBufferMac& FrameBuffer() const { return *m_buffer; }
  CViewRenderMac& Renderer() { return *m_render; }

 private:
  void SetupCheck();
  void ApplyRect(const VncRect& rect);
  void ShowFrame();
  void SetBufferPF(const rfb::PixelFormat& in);

  Callback* m_cb;
  void* m_parent;
  bool m_autoFit = false;
  std::unique_ptr<PixelBufferMac> m_buffer;
  std::unique_ptr<CViewRenderMac> m_render;
  VncRect m_lastFitted;
  bool m_renderCreated = false;
  int32_t m_pendingW = 0;
  int32_t m_pendingH = 0;
  VncRect m_pendingRect;
  bool m_formatSet = false;
};

}  // namespace vncview::mac
