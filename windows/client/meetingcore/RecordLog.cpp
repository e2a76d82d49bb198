/*
 * Hands printf-style lines to one process-wide logger; the pointer is loaded once per line, so the
 * null test and the call see the same logger.
 */
#include "windows/client/meetingcore/RecordLog.h"

#include <atomic>

#include "gantrel/framework/iwlog.h"

namespace meetingcore {
namespace {
std::atomic<IWLog*> g_recordLog{nullptr};
}  // namespace

void SetRecordLog(IWLog* log) { g_recordLog.store(log); }

void RecordLog(const char* format, ...) {
  IWLog* log = g_recordLog.load();
  if (!log) return;
  va_list args;
  va_start(args, format);
  log->VPrintf(format, args);
  va_end(args);
}

}  // namespace meetingcore
