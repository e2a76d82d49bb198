#include "mac/CorvalinkMac/TestPicture.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace corvalinkmac {

namespace {

constexpr int kBits = 16;
constexpr int kBandHeight = 24;

// One BGRA pixel as it lies in memory.
uint32_t Pixel(uint8_t b, uint8_t g, uint8_t r) {
  const uint8_t bytes[4] = {b, g, r, 255};
  uint32_t pixel;
  std::memcpy(&pixel, bytes, 4);
  return pixel;
}

// The background without its drift: blue and red fall with the row, green rises with the
// column. Kept per thread for the last size drawn, so a frame is copies, not arithmetic.
const std::vector<uint32_t>& Background(int width, int height) {
  thread_local std::vector<uint32_t> background;
  thread_local int cachedWidth = 0, cachedHeight = 0;
  if (cachedWidth == width && cachedHeight == height) return background;
  background.resize(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      background[size_t(y) * size_t(width) + size_t(x)] =
          Pixel(uint8_t(60 + 120 * y / height), uint8_t(40 + 160 * x / width), uint8_t(200 - 120 * y / height));
  cachedWidth = width;
  cachedHeight = height;
  return background;
}

void Fill(uint8_t* bgra, int count, uint32_t pixel) {
  for (int i = 0; i < count; ++i) std::memcpy(bgra + size_t(i) * 4, &pixel, 4);
}

}  // namespace

void DrawTestPicture(uint32_t number, uint8_t* bgra, int width, int height) {
  // A gradient drifting to the right and a bright square crossing the picture: motion
  // for the encoder, smooth enough for a fair picture comparison.
  const int shift = int(number * 4 % uint32_t(width));
  const int side = height / 4;
  const int boxX = int(number * 6 % uint32_t(width - side));
  const int boxY = kBandHeight + int(number * 3 % uint32_t(height - kBandHeight - side));
  const std::vector<uint32_t>& background = Background(width, height);
  const size_t rowBytes = size_t(width) * 4;
  // The drift is a rotation of each background row by `shift` pixels.
  for (int y = 0; y < height; ++y) {
    const uint32_t* from = &background[size_t(y) * size_t(width)];
    uint8_t* row = bgra + size_t(y) * rowBytes;
    std::memcpy(row, from + shift, size_t(width - shift) * 4);
    std::memcpy(row + size_t(width - shift) * 4, from, size_t(shift) * 4);
  }
  const int boxEnd = std::min(boxX + side, width);
  for (int y = std::max(boxY, 0); y < std::min(boxY + side, height); ++y)
    if (boxEnd > boxX) Fill(bgra + size_t(y) * rowBytes + size_t(boxX) * 4, boxEnd - boxX, Pixel(40, 220, 250));
  // The frame number, one white (1) or black (0) block a bit, across the top band.
  const int blockWidth = width / kBits;
  for (int y = 0; y < std::min(kBandHeight, height); ++y)
    for (int bit = 0; bit < kBits; ++bit) {
      const uint8_t value = (number >> bit) & 1 ? 255 : 0;
      Fill(bgra + size_t(y) * rowBytes + size_t(bit * blockWidth) * 4, blockWidth, Pixel(value, value, value));
    }
}

int ReadFrameNumber(const uint8_t* bgra, int width, int height, int stride) {
  if (width < kBits * 8 || height < kBandHeight) return -1;
  const int blockWidth = width / kBits;
  int number = 0;
  for (int bit = 0; bit < kBits; ++bit) {
    // The block's middle, away from edges the codec blurs.
    int sum = 0, count = 0;
    for (int y = kBandHeight / 4; y < kBandHeight * 3 / 4; ++y)
      for (int x = bit * blockWidth + blockWidth / 4; x < bit * blockWidth + blockWidth * 3 / 4; ++x) {
        const uint8_t* p = &bgra[size_t(y) * size_t(stride) + size_t(x) * 4];
        sum += (p[0] + p[1] + p[2]) / 3;
        ++count;
      }
    const int level = sum / count;
    if (level > 80 && level < 176) return -1;
    if (level >= 176) number |= 1 << bit;
  }
  return number;
}

}  // namespace corvalinkmac
