// An H.264 file as qostool v0loop reads it: cut into frames at access-unit delimiters.
// The frames, put back together, are the stream from its first delimiter on.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tools/qostool/AnnexB.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> stream(data, data + size);
  const std::vector<qostool::AnnexBFrame> frames = qostool::CutAtAccessUnitDelimiters(stream);
  std::vector<uint8_t> joined;
  for (const auto& frame : frames) {
    if (frame.bytes.empty()) std::abort();
    joined.insert(joined.end(), frame.bytes.begin(), frame.bytes.end());
  }
  if (joined.size() > stream.size() || !std::equal(joined.begin(), joined.end(), stream.end() - long(joined.size())))
    std::abort();
  return 0;
}
