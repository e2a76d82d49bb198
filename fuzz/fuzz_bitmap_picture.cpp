// A picture file beside Kelpdesk as its output reads it: any bytes may stand where a
// 24-bit bitmap is expected. A picture that is taken must have planes of its size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "windows/assistant/streammanager/BitmapPicture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  streammanager::OwnedPicture picture;
  if (streammanager::ParseBitmapPicture(data, size, &picture) != streammanager::BitmapResult::kOk) {
    if (!picture.Empty()) std::abort();
    return 0;
  }
  const size_t bytes = size_t(picture.info.width) * picture.info.height * 3 / 2;
  if (picture.info.size != bytes || picture.planes.size() != bytes) std::abort();
  uint32_t sum = 0;
  for (size_t i = 0; i < bytes; ++i) sum += picture.info.data[i];
  return sum == 0xFFFFFFFFu ? 1 : 0;
}
