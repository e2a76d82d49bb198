#pragma once
// A named log channel of the RFB core, a process-wide object that joins the list of
// channels when it is built (before main). It writes a line when a logger is bound and
// the line's level is at most the channel's level (error 0, info 30, debug 100).
// Binding ("Log", SetLogParams) may run on one thread while others write: the logger
// and level are atomic.
#include <atomic>
#include <cstdarg>

#include "rfb/Configuration.h"
#include "rfb/Logger.h"

namespace rfb {

class LogWriter {
 public:
  static constexpr int LEVEL_ERROR = 0;
  static constexpr int LEVEL_INFO = 30;
  static constexpr int LEVEL_DEBUG = 100;

  explicit LogWriter(const char* name);
  ~LogWriter();
  LogWriter(const LogWriter&) = delete;
  LogWriter& operator=(const LogWriter&) = delete;

  void setLog(Logger* logger_) { logger.store(logger_, std::memory_order_release); }
  void setLevel(int level_) { level.store(level_, std::memory_order_release); }
  int getLevel() const { return level.load(std::memory_order_acquire); }
  const char* getName() const { return name; }

  void write(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void error(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void info(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void debug(const char* format, ...) __attribute__((format(printf, 2, 3)));

  static LogWriter* find(const char* name);
  // "<channel>:<logger>:<level>"; channel "*" binds every channel. False when the text
  // does not have three parts or the channel is unknown (both written to stderr).
  static bool SetLogParams(const char* params);

 private:
  void vwrite(int level, const char* format, va_list args);

  const char* name;
  std::atomic<int> level{0};
  std::atomic<Logger*> logger{nullptr};
  LogWriter* next = nullptr;
};

// "Log": a comma-separated list of SetLogParams items; setting it first unbinds every
// channel ("*::0"). The first failing item ends the set; earlier items stay applied.
class LogParameter : public StringParameter {
 public:
  LogParameter();
  bool setParam(const char* v) override;
  using StringParameter::setParam;
};

extern LogParameter logParams;

}  // namespace rfb
