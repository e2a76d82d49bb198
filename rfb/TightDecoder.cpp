#include "rfb/TightDecoder.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "rdr/Exception.h"
#include "rdr/InStream.h"
#include "rfb/CMsgReader.h"
#include "rfb/Tight.h"
#include "rfb/encodings.h"

namespace rfb {

namespace {

// Rows are inflated and drawn in bands of about this many bytes.
const size_t kTightBandBytes = 65536;

}  // namespace

vncDecodeTight::~vncDecodeTight() {
  for (z_stream* z : zs) {
    if (!z) continue;
    inflateEnd(z);
    delete z;
  }
}

rdr::U32 vncDecodeTight::readTPixel(rdr::InStream* is) {
  if (mode24) {
    rdr::U8 rgb3[3];
    is->readBytes(rgb3, 3);
    return tightPixel24(pf, rgb3[0], rgb3[1], rgb3[2]);
  }
  rdr::U32 native = 0;
  is->readBytes(&native, size_t(bytesPerPixel));
  return native;
}

size_t vncDecodeTight::readCompactLength(rdr::InStream* is) {
  int b = is->readUInt8();
  size_t length = size_t(b & 0x7F);
  if (b & 0x80) {
    b = is->readUInt8();
    length |= size_t(b & 0x7F) << 7;
    if (b & 0x80) length |= size_t(is->readUInt8()) << 14;
  }
  return length;
}

void vncDecodeTight::readRect(const Rect& r, CMsgHandler* handler) {
  pf = handler->cp.pixelFormat;
  if (pf.bpp != 8 && pf.bpp != 16 && pf.bpp != 32) return;
  bytesPerPixel = pf.bpp / 8;
  mode24 = tightIs24BitMode(pf);
  rdr::InStream* is = reader->getInStream();

  const int ctl = is->readUInt8();
  for (int i = 0; i < 4; ++i) {
    if (!(ctl & (1 << i)) || !zs[i]) continue;
    const int rc = inflateEnd(zs[i]);
    delete zs[i];
    zs[i] = nullptr;
    if (rc != Z_OK) throw rdr::BadDataException("Tight: zlib stream reset failed");
  }
  const int code = ctl >> 4;
  if (code == tightFill) {
    handler->fillRect(r, readTPixel(is));
    return;
  }
  if (code == tightJpeg) {
    readJpeg(r, handler, is);
    return;
  }
  if (code > tightJpeg) throw rdr::BadDataException("Tight: unknown sub-encoding");

  const int stream = code & 3;
  filter = (code & tightExplicitFilter) ? is->readUInt8() : tightFilterCopy;
  width = r.width();
  switch (filter) {
    case tightFilterCopy: bitsPerPixel = mode24 ? 24 : pf.bpp; break;
    case tightFilterPalette:
      paletteSize = is->readUInt8() + 1;
      for (int i = 0; i < paletteSize; ++i) palette[i] = readTPixel(is);
      if (paletteSize == 1) throw rdr::BadDataException("Tight: palette of one colour");
      bitsPerPixel = paletteSize == 2 ? 1 : 8;
      break;
    case tightFilterGradient:
      bitsPerPixel = mode24 ? 24 : pf.bpp;
      prevRow.assign(size_t(width) * 3, 0);
      thisRow.assign(size_t(width) * 3, 0);
      break;
    default: throw rdr::BadDataException("Tight: unknown filter");
  }

  const size_t rowSize = (size_t(width) * size_t(bitsPerPixel) + 7) / 8;
  const int h = r.height();
  if (size_t(h) * rowSize < size_t(tightMinToCompress)) {
    compressed.resize(size_t(h) * rowSize);
    is->readBytes(compressed.data(), compressed.size());
    // A rectangle without pixels: nothing to filter or draw.
    if (compressed.empty()) return;
    out.resize(size_t(width) * size_t(h) * size_t(bytesPerPixel));
    filterRows(compressed.data(), h, out.data());
    handler->imageRect(r, out.data(), ImageRectInfo{encodingTight, rdr::U32(width * h * 4)});
    return;
  }
  inflateRows(r, handler, is, stream, rowSize);
}

void vncDecodeTight::inflateRows(const Rect& r, CMsgHandler* handler, rdr::InStream* is, int stream, size_t rowSize) {
  const size_t length = readCompactLength(is);
  if (length == 0) throw rdr::BadDataException("Tight: empty compressed data");
  // Read whole before inflating, so that a stream still waiting for bytes leaves the
  // inflate state untouched.
  compressed.resize(length);
  is->readBytes(compressed.data(), length);

  z_stream*& z = zs[stream];
  if (!z) {
    z = new z_stream{};
    if (inflateInit(z) != Z_OK) {
      delete z;
      z = nullptr;
      throw rdr::Exception("Tight: zlib set-up failed");
    }
  }
  const int h = r.height();
  const int bandRows = int(std::max<size_t>(1, std::min<size_t>(size_t(h), kTightBandBytes / rowSize)));
  band.resize(size_t(bandRows) * rowSize);
  out.resize(size_t(bandRows) * size_t(width) * size_t(bytesPerPixel));
  z->next_in = compressed.data();
  z->avail_in = uInt(length);
  int rowsDone = 0;
  size_t have = 0;
  while (rowsDone < h) {
    // Never more output than the rows still missing.
    const size_t want = size_t(std::min(bandRows, h - rowsDone)) * rowSize;
    z->next_out = band.data() + have;
    z->avail_out = uInt(want - have);
    const uInt inBefore = z->avail_in;
    const int rc = inflate(z, Z_SYNC_FLUSH);
    const size_t produced = (want - have) - z->avail_out;
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) throw rdr::BadDataException("Tight: inflate failed");
    have += produced;
    const int rows = int(have / rowSize);
    if (rows > 0) {
      filterRows(band.data(), rows, out.data());
      handler->imageRect(Rect(r.tl.x, r.tl.y + rowsDone, r.br.x, r.tl.y + rowsDone + rows), out.data(),
                         ImageRectInfo{encodingTight, rdr::U32(z->avail_in)});
      rowsDone += rows;
      const size_t rest = have - size_t(rows) * rowSize;
      std::memmove(band.data(), band.data() + size_t(rows) * rowSize, rest);
      have = rest;
    }
    if (produced == 0 && z->avail_in == inBefore && rowsDone < h)
      throw rdr::BadDataException("Tight: data ends inside the rectangle");
  }
  // What is left of the input may hold only the end of the flush: nothing to draw.
  while (z->avail_in > 0) {
    rdr::U8 spare[16];
    z->next_out = spare;
    z->avail_out = sizeof(spare);
    const uInt inBefore = z->avail_in;
    const int rc = inflate(z, Z_SYNC_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) throw rdr::BadDataException("Tight: inflate failed");
    if (z->avail_out != sizeof(spare)) throw rdr::BadDataException("Tight: more data than the rectangle");
    if (z->avail_in == inBefore) break;
  }
}

