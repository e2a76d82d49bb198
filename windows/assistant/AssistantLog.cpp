#include "windows/assistant/AssistantLog.h"

#include <atomic>
#include <cstdarg>

namespace kelpdesk {

namespace {
std::atomic<IWLog*> g_assistantLog{nullptr};
}  // namespace

void SetAssistantLog(IWLog* log) { g_assistantLog.store(log, std::memory_order_release); }

void ClearAssistantLog() { g_assistantLog.store(nullptr, std::memory_order_release); }

void AssistantLog(const char* format, ...) {
  IWLog* log = g_assistantLog.load(std::memory_order_acquire);
  if (log == nullptr || format == nullptr) return;
  va_list args;
  va_start(args, format);
  log->LevelVPrintf(kAssistantLogLevel, format, args);
  va_end(args);
}

}  // namespace kelpdesk
