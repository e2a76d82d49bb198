// The online objects under callbacks from many connection threads while the main
// thread drives them, and their teardown while notifications run.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "tests/onlinemanager/OnlineFixture.h"

namespace onlinetest {
namespace {

constexpr GUID kThreadMeeting = {0x1, 0x2, 0x3, {4, 5, 6, 7, 8, 9, 10, 11}};

// ThreadSanitizer sees a race the first time the two accesses meet without order, and
// its four busy firers slow every round severalfold: eight rounds there.
#if defined(__SANITIZE_THREAD__)
constexpr int kThreadRounds = 8;
#else
constexpr int kThreadRounds = 20;
#endif

// Each round builds a fresh rig, starts four firing threads, drives both tunnels from this thread
// and then calls Destroy while the firers are still running. The checks that follow cover silence
// after Destroy and the listeners and references left behind.
TEST(OnlineManagerThreads, CallbacksFromFourThreadsWhileTheMainThreadDrivesAndDestroys) {
  Strategy go(1);
  for (int round = 0; round < kThreadRounds; ++round) {
    SCOPED_TRACE(round);
    OnlineRig rig;
    ASSERT_EQ(rig.Start(), 0);
    onlinemanager::IMeetingTunnel* online = rig.Tunnel(1);
    onlinemanager::IMeetingTunnel* gateway = rig.Tunnel(2);
    rig.Paas()->SetReconnectionStrategy(&go);
    std::atomic<bool> stop{false};
    std::vector<std::thread> firers;
    for (int t = 0; t < 4; ++t) {
      firers.emplace_back([&rig, &stop, t] {
        // Odd threads fire on the gateway connection and even ones on the online connection, so
        // each connection gets callbacks from two threads at once.
        auto& connection = t % 2 ? rig.Gateway() : rig.Online();
        for (int i = 0; !stop.load(); ++i) {
          // Adding t staggers the threads: they begin in cases 0, 1, 2 and 3. It also fixes the
          // login result: threads 0 and 3 reach case 0 only when i divides by 3 and fire 36, while
          // threads 1 and 2 reach it at i = 5 and 4 and fire 0. So each connection sees both
          // results.
          switch ((i + t) % 6) {
            case 0: connection.FireLoginResult(i % 3 ? 0 : 36, "device", "state", "info"); break;
            case 1: connection.FireReconnectStart(); break;
            case 2: connection.FireReconnectSuccess(); break;
            case 3: connection.FireUserJoined("12"); break;
            case 4: connection.FireJoinGroupResult(0); break;
            default: connection.FireLogoutResult(36); break;
          }
        }
      });
    }
    onlinemanager::GwJoinParam join;
    join.userId = 5;
    join.serverAddr = "TCP:127.0.0.1:2;";
    char buffer[64];
    int32_t needed = 0;
    for (int i = 0; i < 20; ++i) {
      rig.Paas()->Login(rig.Param("TCP:127.0.0.1:1;"), false);
      online->JoinMeeting(&kThreadMeeting);
      gateway->JoinMeeting(&join);
      rig.Paas()->GetConnectProperty(1, buffer, sizeof(buffer), &needed);
      rig.Paas()->TriggerNotify();
      online->LeaveMeeting();
      gateway->LeaveMeeting();
      rig.Paas()->Relogin(false);
    }
    EXPECT_EQ(rig.manager->Destroy(), 0);
    // Nothing reaches the notifies once Destroy returned.
    const size_t notes = rig.notes.Calls().size();
    // The firers stop only after the count was taken, so they keep firing past Destroy and a late
    // notification would show up as a larger count.
    stop.store(true);
    for (auto& firer : firers) firer.join();
    // This waits only after the firers are joined, when they can't start further callbacks.
    // Comparing the count before both steps could miss a notification still on its way.
    for (auto* connection : rig.factory.made) connection->WaitIdle();
    EXPECT_EQ(rig.notes.Calls().size(), notes);
    rig.manager->Release();
    rig.manager = nullptr;
    for (auto* connection : rig.factory.made) {
      EXPECT_EQ(connection->ListenerCount(), 0u);
      EXPECT_EQ(connection->RefCount(), 1u);
    }
    EXPECT_EQ(rig.factory.m_refs.load(), 0) << "the manager let the factory go";
  }
}

// Blocks in its first offline notification for a while, then notes that it ended.
class SlowNotify final : public onlinemanager::IPaasOnlineNotify {
 public:
  // The trace is borrowed and has to outlive this object.
  explicit SlowNotify(testsupport::ComponentTrace* trace) : m_trace(trace) {}
  void OnReadyReconnect(int32_t) override {}
  void OnReconnectStart(int32_t) override {}
  void OnReconnectSucess(int32_t) override {}
  void OnReconnectFail(int32_t, int32_t) override {}
  void OnOnline() override {}
  void OnOffline(int32_t reason) override {
    {
      std::unique_lock<std::mutex> hold(m_lock);
      m_entered = true;
      // A thread in WaitEntered can't go on yet, as m_lock is held; the wait below releases it,
      // and only then is m_entered seen.
      m_changed.notify_all();
      // A window for Destroy to run in; nothing ends it early.
      m_changed.wait_for(hold, std::chrono::milliseconds(200), [] { return false; });
    }
    m_trace->Add("OnOffline(" + std::to_string(reason) + ") ended");
  }
  bool WaitEntered() {
    std::unique_lock<std::mutex> hold(m_lock);
    // The predicate covers a notification that came before this call. After ten seconds without
    // one the result is false.
    return m_changed.wait_for(hold, std::chrono::seconds(10), [this] { return m_entered; });
  }

 private:
  testsupport::ComponentTrace* m_trace;
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_entered = false;
};

TEST(OnlineManagerThreads, TriggerNotifyEndsBeforeDestroyReturns) {
  OnlineRig rig;
  ASSERT_EQ(rig.Start(), 0);
  // Declared after the rig, so it dies first. The Destroy below must therefore have waited for the
  // running notification.
  SlowNotify slow(&rig.notes);
  rig.Paas()->RemoveNotify(&rig.paasNotify);
  rig.Paas()->AddNotify(&slow);
  ASSERT_TRUE(rig.Paas()->TriggerNotify());
  // Makes sure the notification is inside its 200 ms window when Destroy is called. A Destroy that
  // didn't wait would then put its own line in the trace first.
  ASSERT_TRUE(slow.WaitEntered());
  rig.manager->Destroy();
  rig.notes.Add("Destroy returned");
  EXPECT_EQ(rig.notes.Calls(), (std::vector<std::string>{"OnOffline(30) ended", "Destroy returned"}));
}

}  // namespace
}  // namespace onlinetest
