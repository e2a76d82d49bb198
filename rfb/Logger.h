#pragma once
// A target of the RFB log channels. Registered loggers form one process-wide list,
// found by name without regard to case. write may be called from any thread.
#include <cstdarg>

namespace rfb {

class Logger {
 public:
  explicit Logger(const char* name);
  virtual ~Logger();
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  virtual void write(int level, const char* logname, const char* text) = 0;

  // Formats at most 4094 characters (longer output is cut), then writes.
  void Printf(int level, const char* logname, const char* format, ...) __attribute__((format(printf, 4, 5)));
  void vPrintf(int level, const char* logname, const char* format, va_list args);

  // Joins the list once; a second call does nothing.
  void Register();
  static Logger* find(const char* name);

  const char* getName() const { return name; }

 protected:
  bool registered = false;
  const char* name;
  Logger* next = nullptr;
};

}  // namespace rfb
