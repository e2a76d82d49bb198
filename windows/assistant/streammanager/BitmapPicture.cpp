#include "windows/assistant/streammanager/BitmapPicture.h"

#include <libyuv.h>

#include <fstream>
#include <iterator>

namespace streammanager {

namespace {

constexpr size_t kFileHeaderBytes = 14;
constexpr size_t kInfoHeaderBytes = 40;
constexpr int32_t kMaxSide = 4096;
// The largest file a 4096 x 4096 picture needs, with room for the headers.
constexpr size_t kMaxFileBytes = size_t(kMaxSide) * kMaxSide * 3 + 4096;

int32_t ReadI32(const uint8_t* p) { return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24); }
uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

BitmapResult ParseBitmapPicture(const uint8_t* bytes, size_t size, OwnedPicture* picture) {
  *picture = OwnedPicture{};
  if (bytes == nullptr || size < kFileHeaderBytes + kInfoHeaderBytes) return BitmapResult::kTooShort;
  const uint8_t* info = bytes + kFileHeaderBytes;
  const int32_t width = ReadI32(info + 4);
  const int32_t height = ReadI32(info + 8);
  const uint16_t bitCount = ReadU16(info + 14);
  const int32_t compression = ReadI32(info + 16);
  // A negative height (top-down rows) or an odd side would size the planes wrongly.
  if (bytes[0] != 'B' || bytes[1] != 'M' || ReadI32(info) < int32_t(kInfoHeaderBytes) || bitCount != 24 ||
      compression != 0 || width < 2 || height < 2 || width > kMaxSide || height > kMaxSide || (width | height) & 1)
    return BitmapResult::kUnsupported;
  const size_t stride = (size_t(width) * 3 + 3) / 4 * 4;
  const size_t pixels = stride * size_t(height);
  // The rows start where the file header says: after a longer information header (as
  // many programs write) they are further on.
  const size_t start = uint32_t(ReadI32(bytes + 10));
  if (start < kFileHeaderBytes + size_t(uint32_t(ReadI32(info)))) return BitmapResult::kUnsupported;
  if (start > size || size - start < pixels) return BitmapResult::kTruncated;
  picture->planes.resize(size_t(width) * height * 3 / 2);
  uint8_t* y = picture->planes.data();
  uint8_t* u = y + size_t(width) * height;
  uint8_t* v = u + size_t(width / 2) * (height / 2);
  // Bottom-up rows: a negative height turns the picture upright.
  libyuv::RGB24ToI420(bytes + start, int(stride), y, width, u, width / 2, v, width / 2, width, -height);
  picture->info.format = kMixFourccI420;
  picture->info.width = uint32_t(width);
  picture->info.height = uint32_t(height);
  picture->info.data = picture->planes.data();
  picture->info.size = uint32_t(picture->planes.size());
  return BitmapResult::kOk;
}

BitmapResult ReadBitmapPicture(const std::string& path, OwnedPicture* picture) {
  *picture = OwnedPicture{};
  std::ifstream file(path, std::ios::binary);
  if (!file) return BitmapResult::kOpenFailed;
  std::vector<uint8_t> bytes;
  bytes.reserve(4096);
  char chunk[65536];
  while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
    bytes.insert(bytes.end(), chunk, chunk + file.gcount());
    if (bytes.size() > kMaxFileBytes) return BitmapResult::kUnsupported;
  }
  return ParseBitmapPicture(bytes.data(), bytes.size(), picture);
}

}  // namespace streammanager
