#pragma once
// The direct-mode screen-share viewer ("VncViewMP"): receives one participant's screen
// from the room's screen-share server and draws it into the caller's window. The
// screen-share engine completes the interface; the operations here keep their order
// among its others. Results are HRESULT-style codes.
//
// Events (the notify record's event argument): 1 logged in, 2 login failed, 3 closed,
// 5 size changed, 6 bad data or reconnected.
//
// Threads: main thread, except that a viewer may be stopped and released on the
// core's release thread; its events come through the notify record given to Initialize.
#include <cstdint>

#include "base/WBaseNotify.h"
#include "gantrel/framework/frameunknown.h"

class ISessionManager2;

class ICommonDataSink;

// AA99E59F-8D74-4DE4-922A-D355CDA7CDC8
inline constexpr CLSID CLSID_VncViewMP = {0xAA99E59F, 0x8D74, 0x4DE4, {0x92, 0x2A, 0xD3, 0x55, 0xCD, 0xA7, 0xCD, 0xC8}};
// C18509C1-100A-4300-AC7F-F5BDA5E5E258
inline constexpr IID IID_IVncViewMP = {0xC18509C1, 0x100A, 0x4300, {0xAC, 0x7F, 0xF5, 0xBD, 0xA5, 0xE5, 0xE2, 0x58}};

struct VncViewRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// The viewer's configuration; the two window bindings lead (pWindow is the parent the
// view is placed in, pView the viewer's own view, filled by GetViewState).
struct VncViewState {
  void* pWindow = nullptr;
  void* pView = nullptr;
  uint32_t dwState = 0;
  VncViewRect rcView;
  uint8_t bSendKeyboardEvent = 0;
  uint8_t bSendPointerEvent = 0;
  uint8_t bSendClipboard = 0;
  uint8_t bServerCutText = 0;
  uint8_t bEnableMouseAutoScroll = 0;
  int32_t nZoomPercent = 0;
  uint8_t bViewFlag = 0;
};
using VNCViewConfig_S = VncViewState;

// Field by field (pView and dwState included).
inline bool SameViewConfig(const VncViewState& a, const VncViewState& b) {
  return a.pWindow == b.pWindow && a.pView == b.pView && a.dwState == b.dwState && a.rcView.left == b.rcView.left &&
         a.rcView.top == b.rcView.top && a.rcView.right == b.rcView.right && a.rcView.bottom == b.rcView.bottom &&
         a.bSendKeyboardEvent == b.bSendKeyboardEvent && a.bSendPointerEvent == b.bSendPointerEvent &&
         a.bSendClipboard == b.bSendClipboard && a.bServerCutText == b.bServerCutText &&
         a.bEnableMouseAutoScroll == b.bEnableMouseAutoScroll && a.nZoomPercent == b.nZoomPercent &&
         a.bViewFlag == b.bViewFlag;
}

// What GetRemoteScreenInfo reports; the third field is left as the caller set it.
struct VNCScreenInfo {
  uint32_t nFrameRate = 0;
  uint32_t nBitRate = 0;
  uint32_t nReserved = 0;
  uint32_t nWidth = 0;
  uint32_t nHeight = 0;
};

// Called with a frame descriptor for each decoded Video picture whose window offers its
// pixel buffer (none of this system's windows do).
using VNCFrameCallback = void (*)(void* context, const void* frame);

// Where the memory and null windows hand their pictures (the viewer's worker thread).
class VNCRenderSink {
 public:
  virtual void OnDecodedFrame(int32_t width, int32_t height, uint32_t size, const uint8_t* i420) = 0;
  virtual void OnEncodedFrame(const uint8_t* data, uint32_t length, int32_t width, int32_t height, uint32_t tick,
                              uint32_t codec, bool keyFrame) = 0;
  virtual void OnRawRect(const uint8_t* record, uint32_t length) = 0;

 protected:
  ~VNCRenderSink() = default;
};

class IVncViewMP : public IUnknown {
 public:
  virtual HRESULT Initialize(ISessionManager2* sessionManager, const WBASE_NOTIFY* notify) = 0;
  virtual HRESULT StartView(const GUID& serverGuid, uint32_t localUserId, uint32_t viewedUserId, uint32_t checkCode,
                            uint16_t appId, const char* addrLink, void* viewParam) = 0;
  virtual HRESULT StopView() = 0;
  virtual HRESULT GetViewState(VncViewState* out) = 0;
  virtual HRESULT SetConfig(const VncViewState* state) = 0;
  // kind: 0 native window, 1 null window (encoded data to the sink), 2 memory window.
  virtual HRESULT SetRenderCallback(int32_t kind, VNCRenderSink* sink) = 0;
  virtual HRESULT StartNoNetView(const VncViewState* config) = 0;
  // One VNC media packet from the media receiver (no-net mode).
  virtual HRESULT WriteVncData(const uint8_t* data, uint32_t length) = 0;
  // No-net mode: the sink the viewer's own messages go out through; null ends the view.
  virtual HRESULT SetRawCallback(ICommonDataSink* sink) = 0;
  virtual HRESULT RegisterRawCallback(void* context, VNCFrameCallback callback) = 0;
  virtual HRESULT GetRemoteScreenInfo(VNCScreenInfo* info) = 0;
  virtual bool PostViewMessage(uint32_t type, uint64_t wParam, uint64_t lParam) = 0;

 protected:
  ~IVncViewMP() = default;
};
