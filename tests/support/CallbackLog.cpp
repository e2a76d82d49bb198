#include "tests/support/CallbackLog.h"

#include <cstdio>
#include <mutex>

namespace testsupport {

namespace {

std::mutex g_callbackLogLock;
std::vector<std::string> g_callbackLog;  // guarded by g_callbackLogLock

void Keep(std::string line) {
  std::lock_guard<std::mutex> guard(g_callbackLogLock);
  g_callbackLog.push_back(std::move(line));
}

std::string Format(const char* format, va_list args) {
  char text[1024];
  std::vsnprintf(text, sizeof text, format, args);
  return text;
}

}  // namespace

void LogSourceLine(const char* source, int /*line*/, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = Format(format, args);
  va_end(args);
  Keep(std::string(source) + ": " + text);
}

void LogFileLineV(const char* /*file*/, int /*line*/, const char* format, va_list args) { Keep(Format(format, args)); }

std::vector<std::string> TakeCallbackLog() {
  std::lock_guard<std::mutex> guard(g_callbackLogLock);
  std::vector<std::string> lines;
  lines.swap(g_callbackLog);
  return lines;
}

size_t CountCallbackLog(const std::string& part) {
  std::lock_guard<std::mutex> guard(g_callbackLogLock);
  size_t count = 0;
  for (const std::string& line : g_callbackLog) count += line.find(part) != std::string::npos ? 1 : 0;
  return count;
}

}  // namespace testsupport
