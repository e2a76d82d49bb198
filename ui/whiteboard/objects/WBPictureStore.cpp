#include "ui/whiteboard/objects/WBPictureStore.h"

#include <cstring>
#include <fstream>

namespace {

// The sides in a PNG's header: the signature, then IHDR first with width and height.
bool PngSides(const std::string& path, uint32_t& width, uint32_t& height) {
  unsigned char header[24];
  std::ifstream file(path, std::ios::binary);
  if (!file.read(reinterpret_cast<char*>(header), sizeof header)) return false;
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (std::memcmp(header, kSignature, 8) != 0 || std::memcmp(header + 12, "IHDR", 4) != 0) return false;
  auto big = [&](int at) {
    return uint32_t(header[at]) << 24 | uint32_t(header[at + 1]) << 16 | uint32_t(header[at + 2]) << 8 | header[at + 3];
  };
  width = big(16);
  height = big(20);
  return true;
}

}  // namespace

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
  if (!PngSides(path, width, height) || width > kMaxSide || height > kMaxSide) return nullptr;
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
