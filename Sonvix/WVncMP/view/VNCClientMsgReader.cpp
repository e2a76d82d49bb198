#include "Sonvix/WVncMP/view/VNCClientMsgReader.h"

#include "rdr/Exception.h"
#include "rfb/LogWriter.h"
#include "rfb/encodings.h"

namespace vncview {

namespace {
rfb::LogWriter readerLog("VNCClientMsgReader");

// The stream's end pulled in to the rectangle's body while its decoder reads, and put
// back whatever happens.
struct BodyLimit {
  rdr::InStream* is;
  const rdr::U8* savedEnd;
  BodyLimit(rdr::InStream* s, const rdr::U8* bodyEnd) : is(s), savedEnd(s->end) { is->end = bodyEnd; }
  ~BodyLimit() { is->end = savedEnd; }
};
}  // namespace

void CVNCClientMsgReader::readMsg() {
  if (rectsLeft == 0 && skipLeft == 0) {
    const int type = is->readUInt8();
    switch (type) {
      case 0: readFramebufferUpdate(); break;
      case 1: readSetColourMapEntries(); break;
      case 2: readBell(); break;
      case 3: readServerCutText(); break;
      case 10: readPixelFormatChange(); break;
      default: throw rdr::BadDataException("unknown message type");
    }
    return;
  }
  if (skipLeft > 0) {
    DiscardSkippedText();
    return;
  }
  const int x = is->readUInt16();
  const int y = is->readUInt16();
  const int w = is->readUInt16();
  const int h = is->readUInt16();
  const int encoding = is->readSInt32();
  // The sharer writes no length after a desktop size or a LastRect.
  if (encoding == rfb::pseudoEncodingDesktopSize)
    handler->SetDesktopSize(w, h);
  else if (encoding == rfb::pseudoEncodingCursor)
    readCursorRect(w, h, rfb::Point(x, y));
  else
    readRect(rfb::Rect(x, y, x + w, y + h), encoding);
  rectsLeft = encoding == rfb::pseudoEncodingLastRect ? 0 : rectsLeft - 1;
  if (rectsLeft == 0) readFramebufferUpdateEnd();
}

bool CVNCClientMsgReader::readRect(const rfb::Rect& r, int encoding) {
  if (encoding == rfb::pseudoEncodingLastRect) return true;
  if (rdr::U32(encoding) > 255) {
    readerLog.error("readRect,invalid encoding,x = %d,y = %d,width = %d,height = %d,enc = %d.", r.tl.x, r.tl.y,
                    r.width(), r.height(), encoding);
    throw rdr::BadDataException("Invalid encoding");
  }
  if (r.br.x > handler->cp.width || r.br.y > handler->cp.height) {
    readerLog.error("Rect too big: %dx%d at %d,%d exceeds %dx%d", r.width(), r.height(), r.tl.x, r.tl.y,
                    handler->cp.width, handler->cp.height);
    throw rdr::BadDataException("Rect too big");
  }
  const rdr::U32 length = is->readUInt32();
  // The whole message is in the stream: a body that does not fit in it is a lie.
  if (length > rdr::U32(is->end - is->ptr)) throw rdr::BadDataException("Rect length beyond the message");
  const rdr::U8* bodyEnd = is->ptr + length;
  if (r.is_empty()) {
    readerLog.info("Warning: zero size rect");
    is->ptr = bodyEnd;
    return true;
  }
  {
    BodyLimit limit(is, bodyEnd);
    try {
      if (handler->BeginRect(r, encoding)) {
        if (encoding == rfb::encodingCopyRect) {
          readCopyRect(r);
        } else {
          if (!rfb::Decoder::supported(encoding)) throw rdr::BadDataException("Unknown rect encoding");
          if (!decoders[encoding]) {
            decoders[encoding].reset(rfb::Decoder::createDecoder(encoding, this));
            if (!decoders[encoding]) throw rdr::BadDataException("Unknown rect encoding");
          }
          decoders[encoding]->readRect(r, handler);
          // The whole body is here: a decoder still waiting for more was sent too little.
          if (decoders[encoding]->pending()) throw rdr::BadDataException("Rect body shorter than its decoder needs");
        }
      }
    } catch (const rdr::EndOfStream&) {
      throw rdr::BadDataException("Rect body shorter than its decoder needs");
    }
    handler->EndRect(r, encoding);
  }
  is->ptr = bodyEnd;
  return true;
}

void CVNCClientMsgReader::readCursorRect(int w, int h, const rfb::Point& hotspot) {
  // The sharer's cursor shape comes with a body length like any rectangle.
  const rdr::U32 length = is->readUInt32();
  if (length > rdr::U32(is->end - is->ptr)) throw rdr::BadDataException("Rect length beyond the message");
  const rdr::U8* bodyEnd = is->ptr + length;
  {
    BodyLimit limit(is, bodyEnd);
    try {
      readSetCursor(w, h, hotspot);
    } catch (const rdr::EndOfStream&) {
      throw rdr::BadDataException("Cursor body shorter than its size");
    }
  }
  is->ptr = bodyEnd;
}

void CVNCClientMsgReader::readPixelFormatChange() {
  is->skip(3);
  rfb::PixelFormat pf;
  pf.Read(is);
  if (pf.redMax == 0 || pf.greenMax == 0 || pf.blueMax == 0) return;
  if (pf.bpp != 8 && pf.bpp != 16 && pf.bpp != 32) throw rdr::BadDataException("pixel format of an unknown size");
  if (pf.redShift >= pf.bpp || pf.greenShift >= pf.bpp || pf.blueShift >= pf.bpp)
    throw rdr::BadDataException("pixel format shift beyond its size");
  m_ex->serverPixelFormat(pf);
  // Their state belongs to the old format.
  decoders[rfb::encodingZRLE].reset();
  decoders[rfb::encodingTight].reset();
}

}  // namespace vncview
