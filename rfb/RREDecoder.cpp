#include "rfb/RREDecoder.h"

#include <cstdint>

#include "rfb/CMsgReader.h"

namespace rfb {

template <class T>
void RREDecoder::start(const Rect& r, CMsgHandler* handler) {
  rdr::InStream* is = reader->getInStream();
  left = 0;
  is->awaitBytes(4 + sizeof(T));
  const rdr::S32 count = is->readSInt32();
  if (count < 0) throw rdr::BadDataException("RRE: negative subrectangle count");
  // Each subrectangle covers a pixel at least; more than the area is no encoder's output.
  if (uint64_t(count) > uint64_t(r.area())) throw rdr::BadDataException("RRE: more subrectangles than pixels");
  T bg;
  is->readBytes(&bg, sizeof(T));
  handler->fillRect(r, bg);
  rect = r;
  left = count;
}

// Reads the subrectangles that are in the stream now; the first one waits for its bytes.
template <class T>
void RREDecoder::readSubrects(CMsgHandler* handler) {
  rdr::InStream* is = reader->getInStream();
  constexpr size_t kSize = sizeof(T) + 8;
  size_t ready = size_t(is->end - is->ptr) / kSize;
  if (ready == 0) {
    is->awaitBytes(kSize);
    ready = 1;
  }
  if (ready > size_t(left)) ready = size_t(left);
  const int w = rect.width();
  const int h = rect.height();
  for (size_t i = 0; i < ready; ++i) {
    T pix;
    is->readBytes(&pix, sizeof(T));
    const int x = is->readUInt16();
    const int y = is->readUInt16();
    const int sw = is->readUInt16();
    const int sh = is->readUInt16();
    if (x + sw > w || y + sh > h) {
      left = 0;
      throw rdr::BadDataException("RRE: subrectangle outside its rectangle");
    }
    --left;
    handler->fillRect(Rect(rect.tl.x + x, rect.tl.y + y, rect.tl.x + x + sw, rect.tl.y + y + sh), pix);
  }
}

void RREDecoder::readSome(CMsgHandler* handler) {
  switch (reader->bitsPerPixel()) {
    case 8: readSubrects<rdr::U8>(handler); break;
    case 16: readSubrects<rdr::U16>(handler); break;
    case 32: readSubrects<rdr::U32>(handler); break;
    default: left = 0; throw rdr::BadDataException("RRE: unusable pixel size");
  }
}

void RREDecoder::readRect(const Rect& r, CMsgHandler* handler) {
  switch (reader->bitsPerPixel()) {
    case 8: start<rdr::U8>(r, handler); break;
    case 16: start<rdr::U16>(r, handler); break;
    case 32: start<rdr::U32>(r, handler); break;
    default: throw rdr::BadDataException("RRE: unusable pixel size");
  }
  // What has arrived is drawn now; the rest when the reader resumes.
  if (left > 0 && reader->getInStream()->end > reader->getInStream()->ptr) readSome(handler);
}

void RREDecoder::resume(CMsgHandler* handler) {
  if (left > 0) readSome(handler);
}

}  // namespace rfb
