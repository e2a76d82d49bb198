/*
 * Takes over the log callback while an object lives and keeps each formatted line. The callback is
 * a plain function pointer with no context argument, so the lines sit in one static vector that
 * all recorders share.
 */
#pragma once
// Records the congestion-control log lines of one test (single-threaded tests only).
#include <cstdio>
#include <string>
#include <vector>

#include "Sonvix/congestionController/CcLog.h"

class CcLogRecorder {
 public:
  CcLogRecorder() {
    Lines().clear();
    bitrate_controller::SetCcLogCallback(&Record);
  }
  // Removes whatever callback is installed, so two recorders must not overlap.
  ~CcLogRecorder() { bitrate_controller::SetCcLogCallback(nullptr); }
  const std::vector<std::string>& lines() const { return Lines(); }
  bool Has(const std::string& text) const {
    for (const auto& line : Lines()) {
      if (line == text) return true;
    }
    return false;
  }

 private:
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
  static void Record(int /*level*/, const char* /*file*/, int /*line*/, const char* format, va_list args) {
    char text[bitrate_controller::kCcLogTextBytes];
    std::vsnprintf(text, sizeof(text), format, args);
    Lines().emplace_back(text);
  }
};
