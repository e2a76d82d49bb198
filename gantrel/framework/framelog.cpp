#include "gantrel/framework/framelog.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "base/WRWLock.h"

namespace {

WBASELIB::WRWLock& SinkLock() {
  static WBASELIB::WRWLock lock;
  return lock;
}
IFrameLogSink* g_sink = nullptr;  // guarded by SinkLock()

}  // namespace

IFrameLogSink* SetFrameLogSink(IFrameLogSink* sink) {
  SinkLock().WriteLock();
  IFrameLogSink* previous = g_sink;
  g_sink = sink;
  SinkLock().WriteUnLock();
  return previous;
}

void FrameLog(int level, const char* file, int line, const char* format, ...) {
  SinkLock().ReadLock();
  if (g_sink) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int len = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (len >= 0) {
      std::string text(static_cast<size_t>(len), '\0');
      std::vsnprintf(text.data(), text.size() + 1, format, again);
      g_sink->WriteFrameLog(level, file, line, text.c_str());
    }
    va_end(again);
  }
  SinkLock().ReadUnLock();
}
