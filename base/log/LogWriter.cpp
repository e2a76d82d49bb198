/*
 * Registers one process-wide writer factory and maps writer type bits to its create methods. A
 * logger calls CreateWriter, which dispatches to the virtual methods that the Linux factory
 * overrides.
 */
#include "base/log/LogWriter.h"

#include <atomic>

#include "base/log/ConsoleLogWriter.h"
#include "base/log/FileLogWriter.h"

namespace Corvalink {
namespace {
std::atomic<LogWriterFactory*> g_factory{nullptr};
}

LogWriterFactory::LogWriterFactory() {
  LogWriterFactory* none = nullptr;
  // Succeeds only while no factory is registered; a second one leaves the first in place.
  g_factory.compare_exchange_strong(none, this);
}

LogWriterFactory::~LogWriterFactory() {
  LogWriterFactory* self = this;
  // Clears the pointer only if it refers to this object, so destroying an unregistered factory
  // changes nothing.
  g_factory.compare_exchange_strong(self, nullptr);
}

ILogWriter* LogWriterFactory::CreateFileWriter(const LoggerParam*) { return nullptr; }
ILogWriter* LogWriterFactory::CreateConsoleWriter(const LoggerParam*) { return nullptr; }
ILogWriter* LogWriterFactory::CreateDebugWriter(const LoggerParam*) { return nullptr; }

// Takes a single type bit: a combination such as 1 | 2 = 3 matches no case and gives null.
ILogWriter* LogWriterFactory::CreateWriter(uint32_t type, const LoggerParam* param) {
  switch (type) {
    case LOG_WRITER_FILE:
      return CreateFileWriter(param);
    case LOG_WRITER_CONSOLE:
      return CreateConsoleWriter(param);
    case LOG_WRITER_DEBUG:
      return CreateDebugWriter(param);
    default:
      return nullptr;
  }
}

LogWriterFactory* LogWriterFactory::GetInstance() { return g_factory.load(); }

ILogWriter* LinuxLogWriterFactory::CreateFileWriter(const LoggerParam* param) {
  return param ? new LinuxFileLogWriter(*param) : nullptr;
}

ILogWriter* LinuxLogWriterFactory::CreateConsoleWriter(const LoggerParam*) { return new LinuxConsoleLogWriter(); }

ILogWriter* LinuxLogWriterFactory::CreateDebugWriter(const LoggerParam* param) {
  return param ? new LinuxDebugLogWriter(*param) : nullptr;
}

}  // namespace Corvalink
