#pragma once
// Helpers shared by the logging tests: a writer that records lines, log file lookup,
// and the regular expression every line header must match.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "base/log/LogDefine.h"
#include "platform/clock.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace logtest {

// prefix, time with six-digit microseconds, level letter, thread id, base name, line.
inline const std::regex& HeaderRegex() {
  static const std::regex re(R"(^(.*) (\d{2}):(\d{2}):(\d{2})\.(\d{6}) ([ITWEF]) (\d+) ([^ /]+) (-?\d+)\] (.*)$)");
  return re;
}

// Records every line handed to it; any thread may read.
class RecordingWriter : public Corvalink::ILogWriter {
 public:
  void Write(const char* data, uint32_t length, Corvalink::LogLevel level) override {
    if (m_delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(m_delayMs));
    if (m_gate) m_gate();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.emplace_back(data, length);
    m_levels.push_back(level);
  }
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines.size();
  }
  int m_delayMs = 0;
  std::function<void()> m_gate;

 private:
  std::mutex m_mutex;
  std::vector<std::string> m_lines;
  std::vector<Corvalink::LogLevel> m_levels;
};

// Points the user's folders at a fresh temporary home for the test's lifetime, and
// undoes any clock shift the test made.
class ScopedHome {
 public:
  ScopedHome() { setenv("CORVALINK_HOME", m_dir.path().c_str(), 1); }
  ~ScopedHome() {
    unsetenv("CORVALINK_HOME");
    platform::ResetClockForTest();
  }
  const testsupport::TempDir& dir() const { return m_dir; }

 private:
  testsupport::TempDir m_dir;
};

// Every regular file below the folder, sorted by path.
inline std::vector<std::string> FilesUnder(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file()) files.push_back(it->path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The lines of a text whose lines end in CR LF, without their CR LF. A last line
// without CR LF is returned with a trailing "<cut>" marker so tests notice it.
inline std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start) + "<cut>");
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Waits (bounded) until the condition holds.
inline bool WaitFor(const std::function<bool()>& condition, int ms = 3000) {
  return testsupport::WaitUntil(condition, ms);
}

// Local wall-clock microseconds of the given local date and time.
inline uint64_t LocalUs(int year, int month, int day, int hour, int minute, int second) {
  tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  return uint64_t(mktime(&t)) * 1000000u;
}

// "YYYY-MM-DD" of the local date of a second since the epoch.
inline std::string DayName(time_t t) {
  tm local{};
  localtime_r(&t, &local);
  char buf[48];
  snprintf(buf, sizeof(buf), "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  return buf;
}

// Shifts the hooked wall clock so that it reads `targetUs` now.
inline void SetWallUs(uint64_t targetUs) {
  platform::AdvanceClockForTest(int64_t(targetUs) - int64_t(platform::WallUs()));
}

}  // namespace logtest
