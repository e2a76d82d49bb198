#include "rfb/RawDecoder.h"

#include <algorithm>
#include <climits>

#include "rfb/CMsgReader.h"

namespace rfb {

void RawDecoder::readRect(const Rect& r, CMsgHandler* handler) {
  const int w = r.width();
  const int h = r.height();
  if (w <= 0 || h <= 0) return;
  int nPixels = 0;
  rdr::U8* buf = reader->getScratch(w, int(std::min<long long>(static_cast<long long>(w) * h, INT_MAX)), &nPixels);
  const size_t bytesPerPixel = size_t(reader->bitsPerPixel() / 8);
  // A rectangle that trickles in is decoded once it is whole, not again with each part.
  reader->getInStream()->awaitBytes(size_t(w) * size_t(h) * bytesPerPixel);
  const int maxRows = std::max(1, nPixels / w);
  for (int y = r.tl.y; y < r.br.y;) {
    const int rows = std::min(maxRows, r.br.y - y);
    const size_t bytes = size_t(rows) * size_t(w) * bytesPerPixel;
    reader->getInStream()->readBytes(buf, bytes);
    handler->imageRect(Rect(r.tl.x, y, r.br.x, y + rows), buf, ImageRectInfo{encodingRaw, rdr::U32(bytes)});
    y += rows;
  }
}

}  // namespace rfb
