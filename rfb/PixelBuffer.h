#pragma once
// Pixel buffers: a frame in one block of rows (FullFramePixelBuffer), one that allocates
// its own block (ManagedPixelBuffer). Every writing operation clips its rectangles to
// the buffer, so a rectangle from a faulty peer never writes outside the block. A
// buffer belongs to the thread that drives its connection.
#include <cstddef>
#include <cstdint>

#include "rfb/ColourMap.h"
#include "rfb/ImageGetter.h"
#include "rfb/PixelFormat.h"
#include "rfb/Rect.h"

namespace rfb {

class Region;

class PixelBuffer : public ImageGetter {
 public:
  PixelBuffer(const PixelFormat& pf, int width, int height, ColourMap* cm);
  PixelBuffer(const PixelBuffer&) = delete;
  PixelBuffer& operator=(const PixelBuffer&) = delete;

  // Copies the part of r inside the buffer to where it lies in dest.
  void getImage(void* dest, const Rect& r, int destStride = 0) override;
  ~PixelBuffer() override = default;

  virtual void setPF(const PixelFormat& pf) { format = pf; }
  virtual const PixelFormat& getPF() const { return format; }
  virtual ColourMap* getColourMap() const { return colourmap; }
  // The pixel at r.tl, and the stride in pixels; null without pixels.
  virtual const uint8_t* getPixelsR(const Rect& r, int* stride) = 0;
  // Called before an update is encoded; a capture buffer refreshes its pixels here.
  virtual void grabRegion(const Region&) {}

  int bytesPerPixel() const { return format.bpp / 8; }
  Rect getRect() const { return Rect(0, 0, width_, height_); }

 protected:
  PixelFormat format;
  int width_, height_;
  ColourMap* colourmap;
};

class FullFramePixelBuffer : public PixelBuffer {
 public:
  // Empty: default format, 0 x 0, no pixels, no colour map.
  FullFramePixelBuffer();
  // data_ stays the caller's.
  FullFramePixelBuffer(const PixelFormat& pf, int width, int height, uint8_t* data_, ColourMap* cm);
  ~FullFramePixelBuffer() override;

  const uint8_t* getPixelsR(const Rect& r, int* stride) override { return getPixelsRW(r, stride); }
  virtual int getStride() const { return width_; }
  virtual int width() const { return width_; }
  virtual int height() const { return height_; }
  virtual uint8_t* getPixelsRW(const Rect& r, int* stride);
  virtual void fillRect(const Rect& r, uint32_t pix);
  // Copies r's width x height pixels from pixels (srcStride pixels per row; r's width
  // when 0) into r.
  virtual void imageRect(const Rect& r, const void* pixels, int srcStride = 0);
  // Moves the pixels of dest - delta to dest.
  virtual void copyRect(const Rect& dest, const Point& delta);
  // Where the mask bit (MSB first, (r.width + 7) / 8 bytes a row) is set, the pixel of
  // pixels (r.width a row) is written.
  virtual void maskRect(const Rect& r, const void* pixels, const void* mask);
  virtual void maskRectPixel(const Rect& r, uint32_t pixel, const void* mask);

 protected:
  // r cut to the buffer, and to an empty rectangle without pixels.
  Rect clipToBuffer(const Rect& r) const;
  void maskWrite(const Rect& r, const void* pixels, uint32_t pixel, const void* mask);

  uint8_t* data = nullptr;
  bool ownsData = false;
};

class ManagedPixelBuffer : public FullFramePixelBuffer {
 public:
  ManagedPixelBuffer();
  ManagedPixelBuffer(const PixelFormat& pf, int width, int height);
  ~ManagedPixelBuffer() override;

  void setPF(const PixelFormat& pf) override;
  // Keeps the block when it is large enough; pixels are not preserved otherwise.
  virtual void setSize(int width, int height);
  // Releases an owned map first.
  virtual void setColourMap(ColourMap* cm, bool own);

  size_t dataLen() const { return datasize; }

 protected:
  void checkDataSize();

  size_t datasize = 0;
  bool ownsColourMap = false;
};

}  // namespace rfb
