/*
 * Sends each log line to the installed callback or, without one, to the process's logger. The
 * callback pointer is the one piece of state here and is read once per line, so a swap takes
 * effect from the next line on.
 */
#include "Sonvix/congestionController/CcLog.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "base/log/LogDefine.h"
#include "base/log/LogMessage.h"

namespace bitrate_controller {

namespace {
std::atomic<CcLogCallback> g_ccLogCallback{nullptr};
}  // namespace

// The release store pairs with the acquire load: a thread that sees the pointer also sees what the
// installing thread wrote before it.
void SetCcLogCallback(CcLogCallback callback) { g_ccLogCallback.store(callback, std::memory_order_release); }

CcLogCallback GetCcLogCallback() { return g_ccLogCallback.load(std::memory_order_acquire); }

void CcLogWrite(int level, const char* file, int line, const char* format, ...) {
  const CcLogCallback callback = GetCcLogCallback();
  va_list args;
  va_start(args, format);
  if (callback != nullptr) {
    callback(level, file, line, format, args);
  } else {
    CcLogToDefaultLogger(level, file, line, format, args);
  }
  va_end(args);
}

void CcLogToDefaultLogger(int level, const char* file, int line, const char* format, va_list args) {
  if (level < CC_LOG_INFO || level > CC_LOG_FATAL) return;
  Corvalink::ILogMgr* mgr = Corvalink::GetLogMgr();
  if (mgr == nullptr) return;
  // Asked each time: the QoS library may have registered the name, or closed it, since.
  Corvalink::LoggerParam param;
  std::strncpy(param.szName, kCcDefaultLoggerName, sizeof(param.szName) - 1);
  param.dwWriterTypes = Corvalink::LOG_WRITER_FILE;
  const uint64_t handle = mgr->CreateLogger(&param, Corvalink::LOG_LEVEL_TRACE);
  const auto logLevel = static_cast<Corvalink::LogLevel>(level);
  if (handle == 0 || mgr->GetLogLevel(handle) > logLevel) return;
  char text[kCcLogTextBytes];
  std::vsnprintf(text, sizeof(text), format, args);
  Corvalink::LogMessageGuard guard(mgr, handle, logLevel, file, line);
  // The text is already formatted; passed as the format itself, a percent sign in it would be read
  // as a conversion.
  guard.Printf("%s", text);
}

}  // namespace bitrate_controller
