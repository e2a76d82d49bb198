#pragma once
// The file writer: appends lines to "<root>/log/YYYY-MM-DD/<name>-<host>-HH-MM-SS.log",
// moving to a new file on the first line of a new local date and after a size limit.
// A file is never shared: when the name is taken (another instance started in the same
// second), the writer's file adds its process id ("...-HH-MM-SS-PID.log"), then a count.
// Every line is flushed to the file as it is written. Called only by its logger's writer
// thread, under the logger's lock: no lock of its own.
#include <cstdio>
#include <string>

#include "base/log/LogDefine.h"

namespace Corvalink {

// The folder that holds a logger's day folders, ending in "/".
std::string LogFolderOf(const LoggerParam& param);

class CPFileLogWriter : public ILogWriter {
 public:
  static constexpr uint32_t kDefaultRotateBytes = 10 * 1024 * 1024;

  explicit CPFileLogWriter(const LoggerParam& param);
  void Write(const char* data, uint32_t length, LogLevel level) override;

  // The size after which the next line opens a new file (10 MiB unless set).
  void SetRotateBytes(uint32_t bytes) { m_rotateBytes = bytes; }
  // The file lines go to now; empty while none is open.
  const std::string& GetFilePath() const { return m_path; }

  virtual void OpenFile() = 0;
  virtual void CloseFile() = 0;
  virtual uint32_t WriteFile(const char* data, uint32_t length) = 0;
  virtual bool IsFileOpen() = 0;
  void CheckFileSize();
  void CheckDate();

 protected:
  // The path of a file opened now, creating its folders (mode 0700) on the way.
  std::string MakeFilePath();

  uint32_t m_bytesWritten = 0;
  LoggerParam m_param;
  int64_t m_lastCheckSecond = 0;
  int64_t m_lastDayKey = 0;
  uint32_t m_rotateBytes = kDefaultRotateBytes;
  std::string m_path;
};

class LinuxFileLogWriter final : public CPFileLogWriter {
 public:
  explicit LinuxFileLogWriter(const LoggerParam& param) : CPFileLogWriter(param) {}
  ~LinuxFileLogWriter() override;

  void OpenFile() override;
  void CloseFile() override;
  uint32_t WriteFile(const char* data, uint32_t length) override;
  bool IsFileOpen() override { return m_file != nullptr; }
  void Flush() override;

 private:
  FILE* m_file = nullptr;
};

}  // namespace Corvalink
