#pragma once
// The width and height a PNG file's header gives, and the file's length: what the
// whiteboard's Open needs to open a picture board.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

namespace tools {

// False for a file that is not a PNG (or is empty, or past 4 GiB).
inline bool PngSize(const std::string& path, uint32_t size[2], uint32_t* length) {
  std::ifstream in(path, std::ios::binary);
  unsigned char head[24] = {};
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (std::memcmp(head, kSignature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0) return false;
  size[0] = (uint32_t(head[16]) << 24) | (uint32_t(head[17]) << 16) | (uint32_t(head[18]) << 8) | head[19];
  size[1] = (uint32_t(head[20]) << 24) | (uint32_t(head[21]) << 16) | (uint32_t(head[22]) << 8) | head[23];
  in.seekg(0, std::ios::end);
  const auto bytes = in.tellg();
  if (bytes <= 0 || bytes > 0xFFFFFFFF) return false;
  *length = uint32_t(bytes);
  return size[0] > 0 && size[1] > 0;
}

}  // namespace tools
