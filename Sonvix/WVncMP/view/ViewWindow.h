#pragma once
// The surface a viewer connection draws into: it owns the shared desktop's frame buffer
// and shows it somewhere. Called on the viewer's worker thread; the callback's input
// operations are called on the window's own thread.
#include <cstdint>

#include "Sonvix/WVncMP/IVncViewMP.h"
#include "rfb/InputHandler.h"
#include "rfb/PixelBuffer.h"
#include "rfb/PixelFormat.h"
#include "rfb/Rect.h"

namespace vncview {

class CViewWindow {
 public:
  class Callback : public rfb::InputHandler {
   public:
    virtual void onViewChanged() = 0;
    virtual void onPaintDone() = 0;
    virtual bool onWindowCommand() = 0;
    virtual void onWindowClosed() = 0;
    virtual void onViewRefresh() = 0;
  };

  virtual ~CViewWindow() = default;
  virtual int getWindowFlags() { return 0; }
  virtual void setZoomPercent(int32_t) {}
  virtual void setAutoScroll(bool) {}
  virtual rfb::PixelFormat getNativePF() = 0;
  virtual void* getViewerHandle() { return nullptr; }
  virtual void setName(const char*) {}
  virtual void setCursorMode() {}
  virtual void setRefreshInterval(int32_t) {}
  virtual void setPF(const rfb::PixelFormat& pf) = 0;
  virtual rfb::PixelFormat getPF() = 0;
  virtual void setSize(int32_t, int32_t) {}
  virtual void setColour(int32_t, int32_t, int32_t, int32_t) {}
  virtual void setCursor(int32_t, int32_t, const rfb::Point&, void*, void*) {}
  virtual void framebufferUpdateEnd() {}
  virtual void serverCutText(const char*, int) {}
  virtual void fillRect(const rfb::Rect&, uint32_t) {}
  virtual void imageRect(const rfb::Rect&, const void*, uint32_t) {}
  virtual void copyRect(const rfb::Rect&, int32_t, int32_t) {}
  virtual void refreshColourMap(int32_t, int32_t) {}
  virtual void setViewRect(const VncViewRect*) {}
  virtual void getViewRect(VncViewRect*) {}
  virtual void setParent(void*) {}
  virtual void getViewSize(int32_t* w, int32_t* h) {
    if (w) *w = 0;
    if (h) *h = 0;
  }
  virtual bool viewSizeChanged(uint32_t*, uint32_t*) { return false; }
  virtual void present() {}
  virtual void setViewOption(int32_t) {}
  virtual rfb::PixelBuffer* getPixelBuffer() { return nullptr; }
  virtual void setInputMode(bool, int32_t) {}
};

// Draws nothing and remembers the pixel format: the viewer hands on encoded data.
class CViewWindowNull : public CViewWindow {
 public:
  CViewWindowNull(Callback* cb, void* parent) : m_cb(cb), m_parent(parent) {}
  rfb::PixelFormat getNativePF() override { return m_pf; }
  void setPF(const rfb::PixelFormat& pf) override { m_pf = pf; }
  rfb::PixelFormat getPF() override { return m_pf; }

 private:
  Callback* m_cb;
  void* m_parent;
  rfb::PixelFormat m_pf;
};

}  // namespace vncview
