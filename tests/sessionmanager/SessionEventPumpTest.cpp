#include "tests/support/SessionEventPump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "base/WBaseNotify.h"
#include "tests/sessionmanager/SessionPeers.h"

namespace {

// Waits, bounded, until cond holds.
template <typename Cond>
bool WaitUntil(Cond cond, std::chrono::milliseconds bound = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!cond()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// A session manager thread keeps telling the pump's record of events while the pump
// goes, as it does for an owner that ended before its sessions: the notices that come
// after it are dropped, none reaches the freed pump.
TEST(SessionEventPump, NoticesThatOutliveThePumpAreDropped) {
  auto pump = std::make_unique<testsupport::SessionEventPump>(sessiontest::ClientManager(),
                                                               [](uint32_t, SESSION_EVENT2*) {});
  const WBASE_NOTIFY notify = pump->Notify(3);
  std::atomic<bool> gone{false};
  std::atomic<int> delivered{0};
  std::atomic<int> refusedAfter{0};
  std::atomic<bool> stop{false};
  std::thread manager([&] {
    while (!stop) {
      const bool wasGone = gone;
      // Session 0 has no events: the pump, while it lives, finds nothing to hand on.
      const bool taken = WBASELIB::WBaseNotifyDeliver(&notify, 0, 0, 0);
      if (taken) ++delivered;
      if (wasGone && !taken) ++refusedAfter;
    }
  });
  EXPECT_TRUE(WaitUntil([&] { return delivered > 100; }));
  pump.reset();
  gone = true;
  EXPECT_TRUE(WaitUntil([&] { return refusedAfter > 100; }));
  stop = true;
  manager.join();
  EXPECT_FALSE(WBASELIB::WBaseNotifyDeliver(&notify, 0, 0, 0));
}

}  // namespace
