#pragma once
// What the viewer learns from the server's messages. The base keeps the connection's
// parameters up to date and ignores the rest; a viewer overrides what it draws.
#include "rdr/types.h"
#include "rfb/ConnectionParams.h"
#include "rfb/PixelFormat.h"
#include "rfb/Rect.h"

namespace rfb {

// What a decoder passes with its pixels: the rectangle's encoding and the bytes read.
struct ImageRectInfo {
  rdr::U32 encoding;
  rdr::U32 length;
};

class CMsgHandler {
 public:
  virtual ~CMsgHandler() = default;
  virtual void SetDesktopSize(int w, int h) {
    cp.width = w;
    cp.height = h;
  }
  // data: width x height pixels in the client's format; mask: (width + 7) / 8 bytes a row.
  virtual void SetCursor(int /*width*/, int /*height*/, const Point& /*hotspot*/, void* /*data*/, void* /*mask*/) {}
  // Where the server's pointer is (its hotspot), when it moved.
  virtual void SetCursorPos(const Point& /*pos*/) {}
  virtual void SetPixelFormat(const PixelFormat& pf) { cp.setPF(pf); }
  virtual void SetName(const char* name) { cp.setName(name); }
  virtual void serverInit() { throw rdr::Exception("CMsgHandler::serverInit called"); }
  virtual void FramebufferUpdateStart() {}
  virtual void FramebufferUpdateEnd() {}
  // False skips the rectangle's body; only a handler that reads it itself may say so.
  virtual bool BeginRect(const Rect& /*r*/, int /*encoding*/) { return true; }
  virtual void EndRect(const Rect& /*r*/, int /*encoding*/) {}
  // rgbs: count x (red, green, blue).
  virtual void setColourMapEntries(int /*firstColour*/, int /*nColours*/, rdr::U16* /*rgbs*/) {
    throw rdr::Exception("CMsgHandler::setColourMapEntries called");
  }
  virtual void Bell() {}
  virtual void ServerCutText(const char* /*str*/, int /*len*/) {}
  // pix: the pixel's bytes in the client's format, as a native value of its size.
  virtual void fillRect(const Rect& /*r*/, rdr::U32 /*pix*/) {}
  virtual void imageRect(const Rect& /*r*/, void* /*pixels*/, const ImageRectInfo& /*info*/) {}
  virtual void copyRect(const Rect& /*r*/, int /*srcX*/, int /*srcY*/) {}

  ConnectionParams cp;
};

}  // namespace rfb
