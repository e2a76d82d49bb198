#pragma once
// The host's server writer. Its wire differs from plain RFB in three ways the viewer
// relies on: every rectangle header but DesktopSize and LastRect is followed by a u32
// big-endian length of the rectangle's body; an update opened without a count is
// written in place with count 0 and patched when it ends; message 10 tells the viewer
// the server's pixel format. Used on the host's worker only.
#include <cstddef>

#include "Sonvix/WVncMP/host/VNCHostOutStream.h"
#include "rfb/PixelFormat.h"
#include "rfb/SMsgWriterV3.h"

namespace vnchost {

class CVNCHostMsgWriter : public rfb::SMsgWriterV3 {
 public:
  static constexpr int kMsgServerPixelFormat = 10;

  CVNCHostMsgWriter(rfb::ConnectionParams* cp, CVNCHostOutStream* out);

  void writeFramebufferUpdateStart(int nRects) override;
  void writeFramebufferUpdateStart() override;
  void writeFramebufferUpdateEnd() override;
  void startRect(const rfb::Rect& r, int encoding) override;
  void EndRect() override;
  void writeServerPixelFormat(const rfb::PixelFormat& pf);

 private:
  void WritePendingDesktopSize();

  CVNCHostOutStream* m_hostOut;
  long m_headerPos = -1;  // offset of the open update's header, -1 for none
  size_t m_rectLengthPos = 0;
  bool m_inRect = false;
};

}  // namespace vnchost