void vncDecodeTight::filterRows(const rdr::U8* in, int rows, rdr::U8* dst) {
  const size_t rowSize = (size_t(width) * size_t(bitsPerPixel) + 7) / 8;
  const size_t outRow = size_t(width) * size_t(bytesPerPixel);
  for (int y = 0; y < rows; ++y) {
    const rdr::U8* src = in + size_t(y) * rowSize;
    rdr::U8* o = dst + size_t(y) * outRow;
    switch (filter) {
      case tightFilterCopy:
        if (mode24) {
          for (int x = 0; x < width; ++x) {
            const rdr::U32 v = tightPixel24(pf, src[x * 3], src[x * 3 + 1], src[x * 3 + 2]);
            std::memcpy(o + size_t(x) * 4, &v, 4);
          }
        } else {
          std::memcpy(o, src, outRow);
        }
        break;
      case tightFilterPalette:
        for (int x = 0; x < width; ++x) {
          const int index = bitsPerPixel == 1 ? (src[x / 8] >> (7 - x % 8)) & 1 : src[x];
          std::memcpy(o + size_t(x) * size_t(bytesPerPixel), &palette[index], size_t(bytesPerPixel));
        }
        break;
      default: gradientRow(src, o); break;
    }
  }
}

void vncDecodeTight::gradientRow(const rdr::U8* src, rdr::U8* o) {
  const int shift[3] = {pf.redShift, pf.greenShift, pf.blueShift};
  const int max[3] = {mode24 ? 255 : pf.redMax, mode24 ? 255 : pf.greenMax, mode24 ? 255 : pf.blueMax};
  for (int x = 0; x < width; ++x) {
    int received[3];
    if (mode24) {
      for (int c = 0; c < 3; ++c) received[c] = src[x * 3 + c];
    } else {
      rdr::U32 native = 0;
      std::memcpy(&native, src + size_t(x) * size_t(bytesPerPixel), size_t(bytesPerPixel));
      const rdr::U32 v = tightValueOf(pf, native);
      for (int c = 0; c < 3; ++c) received[c] = int((v >> shift[c]) & rdr::U32(max[c]));
    }
    for (int c = 0; c < 3; ++c) {
      const size_t i = size_t(x) * 3 + size_t(c);
      int estimate = prevRow[i];
      if (x > 0) estimate = std::clamp(thisRow[i - 3] + prevRow[i] - prevRow[i - 3], 0, max[c]);
      // The sum wraps within the component, as the sender's difference did.
      thisRow[i] = (received[c] + estimate) & max[c];
    }
    const size_t i = size_t(x) * 3;
    if (mode24) {
      const rdr::U32 v = tightPixel24(pf, rdr::U32(thisRow[i]), rdr::U32(thisRow[i + 1]), rdr::U32(thisRow[i + 2]));
      std::memcpy(o + i / 3 * 4, &v, 4);
    } else {
      const rdr::U32 v = rdr::U32(thisRow[i]) << shift[0] | rdr::U32(thisRow[i + 1]) << shift[1] |
                         rdr::U32(thisRow[i + 2]) << shift[2];
      const rdr::U32 native = tightNativeOf(pf, v);
      std::memcpy(o + size_t(x) * size_t(bytesPerPixel), &native, size_t(bytesPerPixel));
    }
  }
  prevRow.swap(thisRow);
}

