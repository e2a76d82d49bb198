#pragma once
// The framework's own log lines. They go to the framework logger once start-up has
// opened it; while it is not open nothing is written.
//
// Threads: any thread may log. The logger is installed and removed at start-up and
// release; a read/write lock keeps it alive for every write in progress. A line below
// the logger's level is neither formatted nor allocated.
#include <cstdarg>
#include <cstdint>

// Where the framework's lines go: the framework's stream logger, or a test's capture.
class IFrameLogSink {
 public:
  // file is the source path as compiled; the logger keeps its base name.
  virtual void WriteFrameLog(int level, const char* file, int line, const char* text) = 0;
  // Whether a line of this level is written at all; nothing is formatted otherwise.
  virtual bool IsFrameLogEnabled(int /*level*/) { return true; }
  // Formats the line once. By default into a line-sized buffer handed to WriteFrameLog.
  virtual void WriteFrameLogV(int level, const char* file, int line, const char* format, va_list args)
      __attribute__((format(printf, 5, 0)));

 protected:
  ~IFrameLogSink() = default;
};

// The level of every line of the framework's own code.
constexpr int kFrameLogLevel = 2;

// Opens (non-null) or closes (null) the framework logger; returns the previous one.
IFrameLogSink* SetFrameLogSink(IFrameLogSink* sink);

void FrameLog(int level, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

#define FRAME_LOG(...) FrameLog(kFrameLogLevel, __FILE__, __LINE__, __VA_ARGS__)
