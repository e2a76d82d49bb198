#pragma once
// The viewer's renderer bridge: one native VNC view inside the parent window, told the
// frame size, with a destination rectangle that fits the frame into the view keeping its
// aspect ratio, centred; each whole frame goes to the view without a copy.
//
// Threads: Create and Destroy from the threads that start and stop the viewer, every other
// call from the viewer's thread. m_lock guards the parent and the view pointer.
#include <cstdint>
#include <memory>
#include <mutex>

#include "Sonvix/WVideo/VideoDefs.h"
#include "Sonvix/WVncMP/view/mac/NSVncRender.h"

namespace vncview::mac {

class CViewRenderMac {
 public:
  CViewRenderMac();
  virtual ~CViewRenderMac();
  CViewRenderMac(const CViewRenderMac&) = delete;
  CViewRenderMac& operator=(const CViewRenderMac&) = delete;

  bool Create(void* parent);
  void Destroy();
  bool SetCallback(KeyEventFn key, PointerEventFn pointer);
  bool SetVideoFormat(const BITMAPINFOHEADER* format);
  void GetVideoFormat(BITMAPINFOHEADER* out) const { *out = m_renderFormat; }
  void SetDstRect(const VncRect* rect);
  void GetDstRect(VncRect* out) const { *out = m_dstRect; }
  void GetFittedRect(VncRect* out) const { *out = m_fittedRect; }
  bool GetWindowSize(int* width, int* height);
  void Render(const uint8_t* pixels);

  bool FitDstRect();
  // Tests: the native view (null without one).
  NSVncRender* view();

 private:
  bool CreateNativeWindow(void* parent);
  void DestroyNativeWindow();
  bool ViewSize(int* width, int* height);

  VncRect m_dstRect;
  VncRect m_fittedRect;
  BITMAPINFOHEADER m_inFormat{};
  BITMAPINFOHEADER m_renderFormat{};
  void* m_parent = nullptr;                  // guarded by m_lock
  std::unique_ptr<NSVncRender> m_view;       // guarded by m_lock
  uint32_t m_createTime = 0;
  int m_lastWindowW = 0;
  int m_lastWindowH = 0;
  KeyEventFn m_key;
  PointerEventFn m_pointer;
  mutable std::mutex m_lock;
};

}  // namespace vncview::mac
