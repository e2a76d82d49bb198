#pragma once
// The mixer's I420 canvas and the drawing it is composed with: a picture fitted into a
// rectangle by crop mode, a filled rectangle and a border. Rectangles are clipped to the
// canvas and aligned to even pixels, so each chroma sample belongs to one rectangle.
// Used by the mixer's composing thread only.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace videomix {

// The longest side of a canvas or a picture.
inline constexpr int32_t kMaxPictureSide = 4096;
// The shortest side of a canvas.
inline constexpr int32_t kMinCanvasSide = 16;

// Whether the mixer can make a canvas of that size: even sides from 16 to 4096.
inline bool CanvasSizeUsable(int64_t width, int64_t height) {
  return width >= kMinCanvasSide && height >= kMinCanvasSide && width <= kMaxPictureSide &&
         height <= kMaxPictureSide && (width & 1) == 0 && (height & 1) == 0;
}

struct YuvColour {
  uint8_t y = 16;
  uint8_t u = 128;
  uint8_t v = 128;
};

// BT.601 limited range, as players turn it back into RGB. rgb: red, green, blue words.
YuvColour YuvFromRgb(const uint32_t* rgb);

struct MixRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// A picture's planes as the canvas reads them.
struct I420View {
  const uint8_t* y = nullptr;
  const uint8_t* u = nullptr;
  const uint8_t* v = nullptr;
  int32_t strideY = 0;
  int32_t strideUV = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// Planes packed Y, U, V without padding.
I420View PackedI420(const uint8_t* data, int32_t width, int32_t height);

class MixCanvas {
 public:
  // False for sizes that are not even and within 16 to 4096.
  bool Resize(int32_t width, int32_t height);
  void Fill(YuvColour colour);
  void FillRect(const MixRect& rect, YuvColour colour);
  // Fits the picture into the rectangle by crop mode; mode 3 fills the bars first.
  void DrawPicture(const I420View& picture, const MixRect& rect, uint32_t cropMode, YuvColour background);
  // A frame of `width` pixels inside the rectangle's edge.
  void DrawBorder(const MixRect& rect, int32_t width, YuvColour colour);

  int32_t Width() const { return m_width; }
  int32_t Height() const { return m_height; }
  const uint8_t* Data() const { return m_planes.data(); }
  uint8_t* MutableData() { return m_planes.data(); }
  uint32_t Size() const { return uint32_t(m_planes.size()); }

  // The rectangle inside the canvas, even-aligned; empty when nothing is left.
  MixRect Clip(const MixRect& rect) const;

 private:
  uint8_t* PlaneY() { return m_planes.data(); }
  uint8_t* PlaneU() { return m_planes.data() + size_t(m_width) * m_height; }
  uint8_t* PlaneV() { return PlaneU() + size_t(m_width / 2) * (m_height / 2); }
  void Scale(const I420View& source, const MixRect& target);

  int32_t m_width = 0;
  int32_t m_height = 0;
  std::vector<uint8_t> m_planes;
};

}  // namespace videomix
