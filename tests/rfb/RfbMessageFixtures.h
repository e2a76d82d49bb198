#pragma once
// What the message tests share: the bytes a writer produced read back through the
// block input stream, big-endian byte building, and a viewer-side handler that draws
// into a frame buffer of the client's format and records what else arrives.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "rdr/FdInStream.h"
#include "rdr/MemOutStream.h"
#include "rfb/CMsgHandler.h"
#include "rfb/PixelBuffer.h"

namespace rfbfix {

inline std::vector<uint8_t> BytesOf(rdr::MemOutStream& out) {
  const uint8_t* p = static_cast<const uint8_t*>(out.data());
  return std::vector<uint8_t>(p, p + out.length());
}

// Big-endian fields: Be(2, 0x1234) appends 12 34.
struct Bytes {
  std::vector<uint8_t> v;
  Bytes& be(int size, int64_t value) {
    for (int i = size - 1; i >= 0; --i) v.push_back(uint8_t(uint64_t(value) >> (8 * i)));
    return *this;
  }
  Bytes& raw(std::initializer_list<uint8_t> bytes) {
    v.insert(v.end(), bytes);
    return *this;
  }
  Bytes& raw(const std::vector<uint8_t>& bytes) {
    v.insert(v.end(), bytes.begin(), bytes.end());
    return *this;
  }
  Bytes& rect(int x, int y, int w, int h, int encoding) { return be(2, x).be(2, y).be(2, w).be(2, h).be(4, encoding); }
};

// An input stream over a copy of bytes.
class BlockIn {
 public:
  explicit BlockIn(std::vector<uint8_t> bytes) : block(std::move(bytes)), in(-1, -1, 1 << 20) {
    in.setBlock(block.data(), block.size());
  }
  rdr::FdInStream* stream() { return &in; }
  bool atEnd() const { return in.ptr == in.end; }

 private:
  std::vector<uint8_t> block;
  rdr::FdInStream in;
};

// Draws rectangles into fb (the client's format) and records the rest.
class DrawingHandler : public rfb::CMsgHandler {
 public:
  DrawingHandler(const rfb::PixelFormat& pf, int w, int h) : fb(pf, w, h) {
    cp.setPF(pf);
    cp.width = w;
    cp.height = h;
  }
  void FramebufferUpdateStart() override { ++updateStarts; }
  void FramebufferUpdateEnd() override { ++updateEnds; }
  void fillRect(const rfb::Rect& r, rdr::U32 pix) override { fb.fillRect(r, pix); }
  void imageRect(const rfb::Rect& r, void* pixels, const rfb::ImageRectInfo&) override {
    fb.imageRect(r, pixels);
    imageRects.push_back(r);
  }
  void copyRect(const rfb::Rect& r, int srcX, int srcY) override {
    fb.copyRect(r, rfb::Point(r.tl.x - srcX, r.tl.y - srcY));
  }
  void setColourMapEntries(int first, int count, rdr::U16* rgbs) override {
    colourMapFirst = first;
    colourMap.assign(rgbs, rgbs + size_t(count) * 3);
  }
  void SetCursor(int w, int h, const rfb::Point& hotspot, void* data, void* mask) override {
    cursorW = w;
    cursorH = h;
    cursorHotspot = hotspot;
    const size_t dataLen = size_t(w) * size_t(h) * size_t(cp.pixelFormat.bpp / 8);
    cursorData.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + dataLen);
    cursorMask.assign(static_cast<uint8_t*>(mask), static_cast<uint8_t*>(mask) + size_t(h) * ((size_t(w) + 7) / 8));
  }
  void Bell() override { ++bells; }
  void ServerCutText(const char* str, int len) override { cutTexts.push_back(std::string(str, size_t(len))); }

  // The frame buffer's bytes.
  std::vector<uint8_t> pixels() {
    int stride = 0;
    const uint8_t* p = fb.getPixelsR(fb.getRect(), &stride);
    return std::vector<uint8_t>(p, p + size_t(fb.width()) * size_t(fb.height()) * size_t(fb.bytesPerPixel()));
  }

  rfb::ManagedPixelBuffer fb;
  int updateStarts = 0, updateEnds = 0, bells = 0;
  std::vector<rfb::Rect> imageRects;
  int colourMapFirst = -1;
  std::vector<rdr::U16> colourMap;
  int cursorW = -1, cursorH = -1;
  rfb::Point cursorHotspot;
  std::vector<uint8_t> cursorData, cursorMask;
  std::vector<std::string> cutTexts;
};

}  // namespace rfbfix
