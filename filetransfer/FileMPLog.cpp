/*
 * Forwards formatted lines to one shared logger; each call loads the atomic pointer once, so the
 * null check and the use see the same logger.
 */
#include "filetransfer/FileMPLog.h"

#include <atomic>
#include <cstdarg>

#include "gantrel/framework/iwlog.h"

namespace filetransfer {

namespace {
std::atomic<IWLog*> g_log{nullptr};
}  // namespace

void SetFileMPLog(IWLog* log) { g_log.store(log); }

void FileMPLog(const char* format, ...) {
  IWLog* log = g_log.load();
  if (!log) return;
  va_list args;
  va_start(args, format);
  log->VPrintf(format, args);
  va_end(args);
}

}  // namespace filetransfer
