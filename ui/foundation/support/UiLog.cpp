#include "ui/foundation/support/UiLog.h"

#include <cstdarg>
#include <cstdio>

namespace {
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
  if (Callback())
    Callback()(line);
  else
    std::fprintf(stderr, "%s\n", line);
}

void SetUiLogCallback(std::function<void(const std::string&)> callback) { Callback() = std::move(callback); }
