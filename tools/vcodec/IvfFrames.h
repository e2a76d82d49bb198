#pragma once
// The frames of an IVF file (how ffmpeg writes VP8 and VP9): a 32-byte file header, then
// each frame behind a 12-byte header holding its little-endian size.
#include <cstdint>
#include <vector>

#include "tools/vcodec/AnnexBFrames.h"

namespace vcodec {

// Spans of the frames; a frame cut short by the end of the file is left out.
std::vector<Span> IvfFrames(const std::vector<uint8_t>& file);

}  // namespace vcodec
