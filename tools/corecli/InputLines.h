#pragma once

#include <deque>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

// Standard input's lines, read on a thread of their own and taken on the main thread.
// The reader is left blocked in its read when the program ends.
class InputLines {
 public:
  InputLines() {
    std::thread([this] {
      std::string line;
      while (std::getline(std::cin, line)) Push(line, false);
      Push("", true);
    }).detach();
  }
  // False when nothing waits; *ended once the input is over.
  bool Take(std::string* line, bool* ended) {
    std::lock_guard<std::mutex> hold(m_lock);
    *ended = m_ended && m_lines.empty();
    if (m_lines.empty()) return false;
    *line = m_lines.front();
    m_lines.pop_front();
    return true;
  }

 private:
  void Push(const std::string& line, bool end) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (end)
      m_ended = true;
    else
      m_lines.push_back(line);
  }
  std::mutex m_lock;
  std::deque<std::string> m_lines;  // guarded by m_lock
  bool m_ended = false;             // guarded by m_lock
};
