#pragma once
// The decoded pictures of the whiteboard's picture objects, kept per path and file
// modification time: a page redrawn at every drag decodes each file once, and a file
// written again is read again. Main thread only.
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/appkit/NSImage.h"

class WBPictureStore {
 public:
  static WBPictureStore& shared();
  // Null when the file is missing or does not decode.
  std::shared_ptr<NSImage> imageAtPath(const std::string& path);
  void clear() { m_images.clear(); }
  size_t count() const { return m_images.size(); }

 private:
  struct Entry {
    std::filesystem::file_time_type modified;
    std::shared_ptr<NSImage> image;
  };
  std::map<std::string, Entry> m_images;
};
