#include "mac/CorvalinkMac/TestPicture.h"

#include <cstddef>

namespace corvalinkmac {

namespace {

constexpr int kBits = 16;
constexpr int kBandHeight = 24;

}  // namespace

void DrawTestPicture(uint32_t number, uint8_t* bgra, int width, int height) {
  // A gradient drifting to the right and a bright square crossing the picture: motion
  // for the encoder, smooth enough for a fair picture comparison.
  const int shift = int(number * 4 % uint32_t(width));
  const int side = height / 4;
  const int boxX = int(number * 6 % uint32_t(width - side));
  const int boxY = kBandHeight + int(number * 3 % uint32_t(height - kBandHeight - side));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &bgra[(size_t(y) * size_t(width) + size_t(x)) * 4];
      const bool box = x >= boxX && x < boxX + side && y >= boxY && y < boxY + side;
      p[0] = box ? 40 : uint8_t(60 + 120 * y / height);
      p[1] = box ? 220 : uint8_t(40 + 160 * ((x + shift) % width) / width);
      p[2] = box ? 250 : uint8_t(200 - 120 * y / height);
      p[3] = 255;
    }
  // The frame number, one white (1) or black (0) block a bit, across the top band.
  const int blockWidth = width / kBits;
  for (int bit = 0; bit < kBits; ++bit) {
    const uint8_t value = (number >> bit) & 1 ? 255 : 0;
    for (int y = 0; y < kBandHeight; ++y)
      for (int x = bit * blockWidth; x < (bit + 1) * blockWidth; ++x) {
        uint8_t* p = &bgra[(size_t(y) * size_t(width) + size_t(x)) * 4];
        p[0] = p[1] = p[2] = value;
      }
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
