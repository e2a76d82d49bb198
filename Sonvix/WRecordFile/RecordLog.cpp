#include "Sonvix/WRecordFile/RecordLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "base/log/LogMessage.h"
#include "gantrel/framework/framelogger.h"

namespace wrecordfile {

namespace {

constexpr size_t kLineBytes = 2048;
constexpr int kRecordLogLevel = 2;

std::mutex g_recordOpenMutex;  // guards opening and closing
std::atomic<Corvalink::ILogMgr*> g_recordLogMgr{nullptr};
std::atomic<uint64_t> g_recordLogHandle{0};
std::atomic<RecordLogObserver> g_recordLogObserver{nullptr};

}  // namespace

HRESULT RecordLogOpen(IUnknown* framework) {
  std::lock_guard<std::mutex> guard(g_recordOpenMutex);
  if (g_recordLogHandle.load() != 0) return S_OK;
  Corvalink::ILogMgr* mgr = nullptr;
  uint64_t handle = 0;
  const HRESULT hr = FrameOpenLogCenterLogger(framework, kRecordLoggerName, 1, &mgr, &handle);
  if (FAILED(hr)) return hr;
  g_recordLogMgr.store(mgr, std::memory_order_release);
  g_recordLogHandle.store(handle, std::memory_order_release);
  FrameCloseAtFrameworkRelease(&RecordLogClose);
  return hr;
}

void RecordLogClose() {
  std::lock_guard<std::mutex> guard(g_recordOpenMutex);
  const uint64_t handle = g_recordLogHandle.exchange(0);
  if (handle == 0) return;
  g_recordLogMgr.store(nullptr, std::memory_order_release);
  FrameCloseLogCenterLogger(handle);
}

bool RecordLogIsOpen() { return g_recordLogHandle.load() != 0; }

void SetRecordLogObserver(RecordLogObserver observer) { g_recordLogObserver.store(observer); }

void RecordLog(const char* source, int line, const char* format, ...) {
  char text[kLineBytes];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  if (const RecordLogObserver observer = g_recordLogObserver.load(std::memory_order_acquire)) observer(source, text);
  // The open/close lock keeps the manager alive while the line is written.
  std::lock_guard<std::mutex> guard(g_recordOpenMutex);
  Corvalink::ILogMgr* mgr = g_recordLogMgr.load(std::memory_order_acquire);
  const uint64_t handle = g_recordLogHandle.load(std::memory_order_acquire);
  const auto logLevel = static_cast<Corvalink::LogLevel>(kRecordLogLevel);
  if (mgr == nullptr || handle == 0 || mgr->GetLogLevel(handle) > logLevel) return;
  Corvalink::LogMessageGuard lineGuard(mgr, handle, logLevel, source, line);
  lineGuard.Printf("%s", text);
}

}  // namespace wrecordfile
