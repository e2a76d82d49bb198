#pragma once
// Whiteboard clients on real sessions of the test framework's session manager: each
// holds its boards (the test container) and its session processor, and logs in when
// its session is made. Session notices are queued from the session manager's threads
// and handed over on the thread that runs the queue, which plays the whiteboard's
// dispatcher.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>

#include "multiwhiteboard/ISessionEventNotify.h"
#include "multiwhiteboard/MultiWBSessionProcessor.h"
#include "tests/multiwhiteboard/WBTestClient.h"

namespace wbtest {

using namespace multiwhiteboard;

inline constexpr uint16_t kDocApp = 0x5A31;

// Session notices, queued from the session manager's threads and taken on the test's
// thread, which plays the whiteboard's dispatcher. It lives as long as the process: a
// session may still give notice after a test has ended.
class NoticeQueue {
 public:
  static NoticeQueue& Get() {
    static auto* queue = new NoticeQueue;
    return *queue;
  }
  WBASE_NOTIFY Notify(uint32_t tag) {
    WBASE_NOTIFY notify;
    notify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
    notify.pCallback = &NoticeQueue::OnNotice;
    notify.nMessage = tag;
    return notify;
  }
  // Hands notices to `handle` until `done` holds or the time is up.
  bool RunUntil(const std::function<void(uint32_t, uint16_t)>& handle, const std::function<bool()>& done,
                int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
      std::unique_lock<std::mutex> hold(m_mutex);
      if (!m_wake.wait_until(hold, end, [this] { return !m_notices.empty(); })) return done();
      const auto [tag, session] = m_notices.front();
      m_notices.pop_front();
      hold.unlock();
      handle(tag, session);
    }
    return true;
  }

 private:
  static int OnNotice(uint32_t message, uint64_t, uint64_t sessionId, uint32_t, uint64_t, const WBASE_NOTIFY*) {
    NoticeQueue& q = Get();
    std::lock_guard<std::mutex> hold(q.m_mutex);
    q.m_notices.push_back({message, static_cast<uint16_t>(sessionId)});
    q.m_wake.notify_one();
    return 1;
  }
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<std::pair<uint32_t, uint16_t>> m_notices;
};

struct SessionHolder {
  MultiWBSessionProcessor session;
};

// One client: its boards, and its session processor on a session of the framework's
// session manager. It logs in when its session is made.
class WBSessionClient final : private SessionHolder, public WBBoardSet, public ISessionEventNotify {
 public:
  explicit WBSessionClient(uint32_t userId) : WBBoardSet(&session.Writer(), &session.Processor()), m_userId(userId) {}
  ~WBSessionClient() {
    session.Writer().Logout();
    session.Close();
  }

  // On a session of the manager; its notices carry the tag.
  bool Connect(ISessionManager2* manager, const std::string& addrLink, uint32_t tag) {
    return session.Init(manager, this, this) &&
           session.CreateSession(NoticeQueue::Get().Notify(tag), kDocApp, addrLink.c_str());
  }
  void OnSessionMsg(uint16_t sessionId) { session.OnSessionMsg(sessionId); }
  MultiWBSessionProcessor& Session() { return session; }
  // The first board's action, as a marker the other clients report once every earlier
  // edit of this client reached them.
  bool SendMarker(const std::string& text) {
    if (boards.empty()) return false;
    return session.Processor().SetAction(boards.begin()->first, text.c_str());
  }

  void OnSessionCreated() override {
    GUID guid{};
    session.Writer().Login(m_userId, 0, &guid);
  }
  void OnSessionCreateFailed() override { notify.Note("create failed"); }
  void OnSessionClosed() override { notify.Note("closed"); }

 private:
  uint32_t m_userId;
};

}  // namespace wbtest
