#include "Sonvix/avqostransfer/QosLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "Sonvix/congestionController/CcLog.h"
#include "base/log/LogMessage.h"
#include "gantrel/framework/framelogger.h"

namespace avqos_transfer {

namespace {

std::mutex g_openMutex;  // guards opening and closing
std::atomic<Corvalink::ILogMgr*> g_qosLogMgr{nullptr};
std::atomic<uint64_t> g_qosLogHandle{0};
std::atomic<QosLogObserver> g_qosLogObserver{nullptr};

void WriteQosLine(int level, const char* file, int line, const char* text) {
  if (const QosLogObserver observer = g_qosLogObserver.load(std::memory_order_acquire)) observer(level, text);
  Corvalink::ILogMgr* mgr = g_qosLogMgr.load(std::memory_order_acquire);
  const uint64_t handle = g_qosLogHandle.load(std::memory_order_acquire);
  const auto logLevel = static_cast<Corvalink::LogLevel>(level);
  if (mgr == nullptr || handle == 0 || mgr->GetLogLevel(handle) > logLevel) return;
  Corvalink::LogMessageGuard guard(mgr, handle, logLevel, file, line);
  guard.Printf("%s", text);
}

// The congestion-control lines keep their own file and line; a level the stream logger
// does not know is dropped.
void CcLogToQosLog(int level, const char* file, int line, const char* format, va_list args) {
  if (level < bitrate_controller::CC_LOG_INFO || level > bitrate_controller::CC_LOG_FATAL) return;
  char text[bitrate_controller::kCcLogTextBytes];
  std::vsnprintf(text, sizeof(text), format, args);
  WriteQosLine(level, file, line, text);
}

}  // namespace

HRESULT QosLogOpen(IUnknown* framework) {
  std::lock_guard<std::mutex> guard(g_openMutex);
  if (g_qosLogHandle.load() != 0) return S_OK;
  Corvalink::ILogMgr* mgr = nullptr;
  uint64_t handle = 0;
  const HRESULT hr = FrameOpenLogCenterLogger(framework, kQosLoggerName, 1, &mgr, &handle);
  if (FAILED(hr)) return hr;
  g_qosLogMgr.store(mgr, std::memory_order_release);
  g_qosLogHandle.store(handle, std::memory_order_release);
  FrameCloseAtFrameworkRelease(&QosLogClose);
  bitrate_controller::SetCcLogCallback(&CcLogToQosLog);
  return hr;
}

void QosLogClose() {
  std::lock_guard<std::mutex> guard(g_openMutex);
  const uint64_t handle = g_qosLogHandle.exchange(0);
  if (handle == 0) return;
  if (bitrate_controller::GetCcLogCallback() == &CcLogToQosLog) bitrate_controller::SetCcLogCallback(nullptr);
  g_qosLogMgr.store(nullptr, std::memory_order_release);
  FrameCloseLogCenterLogger(handle);
}

void SetQosLogObserver(QosLogObserver observer) { g_qosLogObserver.store(observer, std::memory_order_release); }

void QosLog(int level, const char* file, int line, const char* format, ...) {
  if (g_qosLogObserver.load(std::memory_order_acquire) == nullptr && g_qosLogHandle.load(std::memory_order_acquire) == 0) {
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
