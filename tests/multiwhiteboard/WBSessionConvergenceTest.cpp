// Clients on real sessions over loopback through the whiteboard-document server: two
// clients edit in turns and end with equal boards, and a late joiner that loads the
// server's document in 1,000-byte chunks equals them.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <random>
#include <string>

#include "multiwhiteboard/ISessionEventNotify.h"
#include "multiwhiteboard/MultiWBSessionProcessor.h"
#include "tests/multiwhiteboard/WBRandomEdits.h"
#include "tests/multiwhiteboard/WBTestClient.h"
#include "tests/support/FakeWBDocServer.h"
#include "tests/support/TestFramework.h"

namespace wbsessionconv_test {

using namespace multiwhiteboard;

constexpr uint16_t kDocApp = 0x5A31;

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
class WBSessionClient final : private SessionHolder, public wbtest::WBBoardSet, public ISessionEventNotify {
 public:
  explicit WBSessionClient(uint32_t userId) : WBBoardSet(&session.Writer(), &session.Processor()), m_userId(userId) {}
  ~WBSessionClient() {
    session.Writer().Logout();
    session.Close();
  }

  bool Connect(const std::string& addrLink, uint32_t tag) {
    return session.Init(testsupport::ClientManager(), this, this) &&
           session.CreateSession(NoticeQueue::Get().Notify(tag), kDocApp, addrLink.c_str());
  }
  void OnSessionMsg(uint16_t sessionId) { session.OnSessionMsg(sessionId); }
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

bool Has(const std::vector<std::string>& calls, const std::string& call) {
  for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
    if (*it == call) return true;
  }
  return false;
}

::testing::AssertionResult SameText(const std::string& a, const std::string& b) {
  if (a == b) return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  const size_t from = at > 200 ? at - 200 : 0;
  return ::testing::AssertionFailure() << "boards differ at byte " << at << ":\n" << a.substr(from, 300) << "\n"
                                       << b.substr(from, 300);
}

TEST(WBSessionConvergence, TwoClientsEditingInTurnsAndALateJoinerEndEqual) {
  testsupport::FakeWBDocServer server(testsupport::Framework(), kDocApp);
  ASSERT_NE(server.Listen(), 0);
  server.SetChunkSize(1000);

  WBSessionClient a(101), b(102), late(103);
  WBSessionClient* clients[] = {&a, &b, &late};
  auto handle = [&](uint32_t tag, uint16_t sessionId) {
    if (tag < 3) clients[tag]->OnSessionMsg(sessionId);
  };
  auto run = [&](const std::function<bool()>& done) { return NoticeQueue::Get().RunUntil(handle, done, 10000); };

  ASSERT_TRUE(a.Connect(server.AddrLink(), 0));
  ASSERT_TRUE(b.Connect(server.AddrLink(), 1));
  ASSERT_TRUE(run([&] { return Has(a.notify.calls, "OnGetDocRep") && Has(b.notify.calls, "OnGetDocRep"); }));

  // Turns of a few edits each; a turn ends once the other client has seen its marker, so
  // the server applies every edit in the order the clients made them.
  std::mt19937 rng(20261217);
  int op = 0;
  for (int turn = 0; turn < 40; ++turn) {
    WBSessionClient& me = turn % 2 == 0 ? a : b;
    WBSessionClient& other = turn % 2 == 0 ? b : a;
    const int edits = 1 + static_cast<int>(rng() % 15);
    for (int i = 0; i < edits; ++i) wbtest::RandomWBEdit(me, rng, op++);
    if (me.boards.empty()) me.OpenBoard("board " + std::to_string(op++), 3);
    const std::string marker = "turn " + std::to_string(turn);
    ASSERT_TRUE(me.SendMarker(marker));
    const std::string seen = wbtest::WBRecordingNotify::Join("OnAction", me.boards.begin()->first, marker.c_str());
    ASSERT_TRUE(run([&] { return Has(other.notify.calls, seen); })) << "turn " << turn;
  }
  EXPECT_EQ(server.Refused(), 0u);
  ASSERT_FALSE(a.boards.empty());
  EXPECT_TRUE(SameText(a.Text(), b.Text()));

  ASSERT_TRUE(late.Connect(server.AddrLink(), 2));
  ASSERT_TRUE(run([&] { return Has(late.notify.calls, "OnGetDocRep"); }));
  EXPECT_TRUE(SameText(late.Text(), a.Text()));
}

}  // namespace wbsessionconv_test
