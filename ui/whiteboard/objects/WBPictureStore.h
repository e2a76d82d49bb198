#pragma once
// The decoded pictures of the whiteboard's picture objects, kept per path and file
// modification time: a page redrawn at every drag decodes each file once, and a file
// written again is read again. The files come from other members: a picture (PNG, JPEG
// as converted pages come, GIF or BMP) is decoded only when its header gives sides
// within kMaxSide (a small file can hold a huge one), and the pictures kept hold at most kMaxBytes decoded (a smaller budget for
// tests), the least recently drawn let go first. Main thread only.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/appkit/NSImage.h"

class WBPictureStore {
 public:
  static constexpr uint32_t kMaxSide = 8192;
  static constexpr uint64_t kMaxBytes = uint64_t(512) << 20;

  explicit WBPictureStore(uint64_t maxBytes = kMaxBytes) : m_max_bytes(maxBytes) {}
  static WBPictureStore& shared();
  // The sides the file's header gives (PNG, JPEG, GIF, BMP); false for another kind or a
  // header cut short.
  static bool pictureSides(const std::string& path, uint32_t& width, uint32_t& height);
  // Null when the file is missing, does not decode or is larger than kMaxSide.
  std::shared_ptr<NSImage> imageAtPath(const std::string& path);
  void clear() {
    m_images.clear();
    m_bytes = 0;
  }
  size_t count() const { return m_images.size(); }
  uint64_t bytes() const { return m_bytes; }

 private:
  struct Entry {
    std::filesystem::file_time_type modified;
    std::shared_ptr<NSImage> image;
    uint64_t bytes = 0;
    uint64_t used = 0;
  };
  void erase(const std::string& path);
  std::map<std::string, Entry> m_images;
  uint64_t m_max_bytes;
  uint64_t m_bytes = 0;
  uint64_t m_clock = 0;
};
