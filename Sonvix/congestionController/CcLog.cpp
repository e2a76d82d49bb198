#include "Sonvix/congestionController/CcLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace bitrate_controller {

namespace {
std::atomic<CcLogCallback> g_ccLogCallback{nullptr};
}  // namespace

void SetCcLogCallback(CcLogCallback callback) { g_ccLogCallback.store(callback, std::memory_order_release); }

CcLogCallback GetCcLogCallback() { return g_ccLogCallback.load(std::memory_order_acquire); }

void CcLog(int level, const char* format, ...) {
  const CcLogCallback callback = GetCcLogCallback();
  if (callback == nullptr) return;
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  callback(level, text);
}

}  // namespace bitrate_controller
