#include "windows/assistant/AssistantLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "gantrel/framework/framelogger.h"

namespace kelpdesk {

namespace {

constexpr size_t kLineBytes = 2048;

std::atomic<IWLog*> g_assistantLog{nullptr};
FrameStreamLogger g_centreLogger(kAssistantLoggerName);

}  // namespace

HRESULT OpenAssistantLog(IUnknown* framework) {
  const HRESULT opened = g_centreLogger.Open(framework);
  if (SUCCEEDED(opened)) FrameCloseAtFrameworkRelease(&CloseAssistantLog);
  return opened;
}

void CloseAssistantLog() { g_centreLogger.Close(); }

void SetAssistantLog(IWLog* log) { g_assistantLog.store(log, std::memory_order_release); }

void ClearAssistantLog() { g_assistantLog.store(nullptr, std::memory_order_release); }

void AssistantLog(LogFormat format, ...) {
  IWLog* log = g_assistantLog.load(std::memory_order_acquire);
  if ((log == nullptr && !g_centreLogger.IsOpen()) || format.text == nullptr) return;
  char text[kLineBytes];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format.text, args);
  va_end(args);
  if (log != nullptr) log->LevelPrintf(kAssistantLogLevel, "%s", text);
  g_centreLogger.Write(kAssistantLogLevel, format.file, format.line, text);
}

}  // namespace kelpdesk
