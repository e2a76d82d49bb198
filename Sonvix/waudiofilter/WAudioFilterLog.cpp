/*
 * Keeps the log callback in one atomic global and hands it the caller's format and arguments
 * unformatted.
 */
#include "Sonvix/waudiofilter/WAudioFilterLog.h"

#include <atomic>

namespace audio_filter {

namespace {
std::atomic<WAudioFilterLogCallback> g_filterLog{nullptr};
}  // namespace

void SetFilterLogCallback(WAudioFilterLogCallback callback) { g_filterLog.store(callback); }

WAudioFilterLogCallback GetFilterLogCallback() { return g_filterLog.load(); }

void FilterLog(const char* file, int line, const char* format, ...) {
  // One load serves both the test and the call, so a concurrent change to null cannot come between
  // them.
  const WAudioFilterLogCallback callback = g_filterLog.load();
  if (!callback) return;
  va_list args;
  va_start(args, format);
  callback(file, line, format, args);
  va_end(args);
}

}  // namespace audio_filter
