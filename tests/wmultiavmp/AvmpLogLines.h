#pragma once
// The module's log lines a test can look for.
#include <mutex>
#include <string>
#include <vector>

#include "Sonvix/wmultiavmp/AvmpLog.h"

namespace avmptest {

// Every line of the module's log while it lives.
class AvmpLogLines {
 public:
  AvmpLogLines() { wmultiavmp::SetAvmpLogObserver(&AvmpLogLines::Observe); }
  ~AvmpLogLines() {
    wmultiavmp::SetAvmpLogObserver(nullptr);
    std::lock_guard<std::mutex> hold(Mutex());
    Lines().clear();
  }
  std::vector<std::string> Get() const {
    std::lock_guard<std::mutex> hold(Mutex());
    return Lines();
  }
  bool Contains(const std::string& text) const {
    for (const std::string& line : Get()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

 private:
  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
  static void Observe(int, const char* text) {
    std::lock_guard<std::mutex> hold(Mutex());
    Lines().push_back(text);
  }
};

}  // namespace avmptest
