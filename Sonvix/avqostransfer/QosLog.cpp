/*
 * Formats log lines and sends them to an optional observer and then to the stream logger. QosLog
 * serves this library's own lines, while CcLogToQosLog brings in the congestion-control lines, and
 * both end in WriteQosLine. QosLogOpen connects that second source only once the logger is open,
 * and QosLogClose undoes the steps in reverse.
 */
#include "Sonvix/avqostransfer/QosLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "Sonvix/congestionController/CcLog.h"
#include "gantrel/framework/framelogger.h"

namespace avqos_transfer {

namespace {

FrameStreamLogger g_qosLogger(kQosLoggerName);
std::atomic<QosLogObserver> g_qosLogObserver{nullptr};

void WriteQosLine(int level, const char* file, int line, const char* text) {
  // Loaded once into a local, so an observer cleared by another thread between test and call
  // cannot lead to a null call.
  if (const QosLogObserver observer = g_qosLogObserver.load(std::memory_order_acquire)) observer(level, text);
  g_qosLogger.Write(level, file, line, text);
}

// The congestion-control lines keep their own file and line; a level the stream logger
// does not know is dropped.
void CcLogToQosLog(int level, const char* file, int line, const char* format, va_list args) {
  if (level < bitrate_controller::CC_LOG_INFO || level > bitrate_controller::CC_LOG_FATAL) return;
  char text[bitrate_controller::kCcLogTextBytes];
  // The output is cut to the buffer and still terminated, so an overlong line loses its end only.
  std::vsnprintf(text, sizeof(text), format, args);
  WriteQosLine(level, file, line, text);
}

}  // namespace

HRESULT QosLogOpen(IUnknown* framework) {
  const HRESULT hr = g_qosLogger.Open(framework);
  if (FAILED(hr)) return hr;
  bitrate_controller::SetCcLogCallback(&CcLogToQosLog);
  // Ties the close to the framework's release, so the logger does not outlive the framework it was
  // registered with.
  FrameCloseAtFrameworkRelease(&QosLogClose);
  return hr;
}

void QosLogClose() {
  if (!g_qosLogger.IsOpen()) return;
  // Removed only if it is still this one, so a callback installed by someone else in the meantime
  // survives.
  if (bitrate_controller::GetCcLogCallback() == &CcLogToQosLog) bitrate_controller::SetCcLogCallback(nullptr);
  g_qosLogger.Close();
}

void SetQosLogObserver(QosLogObserver observer) { g_qosLogObserver.store(observer, std::memory_order_release); }

void QosLog(int level, const char* file, int line, const char* format, ...) {
  // With nobody to receive the line, the cost of formatting is saved.
  if (g_qosLogObserver.load(std::memory_order_acquire) == nullptr && !g_qosLogger.IsOpen()) {
    return;
  }
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  WriteQosLine(level, file, line, text);
}

}  // namespace avqos_transfer
