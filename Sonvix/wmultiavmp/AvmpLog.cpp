#include "Sonvix/wmultiavmp/AvmpLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "gantrel/framework/framelogger.h"

namespace wmultiavmp {

namespace {

FrameStreamLogger g_avmpLogger(kAvmpLoggerName);
std::atomic<AvmpLogObserver> g_avmpLogObserver{nullptr};

}  // namespace

HRESULT AvmpLogOpen(IUnknown* framework) {
  const HRESULT hr = g_avmpLogger.Open(framework);
  if (SUCCEEDED(hr)) FrameCloseAtFrameworkRelease(&AvmpLogClose);
  return hr;
}

void AvmpLogClose() { g_avmpLogger.Close(); }

void SetAvmpLogObserver(AvmpLogObserver observer) { g_avmpLogObserver.store(observer, std::memory_order_release); }

void AvmpLog(int level, const char* file, int line, const char* format, ...) {
  const AvmpLogObserver observer = g_avmpLogObserver.load(std::memory_order_acquire);
  if (observer == nullptr && !g_avmpLogger.IsOpen()) return;
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  if (observer) observer(level, text);
  g_avmpLogger.Write(level, file, line, text);
}

}  // namespace wmultiavmp
