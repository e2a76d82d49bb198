#pragma once
// The factory of the built-in writers. The first factory constructed becomes the
// process-wide one until it is destroyed; InstallLinuxLogWriterFactory makes it.
// Writers it creates belong to the caller (a logger), which deletes them.
#include "base/log/LogDefine.h"

namespace Corvalink {

class LogWriterFactory {
 public:
  LogWriterFactory();
  LogWriterFactory(const LogWriterFactory&) = delete;
  LogWriterFactory& operator=(const LogWriterFactory&) = delete;

  virtual ILogWriter* CreateFileWriter(const LoggerParam* param);
  virtual ILogWriter* CreateConsoleWriter(const LoggerParam* param);
  virtual ILogWriter* CreateDebugWriter(const LoggerParam* param);

  // type 1 file, 2 console, 4 debug; null for anything else.
  ILogWriter* CreateWriter(uint32_t type, const LoggerParam* param);
  // The registered factory; null before one exists and after it was destroyed.
  static LogWriterFactory* GetInstance();

 protected:
  // Deregisters itself; only a subclass is ever destroyed.
  ~LogWriterFactory();
};

class LinuxLogWriterFactory final : public LogWriterFactory {
 public:
  ~LinuxLogWriterFactory() = default;
  ILogWriter* CreateFileWriter(const LoggerParam* param) override;
  ILogWriter* CreateConsoleWriter(const LoggerParam* param) override;
  ILogWriter* CreateDebugWriter(const LoggerParam* param) override;
};

}  // namespace Corvalink
