#include "Sonvix/wmultiavmp/AvmpLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "base/log/LogMessage.h"
#include "gantrel/framework/framelogger.h"

namespace wmultiavmp {

namespace {

std::mutex g_avmpOpenMutex;  // guards opening and closing
std::atomic<Corvalink::ILogMgr*> g_avmpLogMgr{nullptr};
std::atomic<uint64_t> g_avmpLogHandle{0};
std::atomic<AvmpLogObserver> g_avmpLogObserver{nullptr};

}  // namespace

HRESULT AvmpLogOpen(IUnknown* framework) {
  std::lock_guard<std::mutex> guard(g_avmpOpenMutex);
  if (g_avmpLogHandle.load() != 0) return S_OK;
  Corvalink::ILogMgr* mgr = nullptr;
  uint64_t handle = 0;
  const HRESULT hr = FrameOpenLogCenterLogger(framework, kAvmpLoggerName, 1, &mgr, &handle);
  if (FAILED(hr)) return hr;
  g_avmpLogMgr.store(mgr, std::memory_order_release);
  g_avmpLogHandle.store(handle, std::memory_order_release);
  FrameCloseAtFrameworkRelease(&AvmpLogClose);
  return hr;
}

void AvmpLogClose() {
  std::lock_guard<std::mutex> guard(g_avmpOpenMutex);
  const uint64_t handle = g_avmpLogHandle.exchange(0);
  if (handle == 0) return;
  g_avmpLogMgr.store(nullptr, std::memory_order_release);
  FrameCloseLogCenterLogger(handle);
}

void SetAvmpLogObserver(AvmpLogObserver observer) { g_avmpLogObserver.store(observer, std::memory_order_release); }

void AvmpLog(int level, const char* file, int line, const char* format, ...) {
  const AvmpLogObserver observer = g_avmpLogObserver.load(std::memory_order_acquire);
  if (observer == nullptr && g_avmpLogHandle.load(std::memory_order_acquire) == 0) return;
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  if (observer) observer(level, text);
  Corvalink::ILogMgr* mgr = g_avmpLogMgr.load(std::memory_order_acquire);
  const uint64_t handle = g_avmpLogHandle.load(std::memory_order_acquire);
  const auto logLevel = static_cast<Corvalink::LogLevel>(level);
  if (mgr == nullptr || handle == 0 || mgr->GetLogLevel(handle) > logLevel) return;
  Corvalink::LogMessageGuard guard(mgr, handle, logLevel, file, line);
  guard.Printf("%s", text);
}

}  // namespace wmultiavmp
