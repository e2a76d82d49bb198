// Parameter sets from another participant: both SPS parsers, the key-frame tests and the
// NAL search over the same bytes. A size that comes out is within the parsers' bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Sonvix/WVideo/VideoBitstream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact copy, so that reading one byte past the end is caught.
  const std::vector<uint8_t> bytes(data, data + size);
  const int length = int(size);
  int width = 0, height = 0;
  if (H264_ParseSpsSize(bytes.data(), length, &width, &height) &&
      (width <= 0 || height <= 0 || width > kMaxSpsSide || height > kMaxSpsSide)) {
    std::abort();
  }
  if (HEVC_ParseSpsSize(bytes.data(), length, &width, &height) &&
      (width <= 0 || height <= 0 || width > kMaxSpsSide || height > kMaxSpsSide)) {
    std::abort();
  }
  H264_IsKeyFrame(bytes.data(), length);
  HEVC_IsKeyFrame(bytes.data(), length);
  const int slices[] = {1, 5, 19, 21};
  int offset = -1;
  if (H264_FindNalOfTypes(bytes.data(), length, slices, 4, &offset) >= 0 && (offset < 1 || offset > length)) std::abort();
  if (HEVC_FindNalOfTypes(bytes.data(), length, slices, 4, &offset) >= 0 && (offset < 1 || offset > length)) std::abort();
  return 0;
}
