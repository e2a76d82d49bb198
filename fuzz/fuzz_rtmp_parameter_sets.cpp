// Access units handed to the RTMP pusher: the scan for SPS, PPS and the first slice.
// The offset and the parameter sets stay inside the frame.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "windows/assistant/RtmpPusher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact copy, so that reading one byte past the end is caught.
  const std::vector<uint8_t> bytes(data, data + size);
  std::vector<uint8_t> sps, pps;
  const uint32_t offset = streammanager::RtmpPusher::ParseParameterSets(bytes.data(), uint32_t(size), &sps, &pps);
  if (offset > size || sps.size() > size || pps.size() > size) std::abort();
  return 0;
}
