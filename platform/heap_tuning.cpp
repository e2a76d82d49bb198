/*
 * Sets glibc's mmap threshold through mallopt, whose int argument bounds the accepted size.
 */
#include "platform/heap_tuning.h"

#include <malloc.h>

#include <climits>

namespace platform {

bool MapLargeBlocksApart(size_t bytes) {
  if (bytes > size_t(INT_MAX)) return false;
  return ::mallopt(M_MMAP_THRESHOLD, int(bytes)) == 1;
}

}  // namespace platform
