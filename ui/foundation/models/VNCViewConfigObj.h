#pragma once
// How the desktop-share viewer shows a remote desktop: where it sits, which input goes
// to the sharing side, edge scrolling and zoom. The two views are held weakly: a view
// that is gone reads as nil, never as a dangling pointer.
#include <cstdint>
#include <memory>

#include "platform/appkit/NSView.h"
#include "ui/foundation/models/ValueObject.h"

class VNCViewConfigObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(VNCViewConfigObj)
  std::weak_ptr<NSView> hWndParent;  // the view that hosts the viewer
  NSRect rcView;                     // the viewer's area in the parent
  int8_t bSendKeyboardEvent = 0;
  int8_t bSendPointerEvent = 0;
  int8_t bSendClipboard = 0;
  int8_t bServerCutText = 0;
  std::weak_ptr<NSView> hWndViewer;  // the viewer's own view, once there is one
  int8_t bEnableMouseAutoScroll = 0;
  int32_t nZoomPercent = 0;
};

// The viewer's area as the core's viewer configuration holds it.
struct ViewerRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const ViewerRect&) const = default;
};

// The origin and the far corner (origin plus size), each truncated toward zero to a
// 32-bit integer; beyond the 32-bit range a value stops at its end, NaN gives 0.
ViewerRect ViewerRectFromRect(const NSRect& rect);
// The rectangle back from left, top, right and bottom.
NSRect RectFromViewerRect(const ViewerRect& rect);
