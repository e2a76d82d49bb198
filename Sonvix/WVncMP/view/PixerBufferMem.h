#pragma once
// The memory window's frame buffer: pixels kept in the window's own format (output),
// drawn from the server's format (input) by copy when both agree and by translation
// otherwise; an I420 picture (its pixels led by the bytes "I420") goes straight in
// through the picture converter. Worker thread only.
#include <cstdint>
#include <vector>

#include "rfb/ColourMap.h"
#include "rfb/PixelBuffer.h"
#include "rfb/PixelFormat.h"

namespace vncview::mem {

class PixerBufferMem : public rfb::FullFramePixelBuffer, public rfb::ColourMap {
 public:
  PixerBufferMem();
  ~PixerBufferMem() override;
  PixerBufferMem(const PixerBufferMem&) = delete;
  PixerBufferMem& operator=(const PixerBufferMem&) = delete;

  void setPF(const rfb::PixelFormat& input, const rfb::PixelFormat& output);
  void setInputPF(const rfb::PixelFormat& input) { m_in = input; }
  const rfb::PixelFormat& getInputPF() const { return m_in; }
  // Unchanged: nothing. Both non-zero: new zeroed pixels with the old top-left part kept.
  // A zero side: the size stays and the pixels are cleared.
  void setSize(int w, int h);
  bool hasPixels() const { return !m_pixels.empty(); }
  const uint8_t* pixels() const { return m_pixels.data(); }
  size_t byteSize() const { return m_pixels.size(); }

  // r, g, b: 0..65535.
  void setColour(int index, int r, int g, int b);
  void lookup(int index, int* r, int* g, int* b) override;

  // pix in the input format.
  void fillRect(const rfb::Rect& r, uint32_t pix) override;
  // pixels in the input format, srcStride pixels a row (0: the rectangle's width).
  void imageRect(const rfb::Rect& r, const void* pixels, int srcStride = 0) override;
  void copyRect(const rfb::Rect& dest, const rfb::Point& delta) override;

 private:
  void imageRectI420(const rfb::Rect& r, const uint8_t* i420, int srcStride);
  uint32_t translate(uint32_t pix);

  std::vector<uint8_t> m_pixels;
  rfb::PixelFormat m_in;
  int32_t m_palette[256][3] = {};
  void* m_converter = nullptr;
  int m_convW = 0, m_convH = 0;
};

// The memory window's native format: RGB 5-6-5, little-endian.
rfb::PixelFormat NativeMemPF();

}  // namespace vncview::mem
