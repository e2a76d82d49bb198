/*
 * Passes printf-style lines to the installed logger, held in one atomic pointer that setter and
 * writers share without a lock.
 */
#include "multiwhiteboard/WBLog.h"

#include <atomic>
#include <cstdarg>

#include "gantrel/framework/iwlog.h"

namespace multiwhiteboard {

namespace {
std::atomic<IWLog*> g_wbLog{nullptr};
}  // namespace

void SetWBLog(IWLog* log) { g_wbLog.store(log); }

void WBLog(const char* format, ...) {
  // Loaded once, so the null test and the call see the same logger.
  IWLog* log = g_wbLog.load();
  if (!log) return;
  va_list args;
  va_start(args, format);
  log->VPrintf(format, args);
  va_end(args);
}

}  // namespace multiwhiteboard
