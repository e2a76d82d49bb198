#include "Sonvix/WVncMP/host/VNCHostMsgWriter.h"

#include "rdr/Exception.h"
#include "rfb/encodings.h"

namespace vnchost {

CVNCHostMsgWriter::CVNCHostMsgWriter(rfb::ConnectionParams* cp_, CVNCHostOutStream* out_)
    : rfb::SMsgWriterV3(cp_, out_), m_hostOut(out_) {}

void CVNCHostMsgWriter::writeFramebufferUpdateStart(int nRects) {
  m_headerPos = -1;
  rfb::SMsgWriterV3::writeFramebufferUpdateStart(nRects);
}

void CVNCHostMsgWriter::writeFramebufferUpdateStart() {
  rectsWritten = 0;
  rectsAnnounced = 0;
  // A client that no longer takes cursors could not read the rectangle.
  if (cursorCallback && !cp->acceptsCursorShape) cursorCallback = nullptr;
  m_headerPos = long(m_hostOut->length());
  startMsg(0);
  out->pad(1);
  out->writeUInt16(0);
  if (cursorCallback) {
    rfb::WriteSetCursorCallback* cb = cursorCallback;
    cursorCallback = nullptr;
    cb->writeSetCursorCallback();
  }
  WritePendingDesktopSize();
}

void CVNCHostMsgWriter::WritePendingDesktopSize() {
  if (!desktopSizePending) return;
  if (!cp->acceptsDesktopSize)
    throw rdr::Exception("CVNCHostMsgWriter::writeFramebufferUpdateEnd Client does not support desktop resize");
  if (++rectsWritten > rectsAnnounced && rectsAnnounced != 0)
    throw rdr::Exception("SMsgWriterV3 setDesktopSize: nRects out of sync");
  // The viewer handles DesktopSize before any body: no length field.
  out->writeUInt16(0);
  out->writeUInt16(0);
  out->writeUInt16(rdr::U16(cp->width));
  out->writeUInt16(rdr::U16(cp->height));
  out->writeSInt32(rfb::pseudoEncodingDesktopSize);
  desktopSizePending = false;
}

void CVNCHostMsgWriter::writeFramebufferUpdateEnd() {
  WritePendingDesktopSize();
  if (rectsAnnounced == 0xFFFF) writeLastRect();
  if (rectsAnnounced != 0 && rectsAnnounced != 0xFFFF && rectsAnnounced != rectsWritten)
    throw rdr::Exception("SMsgWriterV3::writeFramebufferUpdateEnd: nRects out of sync");
  if (rectsAnnounced == 0 && m_headerPos >= 0) {
    if (rectsWritten > 0xFFFE) throw rdr::Exception("CVNCHostMsgWriter: too many rectangles in one update");
    m_hostOut->PatchU16(size_t(m_headerPos) + 2, rdr::U16(rectsWritten));
  }
  m_headerPos = -1;
  ++updateCount;
  endMsg();
}

void CVNCHostMsgWriter::startRect(const rfb::Rect& r, int encoding) {
  rfb::SMsgWriterV3::startRect(r, encoding);
  m_rectLengthPos = m_hostOut->length();
  out->writeUInt32(0);
  m_inRect = true;
}

void CVNCHostMsgWriter::EndRect() {
  if (m_inRect) {
    m_inRect = false;
    const size_t body = m_hostOut->length() - m_rectLengthPos - 4;
    if (body > 0xFFFFFFFFu) throw rdr::Exception("CVNCHostMsgWriter: rectangle too long");
    m_hostOut->PatchU32(m_rectLengthPos, rdr::U32(body));
  }
  rfb::SMsgWriterV3::EndRect();
}

void CVNCHostMsgWriter::writeServerPixelFormat(const rfb::PixelFormat& pf) {
  startMsg(kMsgServerPixelFormat);
  out->pad(3);
  pf.Write(out);
  endMsg();
}

}  // namespace vnchost
