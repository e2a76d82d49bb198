#include "ui/whiteboard/objects/WBPictureStore.h"

WBPictureStore& WBPictureStore::shared() {
  static WBPictureStore store;
  return store;
}

std::shared_ptr<NSImage> WBPictureStore::imageAtPath(const std::string& path) {
  std::error_code error;
  const auto modified = std::filesystem::last_write_time(path, error);
  if (error) {
    m_images.erase(path);
    return nullptr;
  }
  if (auto found = m_images.find(path); found != m_images.end() && found->second.modified == modified)
    return found->second.image;
  auto image = NSImage::imageWithContentsOfFile(path);
  if (!image) {
    m_images.erase(path);
    return nullptr;
  }
  m_images[path] = Entry{modified, image};
  return image;
}
