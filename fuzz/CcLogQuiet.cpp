// Linked into the fuzz targets that reach the congestion-control code: its lines are
// still formatted, but none is written. The default writer would put a line per refused
// input into the user's log folder, and every error line waits for its write.
#include <cstdarg>
#include <cstdio>

#include "Sonvix/congestionController/CcLog.h"

namespace {

void FormatOnly(int, const char*, int, const char* format, va_list args) {
  char text[bitrate_controller::kCcLogTextBytes];
  std::vsnprintf(text, sizeof(text), format, args);
}

[[maybe_unused]] const bool g_ccLogQuiet = (bitrate_controller::SetCcLogCallback(&FormatOnly), true);

}  // namespace
