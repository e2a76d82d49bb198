#pragma once
// Types and interfaces of the stream-logging library: levels, a logger's parameters,
// records, writers, loggers and the process-wide manager.
#include <cstdarg>
#include <cstdint>
#include <ostream>
#include <string>

namespace Corvalink {

enum LogLevel : int32_t {
  LOG_LEVEL_INFO = 1,
  LOG_LEVEL_TRACE = 2,
  LOG_LEVEL_WARNING = 3,
  LOG_LEVEL_ERROR = 4,
  LOG_LEVEL_FATAL = 5,
};

enum LogWriterType : uint32_t {
  LOG_WRITER_FILE = 1,
  LOG_WRITER_CONSOLE = 2,
  LOG_WRITER_DEBUG = 4,
};

// A finished line is at most this many bytes including CR LF and the closing zero.
inline constexpr int kLogLineBytes = 4096;
// Characters a line holds before CR LF and its zero are added.
inline constexpr int kLogLineCapacity = 4093;

// The parameters of one logger, copied whole by the logger and its writers.
struct LoggerParam {
  // Root of the logger's files, ending in "/"; empty means the user's log root.
  std::string szFolder;
  // Unique name of the logger (at most 63 characters) and first part of its file names.
  char szName[64] = {};
  uint32_t dwWriterTypes = LOG_WRITER_FILE;
  uint8_t bScramble = 0;
};

class IPrintableObject {
 public:
  virtual ~IPrintableObject() = default;
  virtual const char* ToString() = 0;
};

// One line being written by one thread; deleting it commits the line.
class ILogMessage {
 public:
  virtual ~ILogMessage() = default;
  virtual void Printf(const char* format, va_list args) = 0;
  virtual void PrintfW(const wchar_t* format, va_list args) = 0;
  virtual void Print(IPrintableObject* object) = 0;
  virtual std::ostream& GetStream() = 0;
};

// An output of finished lines; called only by its logger's writer thread.
class ILogWriter {
 public:
  virtual ~ILogWriter() = default;
  virtual void Write(const char* data, uint32_t length, LogLevel level) = 0;
  // Pushes buffered output to its destination; the writer thread calls it whenever its
  // queue runs empty and before it releases an ERROR or FATAL statement.
  virtual void Flush() {}
};

class ILogMgr {
 public:
  virtual uint64_t CreateLogger(const LoggerParam* param, LogLevel level) = 0;
  virtual void DestroyLogger(uint64_t handle) = 0;
  virtual bool AddLogWriter(uint64_t handle, ILogWriter* writer) = 0;
  virtual bool RemoveLogWriter(uint64_t handle, ILogWriter* writer) = 0;
  virtual bool AddLogWriterByName(const char* name, ILogWriter* writer) = 0;
  virtual bool RemoveLogWriterByName(const char* name, ILogWriter* writer) = 0;
  virtual void WriteLog(uint64_t handle, const char* data, uint32_t length, LogLevel level) = 0;
  virtual void SetLogLevel(uint64_t handle, LogLevel level) = 0;
  virtual LogLevel GetLogLevel(uint64_t handle) = 0;
  virtual void SetLogSaveDays(uint32_t days) = 0;
  virtual ILogMessage* CreateMessage(uint64_t handle, LogLevel level, const char* file, int line) = 0;
  virtual void SetPrefix(const char* prefix) = 0;
  virtual void SetAllLogLevels(LogLevel level) = 0;

 protected:
  ~ILogMgr() = default;
};

class ILogger {
 public:
  virtual void Init(ILogMgr* owner, uint64_t handle, const LoggerParam* param) = 0;
  virtual void Uninit() = 0;
  virtual bool AddLogWriter(ILogWriter* writer) = 0;
  virtual bool RemoveLogWriter(ILogWriter* writer) = 0;
  virtual void WriteLog(const char* data, uint32_t length, LogLevel level) = 0;
  virtual void SetHandle(uint64_t handle) = 0;
  virtual void SetParam(const LoggerParam* param) = 0;
  virtual uint64_t GetHandle() = 0;
  virtual std::string GetName() = 0;

 protected:
  ~ILogger() = default;
};

// The process-wide manager, created on first use; released by ReleaseLogMgr.
ILogMgr* GetLogMgr();
void ReleaseLogMgr();

}  // namespace Corvalink
