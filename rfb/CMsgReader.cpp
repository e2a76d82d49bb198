#include "rfb/CMsgReader.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace rfb {

namespace {
DecoderInit cmsgReaderDecoders;
}

CMsgReader::CMsgReader(CMsgHandler* handler_, rdr::InStream* is_) : handler(handler_), is(is_) {}

CMsgReader::~CMsgReader() = default;

void CMsgReader::readSetColourMapEntries() {
  is->skip(1);
  const int first = is->readUInt16();
  const int count = is->readUInt16();
  is->awaitBytes(size_t(count) * 6);
  std::vector<rdr::U16> rgbs(size_t(count) * 3 + 1);
  for (size_t i = 0; i < size_t(count) * 3; ++i) rgbs[i] = is->readUInt16();
  handler->setColourMapEntries(first, count, rgbs.data());
}

void CMsgReader::readBell() { handler->Bell(); }

void CMsgReader::readServerCutText() {
  is->skip(3);
  const rdr::U32 len = is->readUInt32();
  if (len > maxCutText) {
    std::fprintf(stderr, "cut text too long (%u bytes) - ignoring\n", len);
    // Dropped as it arrives, so a huge text is never held whole.
    skipLeft = len;
    DiscardSkippedText();
    return;
  }
  is->awaitBytes(len);
  std::unique_ptr<char[]> text(new char[size_t(len) + 1]);
  is->readBytes(text.get(), len);
  text[len] = '\0';
  handler->ServerCutText(text.get(), int(len));
}

void CMsgReader::DiscardSkippedText() {
  while (skipLeft > 0 && is->ptr < is->end) {
    const size_t n = std::min(size_t(is->end - is->ptr), size_t(skipLeft));
    is->skip(n);
    skipLeft -= rdr::U32(n);
  }
}

void CMsgReader::readFramebufferUpdateStart() { handler->FramebufferUpdateStart(); }

void CMsgReader::readFramebufferUpdateEnd() { handler->FramebufferUpdateEnd(); }

bool CMsgReader::readRect(const Rect& r, int encoding) {
  if (encoding == pseudoEncodingLastRect) return true;
  // Rect sides may come from 16-bit fields or from a subclass: compare without sums.
  if (r.tl.x < 0 || r.tl.y < 0 || r.br.x < r.tl.x || r.br.y < r.tl.y || r.br.x > handler->cp.width ||
      r.br.y > handler->cp.height)
    throw rdr::BadDataException("Rect too big");
  if (handler->BeginRect(r, encoding)) {
    if (encoding == encodingCopyRect) {
      readCopyRect(r);
    } else {
      // 8 is Video only between the system's own host and viewer.
      if (encoding < 0 || encoding > encodingMax || !Decoder::supported(encoding) ||
          (encoding == encodingVideo && !handler->cp.videoOptIn))
        throw rdr::BadDataException("Unknown rect encoding");
      if (!decoders[encoding]) {
        decoders[encoding].reset(Decoder::createDecoder(encoding, this));
        if (!decoders[encoding]) throw rdr::BadDataException("Unknown rect encoding");
      }
      decoders[encoding]->readRect(r, handler);
      if (decoders[encoding]->pending()) {
        resuming = decoders[encoding].get();
        resumingRect = r;
        resumingEncoding = encoding;
        return false;
      }
    }
  }
  handler->EndRect(r, encoding);
  return true;
}

bool CMsgReader::resumeRect() {
  resuming->resume(handler);
  if (resuming->pending()) return false;
  resuming = nullptr;
  handler->EndRect(resumingRect, resumingEncoding);
  return true;
}

void CMsgReader::readCopyRect(const Rect& r) {
  const int srcX = is->readUInt16();
  const int srcY = is->readUInt16();
  // The source comes from the server too: it must lie in the frame buffer like r.
  if (srcX + r.width() > handler->cp.width || srcY + r.height() > handler->cp.height)
    throw rdr::BadDataException("CopyRect source outside the frame buffer");
  handler->copyRect(r, srcX, srcY);
}

void CMsgReader::readSetCursor(int width, int height, const Point& hotspot) {
  // The sizes come from the server: bound what they make us allocate.
  if (width > maxCursorSize || height > maxCursorSize) throw rdr::BadDataException("Cursor too big");
  const size_t dataLen = size_t(width) * size_t(height) * size_t(bitsPerPixel() / 8);
  const size_t maskLen = size_t(height) * ((size_t(width) + 7) / 8);
  is->awaitBytes(dataLen + maskLen);
  std::vector<rdr::U8> data(dataLen + 1);
  std::vector<rdr::U8> mask(maskLen + 1);
  is->readBytes(data.data(), dataLen);
  is->readBytes(mask.data(), maskLen);
  handler->SetCursor(width, height, hotspot, data.data(), mask.data());
}

rdr::U8* CMsgReader::getScratch(int required, int requested, int* nPixels) {
  const size_t bytesPerPixel = size_t(bitsPerPixel() / 8);
  if (bytesPerPixel == 0 || required < 0 || requested < 0) throw rdr::Exception("getScratch: no pixel size");
  size_t want = size_t(requested) * bytesPerPixel;
  if (want > size_t(scratchIdealSize)) want = size_t(scratchIdealSize);
  const size_t minimum = size_t(required) * bytesPerPixel;
  if (want < minimum) want = minimum;
  if (scratchSize < want) {
    scratch.reset(new rdr::U8[want]);
    scratchSize = want;
  }
  *nPixels = int(scratchSize / bytesPerPixel);
  return scratch.get();
}

void CMsgReaderV3::readServerInit() {
  const int width = is->readUInt16();
  const int height = is->readUInt16();
  handler->SetDesktopSize(width, height);
  PixelFormat pf;
  pf.Read(is);
  handler->SetPixelFormat(pf);
  std::unique_ptr<char[]> name(is->readString());
  handler->SetName(name.get());
  handler->serverInit();
}

void CMsgReaderV3::readMsg() {
  if (skipLeft > 0) {
    DiscardSkippedText();
    return;
  }
  if (resuming) {
    if (!resumeRect()) return;
    if (--rectsLeft == 0) readFramebufferUpdateEnd();
    return;
  }
  if (rectsLeft == 0) {
    const int type = is->readUInt8();
    switch (type) {
      case 0: readFramebufferUpdate(); break;
      case 1: readSetColourMapEntries(); break;
      case 2: readBell(); break;
      case 3: readServerCutText(); break;
      default:
        std::fprintf(stderr, "unknown message type %d\n", type);
        throw rdr::Exception("unknown message type");
    }
    return;
  }

  const int x = is->readUInt16();
  const int y = is->readUInt16();
  const int w = is->readUInt16();
  const int h = is->readUInt16();
  const int encoding = is->readSInt32();
  switch (encoding) {
    case pseudoEncodingCursor: readSetCursor(w, h, Point(x, y)); break;
    case pseudoEncodingDesktopSize: handler->SetDesktopSize(w, h); break;
    case pseudoEncodingPointerPos: handler->SetCursorPos(Point(x, y)); break;
    default:
      if (!readRect(Rect(x, y, x + w, y + h), encoding)) return;
      break;
  }
  rectsLeft = encoding == pseudoEncodingLastRect ? 0 : rectsLeft - 1;
  if (rectsLeft == 0) readFramebufferUpdateEnd();
}

void CMsgReaderV3::readFramebufferUpdate() {
  is->skip(1);
  rectsLeft = is->readUInt16();
  readFramebufferUpdateStart();
}

}  // namespace rfb
