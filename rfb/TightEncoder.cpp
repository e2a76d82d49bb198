#include "rfb/TightEncoder.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "rdr/Exception.h"
#include "rfb/SMsgWriter.h"
#include "rfb/Tight.h"
#include "rfb/encodings.h"

namespace rfb {

namespace {

int MaxRowsOf(int w) { return tightMaxRectSize / std::min(tightMaxRectWidth, w); }

}  // namespace

vncEncodeTight::vncEncodeTight(SMsgWriter* writer_) : writer(writer_), body(1024) {}

vncEncodeTight::~vncEncodeTight() {
  for (z_stream* z : zs) {
    if (!z) continue;
    deflateEnd(z);
    delete z;
  }
}

int vncEncodeTight::codedRects(const Rect& r) {
  const int w = r.width(), h = r.height();
  if (w * h >= tightMinSplitRectSize) return 0;
  if (w > tightMaxRectWidth || w * h > tightMaxRectSize)
    return ((w - 1) / tightMaxRectWidth + 1) * ((h - 1) / MaxRowsOf(w) + 1);
  return 1;
}

bool vncEncodeTight::writeRect(const Rect& r, ImageGetter* ig, Rect* actual) {
  if (actual) *actual = r;
  const ConnectionParams* cp = writer->getConnectionParams();
  pf = cp->pixelFormat;
  bytesPerPixel = pf.bpp / 8;
  if (pf.bpp != 8 && pf.bpp != 16 && pf.bpp != 32) return false;
  mode24 = tightIs24BitMode(pf);
  jpegAllowed = cp->acceptsJpeg;
  if (r.is_empty()) return true;
  if (!r.enclosed_by(Rect(0, 0, cp->width, cp->height))) throw rdr::Exception("Tight: rectangle outside the frame");
  // The rectangle goes into its place in a frame-sized image, so that the solid-area
  // search works in frame coordinates.
  const int framePixels = cp->width * cp->height;
  int nPixels = 0;
  frame = writer->getScratch(framePixels, framePixels, &nPixels);
  if (nPixels < framePixels) return false;
  frameStride = cp->width * bytesPerPixel;
  ig->getImage(frame + size_t(r.tl.y) * size_t(frameStride) + size_t(r.tl.x) * size_t(bytesPerPixel), r, cp->width);
  const size_t block = size_t(bytesPerPixel) * tightMaxRectSize + 1;
  if (pixels.size() < block) pixels.resize(block);
  encodeArea(r.tl.x, r.tl.y, r.width(), r.height());
  return true;
}

rdr::U32 vncEncodeTight::pixelAt(const rdr::U8* p) const {
  switch (bytesPerPixel) {
    case 1: return *p;
    case 2: {
      rdr::U16 v;
      std::memcpy(&v, p, 2);
      return v;
    }
    default: {
      rdr::U32 v;
      std::memcpy(&v, p, 4);
      return v;
    }
  }
}

bool vncEncodeTight::solidTile(int x, int y, int w, int h, rdr::U32* colour, bool needSame) {
  const rdr::U8* row = frame + size_t(y) * size_t(frameStride) + size_t(x) * size_t(bytesPerPixel);
  const rdr::U32 first = needSame ? *colour : pixelAt(row);
  for (int dy = 0; dy < h; ++dy, row += frameStride)
    for (int dx = 0; dx < w; ++dx)
      if (pixelAt(row + dx * bytesPerPixel) != first) return false;
  *colour = first;
  return true;
}

void vncEncodeTight::bestSolidArea(int x, int y, int w, int h, rdr::U32 colour, int* wBest, int* hBest) {
  const int tile = tightMaxSplitTileSize;
  *wBest = *hBest = 0;
  int wPrev = w;
  for (int dy = y; dy < y + h; dy += tile) {
    const int dh = std::min(tile, y + h - dy);
    int dw = std::min(tile, wPrev);
    if (!solidTile(x, dy, dw, dh, &colour, true)) break;
    int dx = x + dw;
    while (dx < x + wPrev) {
      dw = std::min(tile, x + wPrev - dx);
      if (!solidTile(dx, dy, dw, dh, &colour, true)) break;
      dx += dw;
    }
    wPrev = dx - x;
    if (wPrev * (dy + dh - y) > *wBest * *hBest) {
      *wBest = wPrev;
      *hBest = dy + dh - y;
    }
  }
}

void vncEncodeTight::extendSolidArea(int x, int y, int w, int h, rdr::U32 colour, int* cx, int* cy, int* cw,
                                     int* ch) {
  while (*cy > y && solidTile(*cx, *cy - 1, *cw, 1, &colour, true)) {
    --*cy;
    ++*ch;
  }
  while (*cy + *ch < y + h && solidTile(*cx, *cy + *ch, *cw, 1, &colour, true)) ++*ch;
  while (*cx > x && solidTile(*cx - 1, *cy, 1, *ch, &colour, true)) {
    --*cx;
    ++*cw;
  }
  while (*cx + *cw < x + w && solidTile(*cx + *cw, *cy, 1, *ch, &colour, true)) ++*cw;
}

void vncEncodeTight::encodeArea(int x, int y, int w, int h) {
  if (w * h < tightMinSplitRectSize) {
    simpleSplit(x, y, w, h);
    return;
  }
  const int tile = tightMaxSplitTileSize;
  const int maxRows = MaxRowsOf(w);
  for (int dy = y; dy < y + h; dy += tile) {
    if (dy - y >= maxRows) {
      simpleSplit(x, y, w, maxRows);
      y += maxRows;
      h -= maxRows;
    }
    const int dh = std::min(tile, y + h - dy);
    for (int dx = x; dx < x + w; dx += tile) {
      const int dw = std::min(tile, x + w - dx);
      rdr::U32 colour = 0;
      if (!solidTile(dx, dy, dw, dh, &colour, false)) continue;
      int wBest = 0, hBest = 0;
      bestSolidArea(dx, dy, w - (dx - x), h - (dy - y), colour, &wBest, &hBest);
      if (wBest * hBest != w * h && wBest * hBest < tightMinSolidSubrectSize) continue;
      int cx = dx, cy = dy;
      extendSolidArea(x, y, w, h, colour, &cx, &cy, &wBest, &hBest);
      if (cy != y) encodeArea(x, y, w, cy - y);
      if (cx != x) encodeArea(x, cy, cx - x, hBest);
      sendSolid(cx, cy, wBest, hBest, colour);
      if (cx + wBest != x + w) encodeArea(cx + wBest, cy, x + w - (cx + wBest), hBest);
      if (cy + hBest != y + h) encodeArea(x, cy + hBest, w, y + h - (cy + hBest));
      return;
    }
  }
  simpleSplit(x, y, w, h);
}

void vncEncodeTight::simpleSplit(int x, int y, int w, int h) {
  if (w <= tightMaxRectWidth && w * h <= tightMaxRectSize) {
    sendSubrect(x, y, w, h);
    return;
  }
  const int subW = std::min(tightMaxRectWidth, w);
  const int subH = tightMaxRectSize / subW;
  for (int dy = 0; dy < h; dy += subH)
    for (int dx = 0; dx < w; dx += tightMaxRectWidth)
      sendSubrect(x + dx, y + dy, std::min(tightMaxRectWidth, w - dx), std::min(subH, h - dy));
}

void vncEncodeTight::writeTPixel(rdr::U32 native) {
  if (mode24) {
    const rdr::U32 v = tightValueOf(pf, native);
    body.writeUInt8(rdr::U8(v >> pf.redShift));
    body.writeUInt8(rdr::U8(v >> pf.greenShift));
    body.writeUInt8(rdr::U8(v >> pf.blueShift));
  } else {
    body.writeBytes(&native, size_t(bytesPerPixel));
  }
}

void vncEncodeTight::sendSolid(int x, int y, int w, int h, rdr::U32 colour) {
  body.clear();
  body.writeUInt8(tightFill << 4);
  writeTPixel(colour);
  writer->startRect(Rect(x, y, x + w, y + h), encodingTight);
  writer->getOutStream()->writeBytes(body.data(), body.length());
  writer->EndRect();
}

void vncEncodeTight::sendSubrect(int x, int y, int w, int h) {
  const int n = w * h;
  const rdr::U8* row = frame + size_t(y) * size_t(frameStride) + size_t(x) * size_t(bytesPerPixel);
  const size_t rowBytes = size_t(w) * size_t(bytesPerPixel);
  for (int dy = 0; dy < h; ++dy, row += frameStride) std::memcpy(pixels.data() + size_t(dy) * rowBytes, row, rowBytes);

  int maxColours = n / tightIdxMaxColorsDivisor;
  if (maxColours < 2 && n >= tightMonoMinRectSize) maxColours = 2;
  bool isSmooth = false;
  switch (bytesPerPixel) {
    case 1: countColours(pixels.data(), n, maxColours); break;
    case 2:
      countColours(reinterpret_cast<const rdr::U16*>(pixels.data()), n, maxColours);
      if (numColours == 0 && jpegAllowed) isSmooth = smooth(reinterpret_cast<const rdr::U16*>(pixels.data()), w, h);
      break;
    default:
      countColours(reinterpret_cast<const rdr::U32*>(pixels.data()), n, maxColours);
      if (numColours == 0 && jpegAllowed) isSmooth = smooth(reinterpret_cast<const rdr::U32*>(pixels.data()), w, h);
      break;
  }

  body.clear();
  switch (numColours) {
    case 0:
      if (!isSmooth || !sendJpeg(w, h)) sendFullColour(w, h);
      break;
    case 1:
      body.writeUInt8(tightFill << 4);
      writeTPixel(monoBackground);
      break;
    case 2: sendMono(w, h); break;
    default: sendIndexed(w, h); break;
  }
  writer->startRect(Rect(x, y, x + w, y + h), encodingTight);
  writer->getOutStream()->writeBytes(body.data(), body.length());
  writer->EndRect();
}

template <class T>
void vncEncodeTight::countColours(const T* buf, int n, int maxColours) {
  const T c0 = buf[0];
  int i = 1;
  while (i < n && buf[i] == c0) ++i;
  if (i >= n) {
    numColours = 1;
    monoBackground = c0;
    return;
  }
  if (maxColours < 2) {
    numColours = 0;
    return;
  }
  const T c1 = buf[i];
  int count0 = i, count1 = 0;
  for (++i; i < n; ++i) {
    if (buf[i] == c0)
      ++count0;
    else if (buf[i] == c1)
      ++count1;
    else
      break;
  }
  if (i >= n) {
    monoBackground = count0 > count1 ? c0 : c1;
    monoForeground = count0 > count1 ? c1 : c0;
    numColours = 2;
    return;
  }
  numColours = 0;
  if (sizeof(T) == 1) return;
  std::fill_n(heads, 256, -1);
  paletteInsert(c0, count0, maxColours);
  paletteInsert(c1, count1, maxColours);
  T ci = buf[i];
  int ni = 1;
  for (++i; i < n; ++i) {
    if (buf[i] == ci) {
      ++ni;
      continue;
    }
    if (!paletteInsert(ci, ni, maxColours)) {
      numColours = 0;
      return;
    }
    ci = buf[i];
    ni = 1;
  }
  if (!paletteInsert(ci, ni, maxColours)) numColours = 0;
}

int vncEncodeTight::paletteHash(rdr::U32 value) const {
  if (bytesPerPixel == 2) return int(((value >> 8) + value) & 255);
  return int(((value >> 16) + (value >> 8)) & 255);
}

// numColours counts the entries while the palette is built.
bool vncEncodeTight::paletteInsert(rdr::U32 value, int count, int maxColours) {
  const int h = paletteHash(value);
  for (int k = heads[h]; k >= 0; k = nodes[k].next) {
    if (nodes[k].value != value) continue;
    nodes[k].count += count;
    int p = nodes[k].pos;
    while (p > 0 && nodes[order[p - 1]].count < nodes[k].count) {
      order[p] = order[p - 1];
      nodes[order[p]].pos = p;
      --p;
    }
    order[p] = k;
    nodes[k].pos = p;
    return true;
  }
  if (numColours >= 256 || numColours >= maxColours) return false;
  const int k = numColours;
  nodes[k] = {value, count, heads[h], 0};
  heads[h] = k;
  int p = numColours;
  while (p > 0 && nodes[order[p - 1]].count < count) {
    order[p] = order[p - 1];
    nodes[order[p]].pos = p;
    --p;
  }
  order[p] = k;
  nodes[k].pos = p;
  ++numColours;
  return true;
}

int vncEncodeTight::paletteIndex(rdr::U32 value) const {
  for (int k = heads[paletteHash(value)]; k >= 0; k = nodes[k].next)
    if (nodes[k].value == value) return nodes[k].pos;
  return 0;
}

template <class T>
bool vncEncodeTight::smooth(const T* buf, int w, int h) {
  if (w < 8 || h < 8 || w * h < tightMinSplitRectSize) return false;
  long bins[256] = {};
  long pairs = 0;
  const int byteOffset = pf.bigEndian ? 1 : 0;
  int x = 0, y = 0;
  while (y < h && x < w) {
    for (int d = 0; d < h - y && d < w - x - 7; ++d) {
      const T* run = buf + size_t(y + d) * size_t(w) + size_t(x + d);
      for (int dx = 1; dx < 8; ++dx) {
        if (mode24) {
          const rdr::U8* a = reinterpret_cast<const rdr::U8*>(run + dx - 1) + byteOffset;
          const rdr::U8* b = reinterpret_cast<const rdr::U8*>(run + dx) + byteOffset;
          for (int c = 0; c < 3; ++c) ++bins[std::abs(int(b[c]) - int(a[c]))];
        } else {
          const rdr::U32 a = tightValueOf(pf, run[dx - 1]), b = tightValueOf(pf, run[dx]);
          int sum = 0;
          sum += std::abs(int((b >> pf.redShift) & rdr::U32(pf.redMax)) - int((a >> pf.redShift) & rdr::U32(pf.redMax)));
          sum += std::abs(int((b >> pf.greenShift) & rdr::U32(pf.greenMax)) -
                          int((a >> pf.greenShift) & rdr::U32(pf.greenMax)));
          sum += std::abs(int((b >> pf.blueShift) & rdr::U32(pf.blueMax)) -
                          int((a >> pf.blueShift) & rdr::U32(pf.blueMax)));
          ++bins[std::min(sum, 255)];
        }
        ++pairs;
      }
    }
    if (w > h)
      x += h;
    else
      y += w;
  }
  if (pairs == 0) return false;
  long error = -1;
  if (mode24 ? bins[0] * 33 / pairs >= 95 : (bins[0] + bins[1]) * 100 / pairs >= 90) error = 0;
  for (int i = 1; error < 0 && i < 8; ++i)
    if (bins[i] == 0 || bins[i] > bins[i - 1] * 2) error = 0;
  if (error < 0) {
    long long sum = 0;
    for (int i = 1; i < 256; ++i) sum += (long long)bins[i] * i * i;
    const long divisor = mode24 ? 3 * pairs - bins[0] : pairs - bins[0];
    error = divisor > 0 ? long(sum / divisor) : 0;
  }
  return error < (mode24 ? tightJpegThreshold24 : tightJpegThreshold);
}

void vncEncodeTight::sendFullColour(int w, int h) {
  body.clear();
  body.writeUInt8(0x00);
  const int n = w * h;
  if (mode24) {
    data.resize(size_t(n) * 3);
    for (int i = 0; i < n; ++i) {
      const rdr::U32 v = tightValueOf(pf, pixelAt(pixels.data() + size_t(i) * 4));
      data[size_t(i) * 3] = rdr::U8(v >> pf.redShift);
      data[size_t(i) * 3 + 1] = rdr::U8(v >> pf.greenShift);
      data[size_t(i) * 3 + 2] = rdr::U8(v >> pf.blueShift);
    }
    compressData(0, data.data(), data.size());
  } else {
    compressData(0, pixels.data(), size_t(n) * size_t(bytesPerPixel));
  }
}

void vncEncodeTight::sendMono(int w, int h) {
  body.writeUInt8(0x50);
  body.writeUInt8(tightFilterPalette);
  body.writeUInt8(1);
  writeTPixel(monoBackground);
  writeTPixel(monoForeground);
  const size_t rowBytes = size_t(w + 7) / 8;
  data.assign(rowBytes * size_t(h), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (pixelAt(pixels.data() + (size_t(y) * size_t(w) + size_t(x)) * size_t(bytesPerPixel)) != monoBackground)
        data[size_t(y) * rowBytes + size_t(x) / 8] |= rdr::U8(0x80 >> (x % 8));
  compressData(1, data.data(), data.size());
}

void vncEncodeTight::sendIndexed(int w, int h) {
  body.writeUInt8(0x60);
  body.writeUInt8(tightFilterPalette);
  body.writeUInt8(rdr::U8(numColours - 1));
  for (int p = 0; p < numColours; ++p) writeTPixel(nodes[order[p]].value);
  const size_t n = size_t(w) * size_t(h);
  data.resize(n);
  for (size_t i = 0; i < n; ++i) data[i] = rdr::U8(paletteIndex(pixelAt(pixels.data() + i * size_t(bytesPerPixel))));
  compressData(2, data.data(), data.size());
}

bool vncEncodeTight::sendJpeg(int w, int h) {
  if (bytesPerPixel == 1) return false;
  const size_t n = size_t(w) * size_t(h);
  data.resize(n * 3);
  for (size_t i = 0; i < n; ++i) {
    const rdr::U32 v = tightValueOf(pf, pixelAt(pixels.data() + i * size_t(bytesPerPixel)));
    rdr::U8* rgb = data.data() + i * 3;
    if (mode24) {
      rgb[0] = rdr::U8(v >> pf.redShift);
      rgb[1] = rdr::U8(v >> pf.greenShift);
      rgb[2] = rdr::U8(v >> pf.blueShift);
    } else {
      auto scale = [&](int shift, int max) { return rdr::U8(max ? ((v >> shift) & rdr::U32(max)) * 255 / rdr::U32(max) : 0); };
      rgb[0] = scale(pf.redShift, pf.redMax);
      rgb[1] = scale(pf.greenShift, pf.greenMax);
      rgb[2] = scale(pf.blueShift, pf.blueMax);
    }
  }
  const size_t room = n * size_t(bytesPerPixel);
  if (zout.size() < room) zout.resize(room);
  size_t length = 0;
  if (!jpeg.compress(data.data(), w, h, tightJpegQuality, zout.data(), room, &length)) return false;
  body.clear();
  body.writeUInt8(tightJpeg << 4);
  writeCompactLength(length);
  body.writeBytes(zout.data(), length);
  return true;
}

void vncEncodeTight::writeCompactLength(size_t length) {
  if (length > tightMaxCompactLength) throw rdr::Exception("Tight: data too long for its length field");
  rdr::U8 b = rdr::U8(length & 0x7F);
  if (length <= 0x7F) {
    body.writeUInt8(b);
    return;
  }
  body.writeUInt8(b | 0x80);
  b = rdr::U8((length >> 7) & 0x7F);
  if (length <= 0x3FFF) {
    body.writeUInt8(b);
    return;
  }
  body.writeUInt8(b | 0x80);
  body.writeUInt8(rdr::U8(length >> 14));
}

void vncEncodeTight::compressData(int stream, const rdr::U8* bytes, size_t length) {
  if (length < size_t(tightMinToCompress)) {
    body.writeBytes(bytes, length);
    return;
  }
  z_stream*& z = zs[stream];
  if (!z) {
    z = new z_stream{};
    if (deflateInit2(z, tightZlibLevel, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
      delete z;
      z = nullptr;
      throw rdr::Exception("Tight: zlib set-up failed");
    }
    zsLevel[stream] = tightZlibLevel;
  } else if (zsLevel[stream] != tightZlibLevel) {
    if (deflateParams(z, tightZlibLevel, Z_DEFAULT_STRATEGY) != Z_OK) throw rdr::Exception("Tight: zlib level change failed");
    zsLevel[stream] = tightZlibLevel;
  }
  z->next_in = const_cast<rdr::U8*>(bytes);
  z->avail_in = uInt(length);
  if (zout.size() < length + length / 100 + 16) zout.resize(length + length / 100 + 16);
  size_t out = 0;
  for (;;) {
    z->next_out = zout.data() + out;
    z->avail_out = uInt(zout.size() - out);
    const int rc = deflate(z, Z_FULL_FLUSH);
    out = zout.size() - z->avail_out;
    if (rc != Z_OK && rc != Z_BUF_ERROR) throw rdr::Exception("Tight: deflate failed");
    if (z->avail_out > 0 && z->avail_in == 0) break;
    zout.resize(zout.size() * 2);
  }
  writeCompactLength(out);
  body.writeBytes(zout.data(), out);
}

}  // namespace rfb
