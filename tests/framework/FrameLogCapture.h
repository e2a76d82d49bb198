#pragma once
// Opens the framework logger into memory for the life of the object.
#include <mutex>
#include <string>
#include <vector>

#include "gantrel/framework/framelog.h"

namespace frametest {

struct CapturedLine {
  int level;
  std::string file;  // base name
  std::string text;
};

class FrameLogCapture final : public IFrameLogSink {
 public:
  FrameLogCapture() { m_previous = SetFrameLogSink(this); }
  ~FrameLogCapture() { SetFrameLogSink(m_previous); }

  void WriteFrameLog(int level, const char* file, int, const char* text) override {
    std::string base(file);
    base = base.substr(base.find_last_of('/') + 1);
    std::lock_guard<std::mutex> guard(m_mutex);
    m_lines.push_back({level, base, text});
  }

  std::vector<CapturedLine> Lines() {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_lines;
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (const CapturedLine& line : Lines()) texts.push_back(line.text);
    return texts;
  }
  void Clear() {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_lines.clear();
  }

 private:
  IFrameLogSink* m_previous = nullptr;
  std::mutex m_mutex;
  std::vector<CapturedLine> m_lines;
};

}  // namespace frametest
