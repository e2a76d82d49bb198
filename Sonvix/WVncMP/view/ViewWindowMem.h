#pragma once
// The memory window: keeps the shared desktop in a 16-bit frame buffer and, instead of
// showing it, hands each finished picture as I420 to the render sink (through
// CVncVideoRenderMem, one conversion into a reused buffer). Its renderer starts at the
// first drawing operation. Worker thread only; the sink is called there.
#include <cstdint>
#include <memory>

#include "Sonvix/WVideo/VideoDefs.h"
#include "Sonvix/WVncMP/view/PixerBufferMem.h"
#include "Sonvix/WVncMP/view/ViewWindow.h"

namespace vncview::mem {

class CVncVideoRenderMem {
 public:
  CVncVideoRenderMem();
  ~CVncVideoRenderMem();
  CVncVideoRenderMem(const CVncVideoRenderMem&) = delete;
  CVncVideoRenderMem& operator=(const CVncVideoRenderMem&) = delete;

  void Init(void* parent);
  bool SetVideoFormat(const BITMAPINFOHEADER* input);
  void Deliver(const uint8_t* pixels, VNCRenderSink* sink);
  bool GetOutputSize(int32_t* w, int32_t* h) const;
  void GetRect(VncViewRect* out) const { *out = m_rect; }
  void GetInputTemplate(BITMAPINFOHEADER* out) const;
  void SetRect(const VncViewRect*) {}
  void Reset(void* parent);
  const BITMAPINFOHEADER& InputFormat() const { return m_inFormat; }

 private:
  void* m_converter = nullptr;
  std::unique_ptr<uint8_t[]> m_output;
  uint32_t m_outputCapacity = 0;
  BITMAPINFOHEADER m_inFormat{};
  BITMAPINFOHEADER m_outFormat{};
  VncViewRect m_rect;
  void* m_parent = nullptr;
};

class CViewWindowMem : public CViewWindow {
 public:
  CViewWindowMem(Callback* cb, void* parent, VNCRenderSink* sink);
  ~CViewWindowMem() override;

  rfb::PixelFormat getNativePF() override;
  void setPF(const rfb::PixelFormat& pf) override;
  rfb::PixelFormat getPF() override { return m_fb->getInputPF(); }
  void setSize(int32_t w, int32_t h) override;
  void setColour(int32_t index, int32_t r, int32_t g, int32_t b) override { m_fb->setColour(index, r, g, b); }
  void fillRect(const rfb::Rect& r, uint32_t pix) override;
  void imageRect(const rfb::Rect& r, const void* pixels, uint32_t encoding) override;
  void copyRect(const rfb::Rect& r, int32_t srcX, int32_t srcY) override;
  void setViewRect(const VncViewRect* rect) override;
  void getViewRect(VncViewRect* out) override;
  void setParent(void* parent) override;
  void getViewSize(int32_t* w, int32_t* h) override;
  bool viewSizeChanged(uint32_t* viewSize, uint32_t* frameSize) override;
  void present() override;

  // For tests and tools: the frame buffer.
  const PixerBufferMem& FrameBuffer() const { return *m_fb; }

 private:
  void StartRenderer();
  void Deliver();

  Callback* m_cb;
  void* m_parent;
  std::unique_ptr<PixerBufferMem> m_fb;
  std::unique_ptr<CVncVideoRenderMem> m_render;
  VncViewRect m_lastReported;
  bool m_started = false;
  int32_t m_storedW = 0, m_storedH = 0;
  VncViewRect m_storedRect;
  VNCRenderSink* m_sink;
};

}  // namespace vncview::mem
