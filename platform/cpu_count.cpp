/*
 * Asks sysconf for the count, turning its -1 into 0.
 */
#include "platform/cpu_count.h"

#include <unistd.h>

namespace platform {

int OnlineProcessorCount() {
  long count = sysconf(_SC_NPROCESSORS_ONLN);
  return count > 0 ? int(count) : 0;
}

}  // namespace platform
