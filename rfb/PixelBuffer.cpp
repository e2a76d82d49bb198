#include "rfb/PixelBuffer.h"

#include <cstdlib>
#include <cstring>

namespace rfb {

namespace {

// Stores one pixel value of bpp bytes at p.
inline void StorePixel(uint8_t* p, int bpp, uint32_t pix) {
  switch (bpp) {
    case 4: std::memcpy(p, &pix, 4); break;
    case 2: {
      const uint16_t v = uint16_t(pix);
      std::memcpy(p, &v, 2);
      break;
    }
    case 1: *p = uint8_t(pix); break;
    default: break;
  }
}

}  // namespace

PixelBuffer::PixelBuffer(const PixelFormat& pf, int width, int height, ColourMap* cm)
    : format(pf), width_(width), height_(height), colourmap(cm) {}

void PixelBuffer::getImage(void* dest, const Rect& r, int destStride) {
  // No destination holds a rectangle whose sides do not fit in an int.
  if (!r.fitsIntSides()) return;
  const Rect inside = r.intersect(getRect());
  if (inside.is_empty()) return;
  int srcStride = 0;
  const uint8_t* src = getPixelsR(inside, &srcStride);
  if (!src) return;
  const int bpp = bytesPerPixel();
  if (destStride == 0) destStride = r.width();
  uint8_t* out = static_cast<uint8_t*>(dest) +
                 (size_t(inside.tl.y - r.tl.y) * size_t(destStride) + size_t(inside.tl.x - r.tl.x)) * size_t(bpp);
  const size_t rowBytes = size_t(inside.width()) * size_t(bpp);
  for (int y = 0; y < inside.height(); ++y) {
    std::memcpy(out, src, rowBytes);
    out += size_t(destStride) * size_t(bpp);
    src += size_t(srcStride) * size_t(bpp);
  }
}

FullFramePixelBuffer::FullFramePixelBuffer() : PixelBuffer(PixelFormat(), 0, 0, nullptr) {}

FullFramePixelBuffer::FullFramePixelBuffer(const PixelFormat& pf, int width, int height, uint8_t* data_,
                                           ColourMap* cm)
    : PixelBuffer(pf, width, height, cm), data(data_) {}

FullFramePixelBuffer::~FullFramePixelBuffer() {
  if (ownsData) delete[] data;
}

uint8_t* FullFramePixelBuffer::getPixelsRW(const Rect& r, int* stride) {
  *stride = getStride();
  if (!data) return nullptr;
  return data + (size_t(*stride) * size_t(r.tl.y) + size_t(r.tl.x)) * size_t(bytesPerPixel());
}

Rect FullFramePixelBuffer::clipToBuffer(const Rect& r) const {
  if (!data) return Rect();
  const int bpp = format.bpp / 8;
  if (bpp != 1 && bpp != 2 && bpp != 4) return Rect();
  // Sides beyond int come from no real source of pixels; refusing them keeps every
  // offset into the source below within int.
  if (!r.fitsIntSides()) return Rect();
  return r.intersect(Rect(0, 0, width_, height_));
}

void FullFramePixelBuffer::fillRect(const Rect& r, uint32_t pix) {
  const Rect inside = clipToBuffer(r);
  if (inside.is_empty()) return;
  int stride = 0;
  uint8_t* row = getPixelsRW(inside, &stride);
  const int bpp = bytesPerPixel();
  for (int y = 0; y < inside.height(); ++y) {
    uint8_t* p = row;
    for (int x = 0; x < inside.width(); ++x, p += bpp) StorePixel(p, bpp, pix);
    row += size_t(stride) * size_t(bpp);
  }
}

void FullFramePixelBuffer::imageRect(const Rect& r, const void* pixels, int srcStride) {
  if (!pixels) return;
  const Rect inside = clipToBuffer(r);
  if (inside.is_empty()) return;
  const int bpp = bytesPerPixel();
  if (srcStride == 0) srcStride = r.width();
  const uint8_t* src = static_cast<const uint8_t*>(pixels) +
                       (size_t(inside.tl.y - r.tl.y) * size_t(srcStride) + size_t(inside.tl.x - r.tl.x)) * size_t(bpp);
  int stride = 0;
  uint8_t* dest = getPixelsRW(inside, &stride);
  const size_t rowBytes = size_t(inside.width()) * size_t(bpp);
  for (int y = 0; y < inside.height(); ++y) {
    std::memcpy(dest, src, rowBytes);
    dest += size_t(stride) * size_t(bpp);
    src += size_t(srcStride) * size_t(bpp);
  }
}

void FullFramePixelBuffer::copyRect(const Rect& dest, const Point& delta) {
  // A delta of a whole side or more takes the source wholly outside the buffer.
  if (std::abs(int64_t(delta.x)) >= width_ || std::abs(int64_t(delta.y)) >= height_) return;
  // Both the destination and its source must lie inside the buffer.
  const Rect bounds = clipToBuffer(getRect());
  const Rect inside = clipToBuffer(dest).intersect(bounds.translate(delta));
  if (inside.is_empty()) return;
  const int bpp = bytesPerPixel();
  int stride = 0;
  uint8_t* to = getPixelsRW(inside, &stride);
  const uint8_t* from = getPixelsRW(inside.translate(delta.negate()), &stride);
  const size_t rowBytes = size_t(inside.width()) * size_t(bpp);
  const ptrdiff_t rowStep = ptrdiff_t(stride) * bpp;
  if (delta.y <= 0) {
    for (int y = 0; y < inside.height(); ++y) std::memmove(to + y * rowStep, from + y * rowStep, rowBytes);
  } else {
    for (int y = inside.height() - 1; y >= 0; --y) std::memmove(to + y * rowStep, from + y * rowStep, rowBytes);
  }
}

void FullFramePixelBuffer::maskWrite(const Rect& r, const void* pixels, uint32_t pixel, const void* mask) {
  const Rect inside = clipToBuffer(r);
  if (inside.is_empty()) return;
  const int bpp = bytesPerPixel();
  const size_t maskStride = (size_t(r.width()) + 7) / 8;
  const uint8_t* maskBytes = static_cast<const uint8_t*>(mask);
  const uint8_t* src = static_cast<const uint8_t*>(pixels);
  int stride = 0;
  uint8_t* row = getPixelsRW(inside, &stride);
  for (int y = inside.tl.y; y < inside.br.y; ++y) {
    const size_t my = size_t(y - r.tl.y);
    uint8_t* p = row;
    for (int x = inside.tl.x; x < inside.br.x; ++x, p += bpp) {
      const size_t mx = size_t(x - r.tl.x);
      if (!(maskBytes[my * maskStride + mx / 8] & (0x80 >> (mx % 8)))) continue;
      if (src) {
        std::memcpy(p, src + (my * size_t(r.width()) + mx) * size_t(bpp), size_t(bpp));
      } else {
        StorePixel(p, bpp, pixel);
      }
    }
    row += size_t(stride) * size_t(bpp);
  }
}

void FullFramePixelBuffer::maskRect(const Rect& r, const void* pixels, const void* mask) {
  if (!pixels || !mask) return;
  maskWrite(r, pixels, 0, mask);
}

void FullFramePixelBuffer::maskRectPixel(const Rect& r, uint32_t pixel, const void* mask) {
  if (!mask) return;
  maskWrite(r, nullptr, pixel, mask);
}

ManagedPixelBuffer::ManagedPixelBuffer() = default;

ManagedPixelBuffer::ManagedPixelBuffer(const PixelFormat& pf, int width, int height) {
  format = pf;
  width_ = width < 0 ? 0 : width;
  height_ = height < 0 ? 0 : height;
  checkDataSize();
}

ManagedPixelBuffer::~ManagedPixelBuffer() {
  if (ownsColourMap) delete colourmap;
}

void ManagedPixelBuffer::setPF(const PixelFormat& pf) {
  format = pf;
  checkDataSize();
}

void ManagedPixelBuffer::setSize(int width, int height) {
  width_ = width < 0 ? 0 : width;
  height_ = height < 0 ? 0 : height;
  checkDataSize();
}

void ManagedPixelBuffer::setColourMap(ColourMap* cm, bool own) {
  if (ownsColourMap) delete colourmap;
  colourmap = cm;
  ownsColourMap = own;
}

void ManagedPixelBuffer::checkDataSize() {
  const int bpp = format.bpp / 8;
  const size_t needed = size_t(width_) * size_t(height_) * size_t(bpp > 0 ? bpp : 0);
  if (datasize >= needed) return;
  if (ownsData) delete[] data;
  data = nullptr;
  ownsData = false;
  datasize = 0;
  if (needed == 0) return;
  data = new uint8_t[needed];
  datasize = needed;
  ownsData = true;
}

}  // namespace rfb
