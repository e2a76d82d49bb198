#include "Sonvix/WVncMP/view/PixerBufferMem.h"

#include <libyuv/convert_from_argb.h>

#include <algorithm>
#include <cstring>

#include "Sonvix/WVideo/ImageConvert.h"
#include "Sonvix/WVideo/VideoDefs.h"
#include "rfb/LogWriter.h"

namespace vncview::mem {

namespace {
rfb::LogWriter bufLog("PixerBufferMem");

constexpr uint32_t kFourccI420 = 0x30323449;  // "I420"
constexpr uint32_t kFourccRgb6 = 0x36424752, kFourccRgb5 = 0x35424752, kFourccRgba = 0x41424752;

uint32_t ReadPixel(const uint8_t* p, const rfb::PixelFormat& pf) {
  switch (pf.bpp) {
    case 8: return p[0];
    case 16: return pf.bigEndian ? uint32_t(p[0] << 8 | p[1]) : uint32_t(p[1] << 8 | p[0]);
    case 32:
      return pf.bigEndian ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                          : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    default: return 0;
  }
}

void WritePixel(uint8_t* p, uint32_t v, const rfb::PixelFormat& pf) {
  switch (pf.bpp) {
    case 8: p[0] = uint8_t(v); break;
    case 16:
      if (pf.bigEndian) {
        p[0] = uint8_t(v >> 8);
        p[1] = uint8_t(v);
      } else {
        std::memcpy(p, &v, 2);
      }
      break;
    case 32:
      if (pf.bigEndian) {
        p[0] = uint8_t(v >> 24);
        p[1] = uint8_t(v >> 16);
        p[2] = uint8_t(v >> 8);
        p[3] = uint8_t(v);
      } else {
        std::memcpy(p, &v, 4);
      }
      break;
    default: break;
  }
}

// A colour component c of 0..max as 0..outMax, rounded.
uint32_t Scale(uint32_t c, uint32_t max, uint32_t outMax) {
  if (max == 0) return 0;
  return (c * outMax + max / 2) / max;
}

bool SupportedBpp(int bpp) { return bpp == 8 || bpp == 16 || bpp == 32; }

// A colour field of a pixel; the shift comes from the sharer's format and may be anything.
uint32_t Field(uint32_t pix, int shift, int max) {
  if (shift < 0 || shift > 31) return 0;
  return (pix >> shift) & uint32_t(max);
}
}  // namespace

rfb::PixelFormat NativeMemPF() { return rfb::PixelFormat(16, 16, false, true, 31, 63, 31, 11, 5, 0); }

PixerBufferMem::PixerBufferMem() {
  format = NativeMemPF();
  m_in = NativeMemPF();
  width_ = height_ = 0;
  colourmap = this;
}

PixerBufferMem::~PixerBufferMem() {
  TImage_Convert_Destroy(&m_converter);
  data = nullptr;
}

void PixerBufferMem::setPF(const rfb::PixelFormat& input, const rfb::PixelFormat& output) {
  char text[256];
  input.Print(text, sizeof text);
  bufLog.info("setPF: input %s", text);
  m_in = input;
  if (!output.equal(format) && SupportedBpp(output.bpp)) {
    format = output;
    // The pixels were in the old format: start over at the same size.
    const int w = width_, h = height_;
    m_pixels.clear();
    width_ = height_ = 0;
    data = nullptr;
    setSize(w, h);
  }
}

void PixerBufferMem::setSize(int w, int h) {
  if (w == width_ && h == height_ && (w == 0 || !m_pixels.empty())) {
    bufLog.debug("size unchanged by setSize()");
    return;
  }
  const size_t bpp = size_t(format.bpp / 8);
  if (w <= 0 || h <= 0) {
    std::fill(m_pixels.begin(), m_pixels.end(), uint8_t(0));
    return;
  }
  std::vector<uint8_t> fresh(size_t(w) * size_t(h) * bpp, 0);
  const int cw = std::min(w, width_), ch = std::min(h, height_);
  for (int y = 0; y < ch && !m_pixels.empty(); ++y)
    std::memcpy(&fresh[size_t(y) * size_t(w) * bpp], &m_pixels[size_t(y) * size_t(width_) * bpp], size_t(cw) * bpp);
  m_pixels.swap(fresh);
  width_ = w;
  height_ = h;
  data = m_pixels.data();
}

void PixerBufferMem::setColour(int index, int r, int g, int b) {
  if (index < 0 || index > 255) return;
  m_palette[index][0] = r;
  m_palette[index][1] = g;
  m_palette[index][2] = b;
}

void PixerBufferMem::lookup(int index, int* r, int* g, int* b) {
  if (index < 0 || index > 255) {
    *r = *g = *b = 0;
    return;
  }
  *r = m_palette[index][0];
  *g = m_palette[index][1];
  *b = m_palette[index][2];
}

uint32_t PixerBufferMem::translate(uint32_t pix) {
  uint32_t r8 = 0, g8 = 0, b8 = 0;
  if (m_in.trueColour) {
    r8 = Scale(Field(pix, m_in.redShift, m_in.redMax), uint32_t(m_in.redMax), 255);
    g8 = Scale(Field(pix, m_in.greenShift, m_in.greenMax), uint32_t(m_in.greenMax), 255);
    b8 = Scale(Field(pix, m_in.blueShift, m_in.blueMax), uint32_t(m_in.blueMax), 255);
  } else {
    int r, g, b;
    lookup(int(pix & 255), &r, &g, &b);
    r8 = uint32_t(r) >> 8;
    g8 = uint32_t(g) >> 8;
    b8 = uint32_t(b) >> 8;
  }
  return Scale(r8, 255, uint32_t(format.redMax)) << format.redShift |
         Scale(g8, 255, uint32_t(format.greenMax)) << format.greenShift |
         Scale(b8, 255, uint32_t(format.blueMax)) << format.blueShift;
}

void PixerBufferMem::fillRect(const rfb::Rect& r, uint32_t pix) {
  if (m_in.equal(format)) return FullFramePixelBuffer::fillRect(r, pix);
  if (!SupportedBpp(m_in.bpp)) return;
  FullFramePixelBuffer::fillRect(r, translate(pix));
}

void PixerBufferMem::copyRect(const rfb::Rect& dest, const rfb::Point& delta) {
  // The source must lie in the buffer as the destination does.
  const rfb::Rect src = dest.translate(rfb::Point(-delta.x, -delta.y));
  if (!src.enclosed_by(getRect()) || !dest.enclosed_by(getRect())) return;
  FullFramePixelBuffer::copyRect(dest, delta);
}

void PixerBufferMem::imageRect(const rfb::Rect& r, const void* pixels, int srcStride) {
  if (!pixels || r.is_empty() || !r.enclosed_by(getRect()) || m_pixels.empty()) return;
  const auto* in = static_cast<const uint8_t*>(pixels);
  // A rectangle of fewer than four bytes cannot carry the I420 mark: its bytes are pixels.
  const size_t rawBytes = size_t(r.width()) * size_t(r.height()) * size_t(m_in.bpp / 8);
  if (rawBytes >= 4 && std::memcmp(in, "I420", 4) == 0) return imageRectI420(r, in + 4, srcStride);
  if (m_in.equal(format)) return FullFramePixelBuffer::imageRect(r, pixels, srcStride);
  if (!SupportedBpp(m_in.bpp)) return;
  const int inBpp = m_in.bpp / 8, outBpp = format.bpp / 8;
  const int stride = srcStride > 0 ? srcStride : r.width();
  const bool fast = m_in.bpp == 32 && !m_in.bigEndian && m_in.trueColour && m_in.redMax == 255 &&
                    m_in.greenMax == 255 && m_in.blueMax == 255 && format.bpp == 16 && !format.bigEndian &&
                    m_in.redShift <= 24 && m_in.greenShift <= 24 && m_in.blueShift <= 24 && m_in.redShift >= 0 &&
                    m_in.greenShift >= 0 && m_in.blueShift >= 0;
  if (fast && m_in.redShift == 16 && m_in.greenShift == 8 && m_in.blueShift == 0 && format.redShift == 11 &&
      format.greenShift == 5 && format.blueShift == 0) {
    // The decoded Video picture's layout, packed whole with SIMD (the same truncation).
    uint8_t* d = data + (size_t(r.tl.y) * size_t(width_) + size_t(r.tl.x)) * 2;
    libyuv::ARGBToRGB565(in, stride * 4, d, width_ * 2, r.width(), r.height());
    return;
  }
  for (int y = 0; y < r.height(); ++y) {
    const uint8_t* s = in + size_t(y) * size_t(stride) * size_t(inBpp);
    uint8_t* d = data + (size_t(r.tl.y + y) * size_t(width_) + size_t(r.tl.x)) * size_t(outBpp);
    if (fast) {
      // 8-bit components straight into 5-6-5 (the common case: a 32-bit desktop).
      for (int x = 0; x < r.width(); ++x, s += 4, d += 2) {
        uint32_t v;
        std::memcpy(&v, s, 4);
        const uint32_t r8 = (v >> m_in.redShift) & 255, g8 = (v >> m_in.greenShift) & 255,
                       b8 = (v >> m_in.blueShift) & 255;
        const uint16_t o = uint16_t((r8 >> 3) << format.redShift | (g8 >> 2) << format.greenShift |
                                    (b8 >> 3) << format.blueShift);
        std::memcpy(d, &o, 2);
      }
      continue;
    }
    for (int x = 0; x < r.width(); ++x, s += inBpp, d += outBpp) WritePixel(d, translate(ReadPixel(s, m_in)), format);
  }
}

void PixerBufferMem::imageRectI420(const rfb::Rect& r, const uint8_t* i420, int srcStride) {
  if (!m_converter) {
    m_converter = TImage_Convert_Create();
    if (!m_converter) {
      bufLog.error("TImage_Convert_Create failed.");
      return;
    }
  }
  const int w = r.width(), h = r.height();
  if (w != m_convW || h != m_convH) {
    BITMAPINFOHEADER in{};
    in.biSize = 40;
    in.biWidth = w;
    in.biHeight = h;
    in.biBitCount = 12;
    in.biCompression = kFourccI420;
    in.biSizeImage = uint32_t(w) * uint32_t(h) * 12 / 8;
    BITMAPINFOHEADER out = in;
    out.biBitCount = uint16_t(format.bpp);
    out.biCompression = format.bpp == 16 ? (format.greenMax == 63 ? kFourccRgb6 : kFourccRgb5) : kFourccRgba;
    if (!TImage_Convert_SetFormat(m_converter, &in, &out, false)) {
      bufLog.error("TImage_Convert_SetFormat failed.");
      m_convW = m_convH = 0;
      return;
    }
    m_convW = w;
    m_convH = h;
    bufLog.info("Image size changed,width = %d,height = %d,TImage_Convert_SetFormat success.", w, h);
  }
  const int inStride = srcStride > 0 ? srcStride : w;
  const uint32_t inSize = uint32_t(inStride) * uint32_t(h) + 2 * uint32_t(inStride / 2) * uint32_t((h + 1) / 2);
  uint8_t* d = data + (size_t(r.tl.y) * size_t(width_) + size_t(r.tl.x)) * size_t(format.bpp / 8);
  TImage_Convert_Process(m_converter, i420, inSize, inStride, d, width_ * (format.bpp / 8));
}

}  // namespace vncview::mem
