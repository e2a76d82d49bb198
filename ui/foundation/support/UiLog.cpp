#include "ui/foundation/support/UiLog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {
// Lines come from any thread. The callback runs under the lock, so once
// SetUiLogCallback returns, the old callback is never called again; recursive, so a
// callback may log.
std::recursive_mutex& CallbackMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}
std::function<void(const std::string&)>& Callback() {
  static std::function<void(const std::string&)> callback;
  return callback;
}
}  // namespace

void UiLogLine(const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::lock_guard<std::recursive_mutex> lock(CallbackMutex());
  if (Callback())
    Callback()(line);
  else
    std::fprintf(stderr, "%s\n", line);
}

void SetUiLogCallback(std::function<void(const std::string&)> callback) {
  std::lock_guard<std::recursive_mutex> lock(CallbackMutex());
  Callback() = std::move(callback);
}
