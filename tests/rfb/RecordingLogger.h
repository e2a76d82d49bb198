#pragma once
// A logger that keeps what the channels bound to it write, as "channel|level|text".
#include <mutex>
#include <string>
#include <vector>

#include "rfb/Logger.h"

class RecordingLogger : public rfb::Logger {
 public:
  explicit RecordingLogger(const char* loggerName) : rfb::Logger(loggerName) { Register(); }
  void write(int level, const char* logname, const char* text) override {
    std::lock_guard<std::mutex> guard(lock);
    lines.push_back(std::string(logname) + "|" + std::to_string(level) + "|" + text);
  }
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> guard(lock);
    std::vector<std::string> out;
    out.swap(lines);
    return out;
  }

 private:
  std::mutex lock;
  std::vector<std::string> lines;
};

// The process's recording logger "TestLog".
RecordingLogger& TestLog();
