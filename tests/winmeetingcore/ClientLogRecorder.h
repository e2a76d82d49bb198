/*
 * A log statement obtains a message from the bound manager, formats into it with Printf, and the
 * message's destruction commits the text through Add, which stores it and wakes waiters. Readers
 * work under the same mutex, so a test can scan or wait while other threads log. The recorder must
 * outlive the messages it handed out, because each holds a plain pointer back to it.
 */
#pragma once
// Binds the client's log statements to a manager that keeps every committed line, for
// log scans, and hands each to `onLine` when one is given (on the logging thread). Any
// thread may log into it.
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "windows/client/base/LogStatement.h"

namespace wincoretest {

class ClientLogRecorder final : public Corvalink::ILogMgr {
 public:
  // Binding happens in the body, after the members are built, so a line logged at once from
  // another thread finds the mutex and the list ready.
  explicit ClientLogRecorder(std::function<void(const std::string&)> onLine = {}) : m_onLine(std::move(onLine)) {
    SetClientLogBinding(this, 1);
  }
  // The body runs before the members are destroyed, so the binding is gone while they still exist.
  ~ClientLogRecorder() { ClearClientLogBinding(); }

  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_lines;
  }
  // Counts lines, not occurrences: a line that holds `part` twice adds 1. The search runs on a
  // copy, outside the lock.
  size_t CountContaining(const std::string& part) {
    size_t n = 0;
    for (const std::string& line : Lines()) n += line.find(part) != std::string::npos;
    return n;
  }
  size_t Size() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_lines.size();
  }
  // Waits for a line from index `from` on that `match` accepts, up to timeoutMs; each
  // line is looked at once, so a busy log costs no more than its own length.
  bool WaitForLine(size_t from, const std::function<bool(const std::string&)>& match, int timeoutMs) {
    std::unique_lock<std::mutex> hold(m_mutex);
    size_t next = from;
    // `match` runs with m_mutex held, so it must not log into this recorder or call Lines or Size.
    // Taking Size() as `from` before the action under test also finds a line that was added before
    // the wait began.
    return m_added.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] {
      for (; next < m_lines.size(); ++next)
        if (match(m_lines[next])) return true;
      return false;
    });
  }
  void Add(std::string line) {
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      // Called under the lock and before the move empties `line`, so calls come one at a time in
      // the order of m_lines. The callback must not log or read the recorder, as the mutex is not
      // recursive.
      if (m_onLine) m_onLine(line);
      m_lines.push_back(std::move(line));
    }
    m_added.notify_all();
  }

  uint64_t CreateLogger(const Corvalink::LoggerParam*, Corvalink::LogLevel) override { return 1; }
  void DestroyLogger(uint64_t) override {}
  bool AddLogWriter(uint64_t, Corvalink::ILogWriter*) override { return true; }
  bool RemoveLogWriter(uint64_t, Corvalink::ILogWriter*) override { return true; }
  bool AddLogWriterByName(const char*, Corvalink::ILogWriter*) override { return true; }
  bool RemoveLogWriterByName(const char*, Corvalink::ILogWriter*) override { return true; }
  void WriteLog(uint64_t, const char*, uint32_t, Corvalink::LogLevel) override {}
  void SetLogLevel(uint64_t, Corvalink::LogLevel) override {}
  Corvalink::LogLevel GetLogLevel(uint64_t) override { return Corvalink::LOG_LEVEL_TRACE; }
  void SetLogSaveDays(uint32_t) override {}
  // The arguments are dropped, so a recorded line is the statement's own text without level or
  // logger.
  Corvalink::ILogMessage* CreateMessage(uint64_t, Corvalink::LogLevel, const char*, int) override {
    return new Message(this);
  }
  void SetPrefix(const char*) override {}
  void SetAllLogLevels(Corvalink::LogLevel) override {}

 private:
  class Message final : public Corvalink::ILogMessage {
   public:
    explicit Message(ClientLogRecorder* owner) : m_owner(owner) {}
    // Only text from Printf is committed; a message that printed nothing still adds an empty line.
    ~Message() override { m_owner->Add(m_text); }
    void Printf(const char* format, va_list args) override {
      va_list copy;
      va_copy(copy, args);
      // The first pass only measures. It uses up its va_list, hence the copy, and `args` stays
      // fresh for the second pass.
      const int n = std::vsnprintf(nullptr, 0, format, copy);
      va_end(copy);
      if (n <= 0) return;
      // One byte more for the terminating zero: for "ab", n is 2, the buffer 3, and the resize
      // brings it back to 2.
      std::string text(size_t(n) + 1, '\0');
      std::vsnprintf(text.data(), text.size(), format, args);
      text.resize(size_t(n));
      m_text += text;
    }
    void PrintfW(const wchar_t*, va_list) override {}
    void Print(Corvalink::IPrintableObject*) override {}
    std::ostream& GetStream() override { return m_stream; }

   private:
    ClientLogRecorder* m_owner;
    std::string m_text;
    std::ostringstream m_stream;
  };

  const std::function<void(const std::string&)> m_onLine;
  std::mutex m_mutex;
  std::condition_variable m_added;
  std::vector<std::string> m_lines;
};

}  // namespace wincoretest
