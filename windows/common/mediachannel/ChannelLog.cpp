/*
 * Formats each line on the caller's stack and passes it to the one sink held in an atomic pointer.
 */
#include "windows/common/mediachannel/ChannelLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace mediachannel {

namespace {
std::atomic<LogSink> g_sink{nullptr};
}  // namespace

void SetLogSink(LogSink sink) { g_sink.store(sink); }

void ChannelLog(const char* format, ...) {
  const LogSink sink = g_sink.load();
  if (sink == nullptr) return;
  char line[512];
  va_list args;
  va_start(args, format);
  // Longer text is cut to 511 characters and the terminator.
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  sink(line);
}

}  // namespace mediachannel
