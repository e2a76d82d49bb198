#include "ui/whiteboard/objects/WBPictureStore.h"

#include <cstdint>
#include <cstring>
#include <fstream>

namespace {

uint32_t Big16(const unsigned char* at) { return uint32_t(at[0]) << 8 | at[1]; }
uint32_t Little16(const unsigned char* at) { return uint32_t(at[0]) | uint32_t(at[1]) << 8; }
uint32_t Little32(const unsigned char* at) { return Little16(at) | Little16(at + 2) << 16; }

// The sides in a PNG's header: the signature, then IHDR first with width and height.
bool PngSides(const unsigned char* header, size_t got, uint32_t& width, uint32_t& height) {
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (got < 24 || std::memcmp(header, kSignature, 8) != 0 || std::memcmp(header + 12, "IHDR", 4) != 0) return false;
  width = Big16(header + 16) << 16 | Big16(header + 18);
  height = Big16(header + 20) << 16 | Big16(header + 22);
  return true;
}

// A JPEG's sides are in its first start-of-frame segment, after any number of others
// (an Exif thumbnail among them), so the segments are walked, within the file.
bool JpegSides(std::ifstream& file, uint32_t& width, uint32_t& height) {
  file.clear();
  file.seekg(2);
  unsigned char marker[4];
  // Each step skips one whole segment: a file ends the walk long before this bound.
  for (int segments = 0; segments < 4096; ++segments) {
    if (!file.read(reinterpret_cast<char*>(marker), 2) || marker[0] != 0xFF) return false;
    const unsigned char kind = marker[1];
    if (kind == 0xFF) {  // a fill byte before the marker
      file.seekg(-1, std::ios::cur);
      continue;
    }
    if (kind == 0x01 || (kind >= 0xD0 && kind <= 0xD7)) continue;  // no length
    if (kind == 0xD9 || kind == 0xDA) return false;                  // the end or the scan, no frame before
    if (!file.read(reinterpret_cast<char*>(marker), 2)) return false;
    const uint32_t length = Big16(marker);
    if (length < 2) return false;
    if (kind >= 0xC0 && kind <= 0xCF && kind != 0xC4 && kind != 0xC8 && kind != 0xCC) {
      unsigned char frame[5];
      if (length < 7 || !file.read(reinterpret_cast<char*>(frame), sizeof frame)) return false;
      height = Big16(frame + 1);
      width = Big16(frame + 3);
      return true;
    }
    file.seekg(length - 2, std::ios::cur);
  }
  return false;
}

// The sides a picture's header gives, for each kind the image reader takes: PNG, JPEG,
// GIF (the logical screen) and BMP (a bottom-up one has a negative height).
bool PictureSides(const std::string& path, uint32_t& width, uint32_t& height) {
  unsigned char header[26] = {};
  std::ifstream file(path, std::ios::binary);
  file.read(reinterpret_cast<char*>(header), sizeof header);
  const size_t got = size_t(file.gcount());
  if (PngSides(header, got, width, height)) return true;
  if (got >= 3 && header[0] == 0xFF && header[1] == 0xD8 && header[2] == 0xFF) return JpegSides(file, width, height);
  if (got >= 10 && (std::memcmp(header, "GIF87a", 6) == 0 || std::memcmp(header, "GIF89a", 6) == 0)) {
    width = Little16(header + 6);
    height = Little16(header + 8);
    return true;
  }
  if (got >= 26 && header[0] == 'B' && header[1] == 'M' && Little32(header + 14) >= 40) {
    const int32_t w = int32_t(Little32(header + 18)), h = int32_t(Little32(header + 22));
    if (w <= 0 || h == 0 || h == INT32_MIN) return false;
    width = uint32_t(w);
    height = uint32_t(h < 0 ? -h : h);
    return true;
  }
  return false;
}

}  // namespace

bool WBPictureStore::pictureSides(const std::string& path, uint32_t& width, uint32_t& height) {
  return PictureSides(path, width, height);
}

WBPictureStore& WBPictureStore::shared() {
  static WBPictureStore store;
  return store;
}

void WBPictureStore::erase(const std::string& path) {
  if (auto found = m_images.find(path); found != m_images.end()) {
    m_bytes -= found->second.bytes;
    m_images.erase(found);
  }
}

std::shared_ptr<NSImage> WBPictureStore::imageAtPath(const std::string& path) {
  std::error_code error;
  const auto modified = std::filesystem::last_write_time(path, error);
  if (error) {
    erase(path);
    return nullptr;
  }
  if (auto found = m_images.find(path); found != m_images.end() && found->second.modified == modified) {
    found->second.used = ++m_clock;
    return found->second.image;
  }
  erase(path);
  uint32_t width = 0, height = 0;
  if (!PictureSides(path, width, height) || width > kMaxSide || height > kMaxSide) return nullptr;
  auto image = NSImage::imageWithContentsOfFile(path);
  if (!image) return nullptr;
  const uint64_t bytes = uint64_t(image->size().width) * uint64_t(image->size().height) * 4;
  // Room for this one: the least recently drawn go first.
  while (!m_images.empty() && m_bytes + bytes > m_max_bytes) {
    auto oldest = m_images.begin();
    for (auto it = m_images.begin(); it != m_images.end(); ++it)
      if (it->second.used < oldest->second.used) oldest = it;
    m_bytes -= oldest->second.bytes;
    m_images.erase(oldest);
  }
  m_images[path] = Entry{modified, image, bytes, ++m_clock};
  m_bytes += bytes;
  return image;
}
