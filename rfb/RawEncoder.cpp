#include "rfb/RawEncoder.h"

#include <algorithm>
#include <climits>

#include "rfb/SMsgWriter.h"

namespace rfb {

bool RawEncoder::writeRect(const Rect& r, ImageGetter* ig, Rect* actual) {
  const int w = r.width();
  const int h = r.height();
  int nPixels = 0;
  rdr::U8* buf = writer->getScratch(w, int(std::min<long long>(static_cast<long long>(w) * h, INT_MAX)), &nPixels);
  const int bytesPerPixel = writer->bitsPerPixel() / 8;
  writer->startRect(r, encodingRaw);
  rdr::OutStream* os = writer->getOutStream();
  const int maxRows = w > 0 ? std::max(1, nPixels / w) : h;
  for (int y = r.tl.y; y < r.br.y;) {
    const int rows = std::min(maxRows, r.br.y - y);
    ig->getImage(buf, Rect(r.tl.x, y, r.br.x, y + rows));
    os->writeBytes(buf, size_t(rows) * size_t(w) * size_t(bytesPerPixel));
    y += rows;
  }
  writer->EndRect();
  if (actual) *actual = r;
  return true;
}

}  // namespace rfb
