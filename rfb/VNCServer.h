#pragma once
// What a desktop may tell the server that shares it: damage, a new frame buffer,
// colour map, clipboard, bell, and the cursor.
#include "rdr/types.h"
#include "rfb/PixelBuffer.h"
#include "rfb/Rect.h"
#include "rfb/UpdateTracker.h"

namespace rfb {

// Tied to a frame buffer: released when the buffer is replaced or the server ends.
class FrameBufferOwner {
 public:
  virtual ~FrameBufferOwner() = default;
  virtual void release() = 0;
};

class VNCServer : public UpdateTracker {
 public:
  virtual void setPixelBuffer(PixelBuffer* pb, FrameBufferOwner* owner) = 0;
  virtual void setColourMapEntries(int first = 0, int count = 0) = 0;
  virtual void sendClipboard(const char* text, int len) = 0;
  virtual void ringBell() = 0;
  virtual bool anyClientWaiting() = 0;
  virtual void closeAllClients(const char* reason) = 0;
  virtual void updateAllClients() = 0;
  // pixels in the frame buffer's format; mask (w + 7) / 8 bytes a row.
  virtual void changeCursorShape(int width, int height, const Point& hotspot, const void* pixels,
                                 const void* mask) = 0;
  virtual void moveCursor(const Point& pos) = 0;
};

}  // namespace rfb
