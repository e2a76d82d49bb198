#pragma once
// An H.264 Annex B stream cut into pictures: a picture ends where the next one's SEI,
// parameter sets or delimiter begins, or where a slice starts again at macroblock 0.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vcodec {

struct Span {
  size_t offset;
  size_t length;
};

// Spans of the stream, each one picture with the NAL units in front of it; bytes before
// the first start code belong to the first span.
std::vector<Span> SplitPictures(const uint8_t* data, size_t size);

}  // namespace vcodec
