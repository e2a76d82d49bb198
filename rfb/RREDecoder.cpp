#include "rfb/RREDecoder.h"

#include "rfb/CMsgReader.h"

namespace rfb {

template <class T>
void RREDecoder::read(const Rect& r, CMsgHandler* handler) {
  rdr::InStream* is = reader->getInStream();
  const rdr::S32 count = is->readSInt32();
  if (count < 0) throw rdr::BadDataException("RRE: negative subrectangle count");
  is->awaitBytes(sizeof(T) + size_t(count) * (sizeof(T) + 8));
  T bg;
  is->readBytes(&bg, sizeof(T));
  handler->fillRect(r, bg);
  const int w = r.width();
  const int h = r.height();
  for (rdr::S32 i = 0; i < count; ++i) {
    T pix;
    is->readBytes(&pix, sizeof(T));
    const int x = is->readUInt16();
    const int y = is->readUInt16();
    const int sw = is->readUInt16();
    const int sh = is->readUInt16();
    if (x + sw > w || y + sh > h) throw rdr::BadDataException("RRE: subrectangle outside its rectangle");
    handler->fillRect(Rect(r.tl.x + x, r.tl.y + y, r.tl.x + x + sw, r.tl.y + y + sh), pix);
  }
}

void RREDecoder::readRect(const Rect& r, CMsgHandler* handler) {
  switch (reader->bitsPerPixel()) {
    case 8: read<rdr::U8>(r, handler); break;
    case 16: read<rdr::U16>(r, handler); break;
    case 32: read<rdr::U32>(r, handler); break;
    default: throw rdr::BadDataException("RRE: unusable pixel size");
  }
}

}  // namespace rfb
