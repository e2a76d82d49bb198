/*
 * Formats each line once into a stack buffer, hands the text to an optional observer and then to
 * one shared stream logger. Every logging function here ends in AVDeviceLogV, so truncation and
 * the order of observer before logger are settled in one place.
 */
#include "Sonvix/WAVDevice/AVDeviceLog.h"

#include <atomic>
#include <cstdio>

#include "gantrel/framework/framelogger.h"

namespace av_device {

namespace {

constexpr size_t kLineBytes = 2048;
constexpr int kFilterLogLevel = 2;

FrameStreamLogger g_avLogger(kAVDeviceLoggerName);
std::atomic<AVDeviceLogObserver> g_avLogObserver{nullptr};

}  // namespace

HRESULT AVDeviceLogOpen(IUnknown* framework) {
  const HRESULT hr = g_avLogger.Open(framework);
  // Registered only after a successful open, so a failed one leaves nothing to close at the
  // framework's release.
  if (SUCCEEDED(hr)) FrameCloseAtFrameworkRelease(&AVDeviceLogClose);
  return hr;
}

void AVDeviceLogClose() { g_avLogger.Close(); }

void SetAVDeviceLogObserver(AVDeviceLogObserver observer) { g_avLogObserver.store(observer); }

void AVDeviceLogV(int level, const char* file, int line, const char* format, va_list args) {
  char text[kLineBytes];
  // A longer line is cut to 2047 bytes and the terminator.
  std::vsnprintf(text, sizeof(text), format, args);
  if (const AVDeviceLogObserver observer = g_avLogObserver.load(std::memory_order_acquire)) {
    observer(level, file, text);
  }
  g_avLogger.Write(level, file, line, text);
}

void AVDeviceLog(int level, const char* file, int line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  AVDeviceLogV(level, file, line, format, args);
  va_end(args);
}

void AVDeviceFilterLog(const char* file, int line, const char* format, va_list args) {
  AVDeviceLogV(kFilterLogLevel, file, line, format, args);
}

}  // namespace av_device
