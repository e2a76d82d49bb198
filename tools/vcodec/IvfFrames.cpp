/*
 * Walks the length-prefixed frames of an IVF buffer in one pass and returns offsets into that
 * buffer, copying no frame data.
 */
#include "tools/vcodec/IvfFrames.h"

#include <algorithm>
#include <cstring>

namespace vcodec {

std::vector<Span> IvfFrames(const std::vector<uint8_t>& file) {
  std::vector<Span> frames;
  if (file.size() < 32 || std::memcmp(file.data(), "DKIF", 4) != 0) return frames;
  const size_t headerBytes = size_t(file[6]) | size_t(file[7]) << 8;
  for (size_t at = std::max<size_t>(headerBytes, 32); at + 12 <= file.size();) {
    const size_t size = size_t(file[at]) | size_t(file[at + 1]) << 8 | size_t(file[at + 2]) << 16 |
                        size_t(file[at + 3]) << 24;
    at += 12;
    // `at` is within the file here, so the subtraction can't wrap, however large `size` is.
    if (size > file.size() - at) break;
    frames.push_back({at, size});
    at += size;
  }
  return frames;
}

}  // namespace vcodec
