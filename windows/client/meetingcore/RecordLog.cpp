#include "windows/client/meetingcore/RecordLog.h"

#include <atomic>
#include <cstdio>

namespace meetingcore {
namespace {
std::atomic<RecordLogSink> g_recordLogSink{nullptr};
}  // namespace

void SetRecordLogSink(RecordLogSink sink) { g_recordLogSink.store(sink); }

void RecordLog(const char* format, ...) {
  const RecordLogSink sink = g_recordLogSink.load();
  if (!sink) return;
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  sink(line);
}

}  // namespace meetingcore
