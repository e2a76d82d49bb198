/*
 * Turns printf-style calls into text lines, shows each to an optional observer and then hands it
 * to one shared stream logger. Opening that logger also registers its closing for the framework's
 * release.
 */
#include "Sonvix/WRecordFile/RecordLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "gantrel/framework/framelogger.h"

namespace wrecordfile {

namespace {

constexpr size_t kLineBytes = 2048;
constexpr int kRecordLogLevel = 2;

FrameStreamLogger g_recordLogger(kRecordLoggerName);
std::atomic<RecordLogObserver> g_recordLogObserver{nullptr};

}  // namespace

HRESULT RecordLogOpen(IUnknown* framework) {
  const HRESULT hr = g_recordLogger.Open(framework);
  if (SUCCEEDED(hr)) FrameCloseAtFrameworkRelease(&RecordLogClose);
  return hr;
}

void RecordLogClose() { g_recordLogger.Close(); }

bool RecordLogIsOpen() { return g_recordLogger.IsOpen(); }

// A line already being logged in another thread may still reach the old observer after this
// returns.
void SetRecordLogObserver(RecordLogObserver observer) { g_recordLogObserver.store(observer); }

void RecordLog(const char* source, int line, const char* format, ...) {
  // Longer text is cut to 2047 bytes plus the terminator.
  char text[kLineBytes];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  if (const RecordLogObserver observer = g_recordLogObserver.load(std::memory_order_acquire)) observer(source, text);
  g_recordLogger.Write(kRecordLogLevel, source, line, text);
}

}  // namespace wrecordfile
