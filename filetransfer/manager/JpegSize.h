#pragma once
// The pixel size of a JPEG file, read from its header alone.
#include <cstdint>
#include <string>

namespace filemanager {

struct PictureSize {
  uint32_t width = 0;
  uint32_t height = 0;
};

// 0 x 0 for a file that cannot be opened or is not a readable JPEG; a broken file only
// makes the reader give up (it never exits the process).
PictureSize ReadJpegSize(const std::string& path);

}  // namespace filemanager
