#include "Sonvix/WAVDevice/AVDeviceLog.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "base/log/LogMessage.h"
#include "gantrel/framework/framelogger.h"

namespace av_device {

namespace {

constexpr size_t kLineBytes = 2048;
constexpr int kFilterLogLevel = 2;

std::mutex g_avOpenMutex;  // guards opening and closing
std::atomic<Corvalink::ILogMgr*> g_avLogMgr{nullptr};
std::atomic<uint64_t> g_avLogHandle{0};
std::atomic<AVDeviceLogObserver> g_avLogObserver{nullptr};

}  // namespace

HRESULT AVDeviceLogOpen(IUnknown* framework) {
  std::lock_guard<std::mutex> guard(g_avOpenMutex);
  if (g_avLogHandle.load() != 0) return S_OK;
  Corvalink::ILogMgr* mgr = nullptr;
  uint64_t handle = 0;
  const HRESULT hr = FrameOpenLogCenterLogger(framework, kAVDeviceLoggerName, 1, &mgr, &handle);
  if (FAILED(hr)) return hr;
  g_avLogMgr.store(mgr, std::memory_order_release);
  g_avLogHandle.store(handle, std::memory_order_release);
  FrameCloseAtFrameworkRelease(&AVDeviceLogClose);
  return hr;
}

void AVDeviceLogClose() {
  std::lock_guard<std::mutex> guard(g_avOpenMutex);
  const uint64_t handle = g_avLogHandle.exchange(0);
  if (handle == 0) return;
  g_avLogMgr.store(nullptr, std::memory_order_release);
  FrameCloseLogCenterLogger(handle);
}

void SetAVDeviceLogObserver(AVDeviceLogObserver observer) { g_avLogObserver.store(observer); }

void AVDeviceLogV(int level, const char* file, int line, const char* format, va_list args) {
  char text[kLineBytes];
  std::vsnprintf(text, sizeof(text), format, args);
  if (const AVDeviceLogObserver observer = g_avLogObserver.load(std::memory_order_acquire)) {
    observer(level, file, text);
  }
  Corvalink::ILogMgr* mgr = g_avLogMgr.load(std::memory_order_acquire);
  const uint64_t handle = g_avLogHandle.load(std::memory_order_acquire);
  const auto logLevel = static_cast<Corvalink::LogLevel>(level);
  if (mgr == nullptr || handle == 0 || mgr->GetLogLevel(handle) > logLevel) return;
  Corvalink::LogMessageGuard guard(mgr, handle, logLevel, file, line);
  guard.Printf("%s", text);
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
