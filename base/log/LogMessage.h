#pragma once
// One log line being written (LogMessage) and the scope object of a log statement
// (LogMessageGuard). A record belongs to the thread that runs the statement; it writes
// its header when created and hands the finished line to its manager when destroyed.
//
//   CORVA_LOG(mgr, handle, LOG_LEVEL_TRACE, "joined %s", name);
//
// A statement below the logger's level costs one GetLogLevel call: nothing is
// allocated and no argument is formatted.
#include <memory>

#include "base/log/LogDefine.h"
#include "base/log/LogStream.h"

namespace Corvalink {

class LogMessage final : public ILogMessage {
 public:
  LogMessage(ILogMgr* mgr, const char* prefix, uint64_t handle, LogLevel level, const char* file, int line);
  ~LogMessage() override;  // commits the line
  LogMessage(const LogMessage&) = delete;
  LogMessage& operator=(const LogMessage&) = delete;

  void Printf(const char* format, va_list args) override;
  void PrintfW(const wchar_t* format, va_list args) override;
  void Print(IPrintableObject* object) override;
  // Created on first use; width-formatted numbers pad with "0".
  std::ostream& GetStream() override;

  // Records are recycled per thread, so a steady stream of statements allocates nothing.
  static void* operator new(size_t size);
  static void operator delete(void* p);

 private:
  void Init(const char* prefix, const char* file, int line);
  void Commit();
  int Length() const { return m_stream ? m_stream->GetBuf()->GetLength() : m_length; }
  void Append(const char* text, int n);

  uint64_t m_handle;
  std::unique_ptr<LogStream> m_stream;
  LogLevel m_level;
  int m_headerLength = 0;
  ILogMgr* m_mgr;
  // Characters stored while no stream exists yet.
  int m_length = 0;
  char m_buffer[kLogLineBytes];
};

class LogMessageGuard {
 public:
  LogMessageGuard(ILogMgr* mgr, uint64_t handle, LogLevel level, const char* file, int line);
  ~LogMessageGuard();  // commits the line
  LogMessageGuard(const LogMessageGuard&) = delete;
  LogMessageGuard& operator=(const LogMessageGuard&) = delete;

  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

 private:
  ILogMessage* m_message = nullptr;
};

// The letter of a level in a line ("?" outside 1 to 5).
char LogLevelLetter(int level);
// The name of a level ("INFO" ... "FATAL"; "" outside 1 to 5).
const char* LogLevelName(int level);

}  // namespace Corvalink

#define CORVA_LOG(mgr, handle, level, ...)                                                  \
  do {                                                                                      \
    ::Corvalink::ILogMgr* corvaLogMgr_ = (mgr);                                             \
    const uint64_t corvaLogHandle_ = (handle);                                              \
    if (corvaLogMgr_ && corvaLogHandle_ && corvaLogMgr_->GetLogLevel(corvaLogHandle_) <= (level)) { \
      ::Corvalink::LogMessageGuard corvaLogGuard_(corvaLogMgr_, corvaLogHandle_, (level), __FILE__, __LINE__); \
      corvaLogGuard_.Printf(__VA_ARGS__);                                                   \
    }                                                                                       \
  } while (0)
