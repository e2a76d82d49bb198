#pragma once
// The viewer's reader of the sharer's messages: every rectangle body is led by its u32
// big-endian length (the cursor shape's too), which bounds what the decoder may read and
// where reading goes on;
// server message 10 changes the pixel format. Worker thread only; every read may throw.
#include "rfb/CMsgReader.h"
#include "rfb/PixelFormat.h"

namespace vncview {

// What the reader tells its connection beyond rfb::CMsgHandler.
class CMsgHandlerEx {
 public:
  virtual void serverPixelFormat(const rfb::PixelFormat& pf) = 0;

 protected:
  ~CMsgHandlerEx() = default;
};

class CVNCClientMsgReader : public rfb::CMsgReaderV3 {
 public:
  CVNCClientMsgReader(rfb::CMsgHandler* handler_, rdr::InStream* is_, CMsgHandlerEx* ex)
      : rfb::CMsgReaderV3(handler_, is_), m_ex(ex) {}
  void readMsg() override;

 protected:
  bool readRect(const rfb::Rect& r, int encoding) override;

 private:
  void readPixelFormatChange();
  void readCursorRect(int w, int h, const rfb::Point& hotspot);
  CMsgHandlerEx* m_ex;
};

}  // namespace vncview
