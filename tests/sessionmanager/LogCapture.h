#pragma once
// Collects the session manager's log records while a test runs.
#include <mutex>
#include <string>
#include <vector>

#include "gantrel/sessionmanager/SessionLog.h"

struct CapturedLog {
  std::string logger;
  int level;
  std::string text;
};

class LogCapture {
 public:
  LogCapture() {
    {
      // A working thread may still log a line of the previous capture.
      std::lock_guard<std::mutex> hold(Mutex());
      Records().clear();
    }
    SetSessLogSink(&LogCapture::Sink);
  }
  ~LogCapture() { SetSessLogSink(nullptr); }

  std::vector<CapturedLog> records() {
    std::lock_guard<std::mutex> hold(Mutex());
    return Records();
  }
  bool Contains(const std::string& text) {
    for (const auto& r : records())
      if (r.text == text) return true;
    return false;
  }
  size_t CountStartingWith(const std::string& prefix) {
    size_t n = 0;
    for (const auto& r : records()) n += r.text.compare(0, prefix.size(), prefix) == 0;
    return n;
  }
  bool HasPrefix(const std::string& prefix) { return CountStartingWith(prefix) > 0; }

 private:
  static std::mutex& Mutex() {
    static std::mutex m;
    return m;
  }
  static std::vector<CapturedLog>& Records() {
    static std::vector<CapturedLog> r;
    return r;
  }
  static void Sink(const char* logger, int level, const char*, int, const char* text) {
    std::lock_guard<std::mutex> hold(Mutex());
    Records().push_back({logger, level, text});
  }
};
