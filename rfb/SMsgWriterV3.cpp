#include "rfb/SMsgWriterV3.h"

namespace rfb {

SMsgWriterV3::SMsgWriterV3(ConnectionParams* cp_, rdr::OutStream* os) : SMsgWriter(cp_, os), connectionStream(os) {}

SMsgWriterV3::~SMsgWriterV3() { bufferStream.reset(); }

void SMsgWriterV3::writeServerInit() {
  out->writeUInt16(rdr::U16(cp->width));
  out->writeUInt16(rdr::U16(cp->height));
  cp->pixelFormat.Write(out);
  out->writeUInt32(rdr::U32(cp->name.size()));
  out->writeBytes(cp->name.data(), cp->name.size());
  endMsg();
}

void SMsgWriterV3::startMsg(int type) {
  if (out != connectionStream) throw rdr::Exception("startMsg called while writing an update?");
  out->writeUInt8(rdr::U8(type));
}

void SMsgWriterV3::endMsg() { out->flush(); }

bool SMsgWriterV3::writeSetDesktopSize() {
  if (!cp->acceptsDesktopSize) return false;
  desktopSizePending = true;
  return true;
}

void SMsgWriterV3::writeSetCursor(int width, int height, const Point& hotspot, const void* data,
                                  const void* mask) {
  if (!cp->acceptsCursorShape) throw rdr::Exception("SMsgWriterV3::writeSetCursor: client does not accept cursors");
  if (width < 0 || height < 0) throw rdr::Exception("SMsgWriterV3::writeSetCursor: bad cursor size");
  startRect(Rect(hotspot.x, hotspot.y, hotspot.x + width, hotspot.y + height), pseudoEncodingCursor);
  out->writeBytes(data, size_t(width) * size_t(height) * size_t(bitsPerPixel() / 8));
  out->writeBytes(mask, size_t(height) * ((size_t(width) + 7) / 8));
  EndRect();
}

void SMsgWriterV3::writeFramebufferUpdateStart(int nRects) {
  // A client that has since sent encodings without the cursor would be cut off by a
  // cursor rectangle it cannot read: its stored cursor is dropped, not counted.
  if (cursorCallback && !cp->acceptsCursorShape) cursorCallback = nullptr;
  startMsg(0);
  out->pad(1);
  if (nRects != 0xFFFF) {
    if (desktopSizePending) ++nRects;
    if (cursorCallback) ++nRects;
  }
  out->writeUInt16(rdr::U16(nRects));
  rectsWritten = 0;
  rectsAnnounced = nRects;
  if (cursorCallback) {
    WriteSetCursorCallback* cb = cursorCallback;
    cursorCallback = nullptr;
    cb->writeSetCursorCallback();
  }
}

void SMsgWriterV3::writeFramebufferUpdateStart() {
  rectsWritten = 0;
  rectsAnnounced = 0;
  if (!bufferStream) bufferStream = std::make_unique<rdr::MemOutStream>(1024);
  out = bufferStream.get();
}

void SMsgWriterV3::writeFramebufferUpdateEnd() {
  if (desktopSizePending) {
    if (!cp->acceptsDesktopSize)
      throw rdr::Exception("SMsgWriterV3::writeFramebufferUpdateEnd Client does not support desktop resize");
    if (++rectsWritten > rectsAnnounced && rectsAnnounced != 0)
      throw rdr::Exception("SMsgWriterV3 setDesktopSize: nRects out of sync");
    out->writeUInt16(0);
    out->writeUInt16(0);
    out->writeUInt16(rdr::U16(cp->width));
    out->writeUInt16(rdr::U16(cp->height));
    out->writeSInt32(pseudoEncodingDesktopSize);
    desktopSizePending = false;
  }
  if (rectsAnnounced == 0xFFFF) writeLastRect();
  if (rectsAnnounced != 0 && rectsAnnounced != 0xFFFF && rectsAnnounced != rectsWritten)
    throw rdr::Exception("SMsgWriterV3::writeFramebufferUpdateEnd: nRects out of sync");
  if (out == bufferStream.get()) {
    out = connectionStream;
    startMsg(0);
    out->pad(1);
    out->writeUInt16(rdr::U16(rectsWritten));
    out->writeBytes(bufferStream->data(), bufferStream->length());
    bufferStream->clear();
  }
  ++updateCount;
  endMsg();
}

void SMsgWriterV3::startRect(const Rect& r, int encoding) {
  if (++rectsWritten > rectsAnnounced && rectsAnnounced != 0)
    throw rdr::Exception("SMsgWriterV3::startRect: nRects out of sync");
  rectEncoding = encoding;
  rectStartLength = out->length();
  if (encoding != encodingCopyRect)
    rawEquivalentBytes += 12 + r.area() * (bitsPerPixel() / 8);
  out->writeUInt16(rdr::U16(r.tl.x));
  out->writeUInt16(rdr::U16(r.tl.y));
  out->writeUInt16(rdr::U16(r.width()));
  out->writeUInt16(rdr::U16(r.height()));
  out->writeSInt32(encoding);
}

void SMsgWriterV3::EndRect() {
  if (rectEncoding < 0 || rectEncoding > encodingMax) return;
  bytesByEncoding[rectEncoding] += static_cast<long long>(out->length() - rectStartLength);
  ++rectsByEncoding[rectEncoding];
}

void SMsgWriterV3::writeLastRect() {
  out->writeUInt16(0);
  out->writeUInt16(0);
  out->writeUInt16(0);
  out->writeUInt16(0);
  out->writeSInt32(pseudoEncodingLastRect);
}

}  // namespace rfb
