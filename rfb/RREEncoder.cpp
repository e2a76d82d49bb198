#include "rfb/RREEncoder.h"

#include "rfb/SMsgWriter.h"
#include "rfb/SubRects.h"

namespace rfb {

namespace {

// The most frequent of the first four distinct values, counted until a fifth appears;
// ties go to the one seen first.
template <class T>
T RreBackground(const T* data, int n) {
  T values[4];
  int counts[4] = {};
  int distinct = 0;
  for (int i = 0; i < n; ++i) {
    int k = 0;
    while (k < distinct && values[k] != data[i]) ++k;
    if (k == distinct) {
      if (distinct == 4) break;
      values[distinct++] = data[i];
    }
    ++counts[k];
  }
  int best = 0;
  for (int k = 1; k < distinct; ++k)
    if (counts[k] > counts[best]) best = k;
  return distinct ? values[best] : T(0);
}

}  // namespace

template <class T>
int RREEncoder::encode(T* data, int w, int h) {
  const T bg = RreBackground(data, w * h);
  mos.writeBytes(&bg, sizeof(T));
  const size_t limit = size_t(w) * size_t(h);
  int count = 0;
  const bool done = ForEachSubRect(data, w, h, bg, [&](int x, int y, int sw, int sh, T pixel) {
    mos.writeBytes(&pixel, sizeof(T));
    mos.writeUInt16(rdr::U16(x));
    mos.writeUInt16(rdr::U16(y));
    mos.writeUInt16(rdr::U16(sw));
    mos.writeUInt16(rdr::U16(sh));
    ++count;
    return mos.length() <= limit;
  });
  return done ? count : -1;
}

bool RREEncoder::writeRect(const Rect& r, ImageGetter* ig, Rect* actual) {
  const int w = r.width();
  const int h = r.height();
  int nPixels = 0;
  rdr::U8* buf = writer->getScratch(w * h, w * h, &nPixels);
  ig->getImage(buf, r);
  mos.clear();

  int count = -1;
  switch (writer->bitsPerPixel()) {
    case 8: count = encode(buf, w, h); break;
    case 16: count = encode(reinterpret_cast<rdr::U16*>(buf), w, h); break;
    case 32: count = encode(reinterpret_cast<rdr::U32*>(buf), w, h); break;
    default: break;
  }
  if (count < 0) return writer->writeRect(r, encodingRaw, ig, actual);

  writer->startRect(r, encodingRRE);
  rdr::OutStream* os = writer->getOutStream();
  os->writeUInt32(rdr::U32(count));
  os->writeBytes(mos.data(), mos.length());
  writer->EndRect();
  if (actual) *actual = r;
  return true;
}

}  // namespace rfb
