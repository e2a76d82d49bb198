#include "gantrel/framework/framelog.h"

#include <cstdarg>
#include <cstdio>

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

void IFrameLogSink::WriteFrameLogV(int level, const char* file, int line, const char* format, va_list args) {
  char text[4096];
  if (std::vsnprintf(text, sizeof text, format, args) < 0) text[0] = '\0';
  WriteFrameLog(level, file, line, text);
}

void FrameLog(int level, const char* file, int line, const char* format, ...) {
  WBASELIB::WReadAutoLock hold(SinkLock());
  if (!g_sink || !g_sink->IsFrameLogEnabled(level)) return;
  va_list args;
  va_start(args, format);
  g_sink->WriteFrameLogV(level, file, line, format, args);
  va_end(args);
}