void vncDecodeTight::readJpeg(const Rect& r, CMsgHandler* handler, rdr::InStream* is) {
  const size_t length = readCompactLength(is);
  compressed.resize(length);
  is->readBytes(compressed.data(), length);
  const int w = r.width(), h = r.height();
  rgb.resize(size_t(w) * size_t(h) * 3);
  // A picture of another size is dropped; its bytes have been read.
  if (!jpeg.decompress(compressed.data(), length, w, h, rgb.data())) return;
  out.resize(size_t(w) * size_t(bytesPerPixel));
  for (int y = 0; y < h; ++y) {
    const rdr::U8* src = rgb.data() + size_t(y) * size_t(w) * 3;
    for (int x = 0; x < w; ++x) {
      const rdr::U32 cr = src[x * 3], cg = src[x * 3 + 1], cb = src[x * 3 + 2];
      rdr::U32 native;
      if (mode24) {
        native = tightPixel24(pf, cr, cg, cb);
      } else {
        const rdr::U32 v = (cr * rdr::U32(pf.redMax) / 255) << pf.redShift |
                           (cg * rdr::U32(pf.greenMax) / 255) << pf.greenShift |
                           (cb * rdr::U32(pf.blueMax) / 255) << pf.blueShift;
        native = tightNativeOf(pf, v);
      }
      std::memcpy(out.data() + size_t(x) * size_t(bytesPerPixel), &native, size_t(bytesPerPixel));
    }
    handler->imageRect(Rect(r.tl.x, r.tl.y + y, r.br.x, r.tl.y + y + 1), out.data(),
                       ImageRectInfo{encodingTight, rdr::U32(length)});
  }
}

}  // namespace rfb
