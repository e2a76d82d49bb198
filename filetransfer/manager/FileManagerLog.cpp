/*
 * Forwards printf-style lines to one shared logger held in an atomic pointer.
 */
#include "filetransfer/manager/FileManagerLog.h"

#include <atomic>
#include <cstdarg>

#include "gantrel/framework/iwlog.h"

namespace filemanager {

namespace {
std::atomic<IWLog*> g_fileManagerLog{nullptr};
}  // namespace

void SetFileManagerLog(IWLog* log) { g_fileManagerLog.store(log); }

void FileManagerLog(const char* format, ...) {
  // Loaded once, so a concurrent switch to null cannot fall between the check and the call.
  IWLog* log = g_fileManagerLog.load();
  if (!log) return;
  va_list args;
  va_start(args, format);
  log->VPrintf(format, args);
  va_end(args);
}

}  // namespace filemanager
