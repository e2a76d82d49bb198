/*
 * Each log call loads the atomic callback once, so a concurrent change cannot null it between
 * check and call, and passes the arguments on unformatted.
 */
#include "Sonvix/waudio/WaudioLog.h"

#include <atomic>

namespace waudio {
namespace {

std::atomic<LogCallback> g_logCallback{nullptr};

}  // namespace

void SetLogCallback(LogCallback callback) { g_logCallback = callback; }

void Log(const char* file, int line, const char* format, ...) {
  LogCallback callback = g_logCallback;
  if (callback == nullptr) return;
  va_list args;
  va_start(args, format);
  callback(file, line, format, args);
  va_end(args);
}

}  // namespace waudio
