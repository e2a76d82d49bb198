#include "windows/client/base/LogStatement.h"

#include <atomic>
#include <cstdarg>

namespace {

std::atomic<Corvalink::ILogMgr*> g_clientLogMgr{nullptr};
std::atomic<uint64_t> g_clientLogger{0};

// The record for one statement, or null when nothing is to be written.
Corvalink::ILogMessage* OpenClientRecord(const char* file, int line) {
  Corvalink::ILogMgr* manager = g_clientLogMgr.load(std::memory_order_acquire);
  const uint64_t logger = g_clientLogger.load(std::memory_order_acquire);
  if (manager == nullptr || logger == 0) return nullptr;
  if (manager->GetLogLevel(logger) > kClientLogLevel) return nullptr;
  return manager->CreateMessage(logger, kClientLogLevel, file, line);
}

}  // namespace

void SetClientLogBinding(Corvalink::ILogMgr* manager, uint64_t logger) {
  g_clientLogger.store(logger, std::memory_order_release);
  g_clientLogMgr.store(manager, std::memory_order_release);
}

void ClearClientLogBinding() {
  g_clientLogMgr.store(nullptr, std::memory_order_release);
  g_clientLogger.store(0, std::memory_order_release);
}

bool HasClientLogBinding() {
  return g_clientLogMgr.load(std::memory_order_acquire) != nullptr && g_clientLogger.load(std::memory_order_acquire) != 0;
}

int LogMessage_PrintfA(Corvalink::ILogMessage* holder, const char* format, ...) {
  if (holder == nullptr || format == nullptr) return 0;
  va_list args;
  va_start(args, format);
  holder->Printf(format, args);
  va_end(args);
  return 1;
}

int LogMessage_PrintfW(Corvalink::ILogMessage* holder, const wchar_t* format, ...) {
  if (holder == nullptr || format == nullptr) return 0;
  va_list args;
  va_start(args, format);
  holder->PrintfW(format, args);
  va_end(args);
  return 1;
}

int LogMessage_Commit(Corvalink::ILogMessage* holder) {
  if (holder == nullptr) return 0;
  delete holder;
  return 1;
}

void ClientLogA(const char* file, int line, const char* format, ...) {
  Corvalink::ILogMessage* record = OpenClientRecord(file, line);
  if (record == nullptr) return;
  if (format != nullptr) {
    va_list args;
    va_start(args, format);
    record->Printf(format, args);
    va_end(args);
  }
  LogMessage_Commit(record);
}

void ClientLogW(const char* file, int line, const wchar_t* format, ...) {
  Corvalink::ILogMessage* record = OpenClientRecord(file, line);
  if (record == nullptr) return;
  if (format != nullptr) {
    va_list args;
    va_start(args, format);
    record->PrintfW(format, args);
    va_end(args);
  }
  LogMessage_Commit(record);
}
