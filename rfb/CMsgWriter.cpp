#include "rfb/CMsgWriter.h"

#include <algorithm>

#include "rfb/Decoder.h"
#include "rfb/encodings.h"

namespace rfb {

namespace {
DecoderInit cmsgWriterDecoders;
}

void CMsgWriter::writeSetPixelFormat(const PixelFormat& pf) {
  startMsg(0);
  os->pad(3);
  pf.Write(os);
  endMsg();
}

void CMsgWriter::writeSetEncodings(int nEncodings, const rdr::S32* encodings) {
  startMsg(2);
  os->pad(1);
  os->writeUInt16(rdr::U16(nEncodings));
  for (int i = 0; i < nEncodings; ++i) os->writeSInt32(encodings[i]);
  endMsg();
}

void CMsgWriter::writeSetEncodings(int preferredEncoding, bool useCopyRect) {
  rdr::S32 encodings[encodingMax + 5];
  int n = 0;
  if (cp->acceptsCursorShape) encodings[n++] = pseudoEncodingCursor;
  if (cp->acceptsDesktopSize) encodings[n++] = pseudoEncodingDesktopSize;
  // Other servers give 8 to an encoding of their own: Video is asked for only when opted in.
  auto offered = [this](int e) { return Decoder::supported(e) && (e != encodingVideo || cp->videoOptIn); };
  if (offered(preferredEncoding)) encodings[n++] = preferredEncoding;
  if (useCopyRect) encodings[n++] = encodingCopyRect;
  for (int i = encodingMax; i >= 0; --i)
    if (i != preferredEncoding && offered(i)) encodings[n++] = i;
  writeSetEncodings(n, encodings);
}

void CMsgWriter::writeFramebufferUpdateRequest(const Rect& r, bool incremental) {
  startMsg(3);
  os->writeUInt8(incremental ? 1 : 0);
  os->writeUInt16(rdr::U16(r.tl.x));
  os->writeUInt16(rdr::U16(r.tl.y));
  os->writeUInt16(rdr::U16(r.width()));
  os->writeUInt16(rdr::U16(r.height()));
  endMsg();
}

void CMsgWriter::KeyEvent(rdr::U32 key, bool down) {
  startMsg(4);
  os->writeUInt8(down ? 1 : 0);
  os->pad(2);
  os->writeUInt32(key);
  endMsg();
}

void CMsgWriter::PointerEvent(const Point& pos, int buttonMask) {
  const int x = std::max(0, std::min(pos.x, cp->width - 1));
  const int y = std::max(0, std::min(pos.y, cp->height - 1));
  startMsg(5);
  os->writeUInt8(rdr::U8(buttonMask));
  os->writeUInt16(rdr::U16(x));
  os->writeUInt16(rdr::U16(y));
  endMsg();
}

void CMsgWriter::ClientCutText(const char* str, int len) {
  startMsg(6);
  os->pad(3);
  os->writeUInt32(rdr::U32(len));
  os->writeBytes(str, size_t(len));
  endMsg();
}

void CMsgWriterV3::writeClientInit(bool shared) {
  os->writeUInt8(shared ? 1 : 0);
  endMsg();
}

}  // namespace rfb
