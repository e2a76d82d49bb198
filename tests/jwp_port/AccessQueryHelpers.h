#pragma once
// What the access-point query tests share: the module's log lines, the results a query
// hands back, and a scripted HTTP client.
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "Sonvix/wmultiavmp/jwp_port/IJwpHttpClient.h"
#include "tests/wmultiavmp/AvmpLogLines.h"

namespace jwpquerytest {

// Every line of the module's log while it lives.
using LogLines = avmptest::AvmpLogLines;

// The texts a query's result callback received, in order.
class Results {
 public:
  void Add(const std::string& result) {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_results.push_back(result);
    m_changed.notify_all();
  }
  // Waits up to timeoutMs until `count` results came.
  bool WaitFor(size_t count, int timeoutMs = 10000) {
    std::unique_lock<std::mutex> hold(m_mutex);
    return m_changed.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] { return m_results.size() >= count; });
  }
  std::vector<std::string> Get() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_results;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::string> m_results;
};

// Answers Get from a table keyed by the URL up to its "?"; a URL not in the table
// blocks until a Cancel comes after the Get has started (as a real client's would).
// Records every URL asked and cancelled.
class ScriptedHttpClient final : public sonvix::IJwpHttpClient {
 public:
  void Answer(const std::string& address, const std::string& body) {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_answers[address] = body;
  }
  // A blocking Get first waits this long before it can be cancelled.
  void SetBlockDelayMs(int ms) { m_delayMs = ms; }
  // What a cancelled Get returns (a reply that came in just as it was cancelled).
  void SetCancelledAnswer(const std::string& body) { m_cancelledAnswer = body; }

  WBASELIB::TStringBase<char> Post(const char*, const char*) override { return {}; }
  WBASELIB::TStringBase<char> Get(const char* url) override {
    const std::string text = url;
    std::unique_lock<std::mutex> hold(m_mutex);
    m_asked.push_back(text);
    m_changed.notify_all();
    const auto answer = m_answers.find(text.substr(0, text.find('?')));
    if (answer != m_answers.end()) return answer->second.c_str();
    hold.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(m_delayMs));
    hold.lock();
    ++m_blocked;
    m_changed.notify_all();
    const uint64_t generation = m_cancels;
    m_changed.wait(hold, [&] { return m_cancels != generation; });
    --m_blocked;
    return m_cancelledAnswer.c_str();
  }
  void Cancel(const char* url) override {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_cancelled.push_back(url);
    ++m_cancels;
    m_changed.notify_all();
  }

  std::vector<std::string> Asked() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_asked;
  }
  std::vector<std::string> Cancelled() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_cancelled;
  }
  bool WaitBlocked(int count, int timeoutMs = 10000) {
    std::unique_lock<std::mutex> hold(m_mutex);
    return m_changed.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] { return m_blocked >= count; });
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::map<std::string, std::string> m_answers;
  std::vector<std::string> m_asked;
  std::vector<std::string> m_cancelled;
  uint64_t m_cancels = 0;
  int m_blocked = 0;
  int m_delayMs = 0;
  std::string m_cancelledAnswer;
};

}  // namespace jwpquerytest
