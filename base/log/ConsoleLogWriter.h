#pragma once
// The console writer (standard error, warnings yellow, errors red, whatever the
// terminal) and the debug writer (discards every line). Called only by a logger's
// writer thread; a console line is written under the stream's own lock so lines of
// different loggers never mix.
#include "base/log/LogDefine.h"

namespace Corvalink {

class LinuxConsoleLogWriter final : public ILogWriter {
 public:
  void Write(const char* data, uint32_t length, LogLevel level) override;
  // "1", "2", "3" for colours 1 to 3; "" for anything else.
  static const char* GetColorCode(int colour);
};

class LinuxDebugLogWriter final : public ILogWriter {
 public:
  explicit LinuxDebugLogWriter(const LoggerParam& param) : m_param(param) {}
  void Write(const char*, uint32_t, LogLevel) override {}

 private:
  LoggerParam m_param;
};

}  // namespace Corvalink
