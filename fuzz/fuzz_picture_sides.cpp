// A picture file from another member: any bytes. Reading its sides from the header ends,
// reads no further than the file, and gives sides only for a kind it names.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ui/whiteboard/objects/WBPictureStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int fd = memfd_create("picture", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size)) std::abort();
  uint32_t width = 0, height = 0;
  const bool found = WBPictureStore::pictureSides("/proc/self/fd/" + std::to_string(fd), width, height);
  // Every kind it knows is named by its first two bytes.
  if (found && size < 2) std::abort();
  return 0;
}
