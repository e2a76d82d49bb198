#include "rfb/Logger.h"

#include <strings.h>

#include <cstdio>
#include <mutex>

namespace rfb {

namespace {

constexpr int kLoggerLineBytes = 4096;

std::mutex& LoggerListLock() {
  static std::mutex lock;
  return lock;
}
Logger* g_loggers = nullptr;

}  // namespace

Logger::Logger(const char* name_) : name(name_) {}

Logger::~Logger() {
  std::lock_guard<std::mutex> guard(LoggerListLock());
  for (Logger** at = &g_loggers; *at; at = &(*at)->next) {
    if (*at == this) {
      *at = next;
      break;
    }
  }
}

void Logger::Printf(int level, const char* logname, const char* format, ...) {
  va_list args;
  va_start(args, format);
  vPrintf(level, logname, format, args);
  va_end(args);
}

void Logger::vPrintf(int level, const char* logname, const char* format, va_list args) {
  char buffer[kLoggerLineBytes];
  std::vsnprintf(buffer, kLoggerLineBytes - 1, format, args);
  write(level, logname, buffer);
}

void Logger::Register() {
  std::lock_guard<std::mutex> guard(LoggerListLock());
  if (registered) return;
  registered = true;
  next = g_loggers;
  g_loggers = this;
}

Logger* Logger::find(const char* name) {
  if (!name) return nullptr;
  std::lock_guard<std::mutex> guard(LoggerListLock());
  for (Logger* at = g_loggers; at; at = at->next) {
    if (strcasecmp(at->name, name) == 0) return at;
  }
  return nullptr;
}

}  // namespace rfb
