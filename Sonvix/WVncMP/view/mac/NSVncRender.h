#pragma once
// What the renderer bridge asks of a VNC view, and what both views share: the frame size,
// the destination rectangle and the turning of the surface's input events into key and
// pointer calls in frame coordinates.
//
// Threads: the bridge calls from the viewer's thread; every call moves onto the view
// surface's render thread, where the input events arrive too. The view's state is touched
// only there.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/videoview/VideoWindow.h"

namespace vncview::mac {

struct VncRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const VncRect&) const = default;
};

using KeyEventFn = std::function<void(uint32_t keysym, bool down)>;
using PointerEventFn = std::function<void(int x, int y, int buttonMask)>;

class NSVncRender {
 public:
  virtual ~NSVncRender();
  NSVncRender(const NSVncRender&) = delete;
  NSVncRender& operator=(const NSVncRender&) = delete;

  void setCallback(KeyEventFn key, PointerEventFn pointer);
  void setVideoWidth(int width, int height, int bitsPerPixel);
  void setDstRect(const VncRect& rect);
  // The surface's size; the view has no points apart from its pixels.
  bool getWindowSize(int* width, int* height);
  int getImageW();
  int getImageH();
  VncRect getImageRect();
  // Uploads and draws one frame of width x height, 4 bytes a pixel; the caller waits.
  virtual void renderBuffer(const uint8_t* pixels, uint32_t length, int width, int height) = 0;
  virtual void setScalingMode(uint64_t mode) = 0;
  // The standard X cursor by the view's cursor names ("rfbCursor", "rfbCursor2", "rfbCursor3").
  void setCursorTo(const char* name);

  platform::VideoWindow& surface() { return *m_surface; }

  // The frame point under a view point, through the image rectangle; false when the image
  // spans nothing. Points outside the image are clamped to its edges.
  static bool ViewToFrame(const VncRect& image, int frameW, int frameH, int x, int y, int* fx, int* fy);

 protected:
  explicit NSVncRender(std::unique_ptr<platform::VideoWindow> surface);
  // The input events plus the view's own resize, map and screen-saver handlers; render thread.
  void InstallEvents(std::function<void(int, int)> resized, std::function<void(bool)> mapped,
                     std::function<void(bool)> screenSaver);
  // Clears the events, so that nothing of the view is called once it goes; render thread.
  void RemoveEvents();

  std::unique_ptr<platform::VideoWindow> m_surface;

 private:
  void Pointer(int x, int y);

  // Render thread only.
  KeyEventFn m_keyEvent;
  PointerEventFn m_pointerEvent;
  int m_imageWidth = 0;
  int m_imageHeight = 0;
  VncRect m_videoRect;
  int m_buttons = 0;  // the RFB mask of the buttons held
};

}  // namespace vncview::mac
