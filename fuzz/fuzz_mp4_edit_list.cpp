// The edit-list trim over any "moov" bytes: it reads only inside the buffer, and when it
// answers false it has changed nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Sonvix/WRecordFile/Mp4EditList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint32_t trackId = data[0] % 4;
  // An exact copy, so that reading one byte past the end is caught.
  std::vector<uint8_t> moov(data + 1, data + size);
  const std::vector<uint8_t> before = moov;
  if (!wrecordfile::TrimTrackStartInMovie(moov.data(), moov.size(), trackId, 1024, 48000) && moov != before) {
    std::abort();
  }
  return 0;
}
