#pragma once
// Helpers of the web request tests: the component made through the framework, a
// recording notify interface and request records that own their texts.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "clientcommon/WebRequest/IWebRequest.h"
#include "tests/support/TestFramework.h"

namespace webtest {

struct RespondEvent {
  uint32_t kind = 0;  // 1 header, 2 body, 3 completion
  uint32_t id = 0;
  uint32_t retCode = 0;
  bool hasData = false;
  std::string data;  // length bytes
  uint32_t length = 0;
  long thread = 0;  // the system's id of the thread it came on
};

class RecordingNotify final : public webrequest::IRespondNotify {
 public:
  bool OnHeaderRespond(uint32_t id, const char* data, uint32_t length) override {
    return Add({webrequest::RESPOND_HEADER, id, 0, data != nullptr, Text(data, length), length});
  }
  bool OnDataRespond(uint32_t id, const char* data, uint32_t length) override {
    return Add({webrequest::RESPOND_DATA, id, 0, data != nullptr, Text(data, length), length});
  }
  bool OnCompleteRespond(uint32_t id, uint32_t retCode, const char* data, uint32_t length) override {
    return Add({webrequest::RESPOND_COMPLETE, id, retCode, data != nullptr, Text(data, length), length});
  }

  // Waits until `count` completions came; true when they did within the time.
  bool WaitForCompletions(size_t count, int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_completions >= count; });
  }
  std::vector<RespondEvent> Events() {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_events;
  }
  std::vector<RespondEvent> EventsOf(uint32_t id) {
    std::vector<RespondEvent> out;
    for (const auto& event : Events())
      if (event.id == id) out.push_back(event);
    return out;
  }
  // The completion of the request, or a kind-0 event when none came.
  RespondEvent Completion(uint32_t id) {
    for (const auto& event : EventsOf(id))
      if (event.kind == webrequest::RESPOND_COMPLETE) return event;
    return {};
  }
  size_t Completions() {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_completions;
  }

 private:
  static std::string Text(const char* data, uint32_t length) { return data ? std::string(data, length) : ""; }
  bool Add(RespondEvent event) {
    event.thread = syscall(SYS_gettid);
    std::lock_guard<std::mutex> guard(m_mutex);
    if (event.kind == webrequest::RESPOND_COMPLETE) ++m_completions;
    m_events.push_back(std::move(event));
    m_changed.notify_all();
    return true;
  }

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<RespondEvent> m_events;  // guarded by m_mutex
  size_t m_completions = 0;            // guarded by m_mutex
};

// A request record with texts and header items of its own.
class OwnedRequest {
 public:
  OwnedRequest(uint32_t type, std::string url, std::string body = {}, std::vector<std::string> headers = {},
               uint32_t timeout = 10)
      : m_url(std::move(url)), m_body(std::move(body)), m_headerTexts(std::move(headers)) {
    for (auto& text : m_headerTexts) m_items.push_back({uint32_t(text.size()), text.data()});
    m_list.count = uint8_t(m_items.size());
    m_list.items = m_items.empty() ? nullptr : m_items.data();
    m_request.type = type;
    m_request.url = m_url.c_str();
    m_request.param = m_body.empty() ? nullptr : m_body.c_str();
    m_request.headers = m_items.empty() ? nullptr : &m_list;
    m_request.timeout = timeout;
  }
  webrequest::Request* get() { return &m_request; }

 private:
  std::string m_url, m_body;
  std::vector<std::string> m_headerTexts;
  std::vector<webrequest::HeaderItem> m_items;
  webrequest::HeaderList m_list;
  webrequest::Request m_request;
};

// The component made through the framework's class table, initialised.
inline webrequest::IWebRequest* MakeWebRequest(webrequest::IRespondNotify* defaultNotify = nullptr) {
  webrequest::IWebRequest* web = nullptr;
  if (FAILED(testsupport::Framework()->CreateComponent(webrequest::CLSID_WebRequest, webrequest::IID_IWebRequest,
                                                      nullptr, reinterpret_cast<void**>(&web))))
    return nullptr;
  web->Init(defaultNotify);
  return web;
}

}  // namespace webtest
