#pragma once
// What the viewer's logic needs of a VNC view: its two input functions (key symbol and
// down flag; frame position and RFB button mask), the image rectangle inside the view,
// the frame size, the view's size, where the pointer is, and its cursors. Coordinates
// are view points with y growing upwards, as the platform's unflipped views have them.
// Threads: main thread.
#include "Sonvix/WVncMP/view/mac/NSVncRender.h"
#include "platform/foundation/NSGeometry.h"

namespace vncviewer {

class ConnectionView {
 public:
  virtual ~ConnectionView() = default;
  virtual vncview::mac::PointerEventFn getPointerEventCB() = 0;
  virtual vncview::mac::KeyEventFn getKeyEventCB() = 0;
  // The drawn image inside the view (origin and size in view points).
  virtual NSRect getImageRect() = 0;
  // The frame buffer's size in pixels.
  virtual int getImageW() = 0;
  virtual int getImageH() = 0;
  virtual NSSize boundsSize() = 0;
  // The pointer's current location in view points.
  virtual NSPoint currentPointerLocation() = 0;
  // "rfbCursor", "rfbCursor2" or "rfbCursor3".
  virtual void setCursorTo(const char* name) = 0;
};

}  // namespace vncviewer
