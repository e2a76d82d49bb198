#pragma once
// The pictures the output shows where an input has none: a 24-bit uncompressed bitmap
// turned into I420 planes the picture owns. Only bitmaps with even sizes from 2 to 4096
// whose bytes hold every pixel row are taken; anything else leaves the picture empty.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "windows/assistant/videomix/IVideoMixPro.h"

namespace streammanager {

struct OwnedPicture {
  OwnedPicture() = default;
  OwnedPicture(OwnedPicture&&) = default;
  OwnedPicture& operator=(OwnedPicture&&) = default;
  OwnedPicture(const OwnedPicture&) = delete;  // info would point into the other's planes
  OwnedPicture& operator=(const OwnedPicture&) = delete;

  PicInfo info;  // points into planes once filled
  std::vector<uint8_t> planes;
  bool Empty() const { return info.data == nullptr; }
};

enum class BitmapResult { kOk, kOpenFailed, kTooShort, kUnsupported, kTruncated };

// Parses a whole bitmap file held in memory.
BitmapResult ParseBitmapPicture(const uint8_t* bytes, size_t size, OwnedPicture* picture);
// Reads and parses the file.
BitmapResult ReadBitmapPicture(const std::string& path, OwnedPicture* picture);

}  // namespace streammanager
