/*
 * Keeps the shared logger in an atomic pointer and reads it once per line, so the null test and
 * the call use the same logger.
 */
#include "clientcommon/meetingcore/CoreLog.h"

#include <atomic>

#include "gantrel/framework/iwlog.h"

namespace meetingcore {

namespace {
std::atomic<IWLog*> g_log{nullptr};
}  // namespace

void SetCoreLog(IWLog* log) { g_log.store(log); }

IWLog* GetCoreLog() { return g_log.load(); }

void CoreLog(const char* format, ...) {
  IWLog* log = g_log.load();
  if (!log) return;
  va_list args;
  va_start(args, format);
  log->VPrintf(format, args);
  va_end(args);
}

}  // namespace meetingcore
