// Presence under the connection's threads: state pages and terminal changes arrive on
// threads of the fake connection while the main thread invites, rejects, queries,
// refreshes and sets its custom info. Meant for ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "tests/onlinemanager/PresenceFixture.h"

namespace onlinetest {
namespace {

// Bounds the page thread and the main loop; the terminal thread runs until it is told to stop.
constexpr int kRounds = 60;

std::vector<sonvix::JwpUserEntry> PageOf(int round) {
  std::vector<sonvix::JwpUserEntry> page;
  for (int user = 1; user <= 8; ++user) {
    const std::string id = std::to_string(user);
    const std::string custom = std::to_string(round);
    // The status alternates by user and round: in round 0 users 1, 3, 5 and 7 get 1, in round 1
    // users 2, 4, 6 and 8 do. The custom info is the round number, so two successive pages differ
    // for each user.
    page.push_back(Entry(id.c_str(), {Terminal("pc", (user + round) % 2, custom.c_str())}));
  }
  return page;
}

// A notify that, inside every call it gets, has another thread read the object's tables:
// "free" when that read gets through, "held" when the object's lock stays taken.
class LockProbe final : public onlinemanager::IUserOnlineNotify {
 public:
  explicit LockProbe(onlinemanager::UserOnlineImp* imp) : m_imp(imp) {}
  ~LockProbe() {
    // Readers use the object through a raw pointer, so the probe waits for them here. It has to be
    // declared after the rig, so that this runs while the object still exists.
    for (auto& reader : m_readers) reader.wait();
  }

  void Probe(const std::string& name) {
    // The read needs a thread of its own: it shows whether others can get the lock while the
    // notifying thread is still inside the call. launch::async rules out a deferred task, which
    // would never become ready in the timed wait.
    auto reader = std::async(std::launch::async, [imp = m_imp] { imp->PendingCompanyRefreshes(); });
    // If the caller holds the lock, the reader can't finish before this call returns, so the wait
    // runs out after two seconds and the line says "held".
    const bool free = reader.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
    std::lock_guard<std::mutex> hold(m_lock);
    m_seen.push_back(name + (free ? " free" : " held"));
    // The future is kept because the destructor of one made by std::async blocks until its task
    // ends. Letting it die here, with the caller holding the lock, would be a deadlock instead of
    // a "held" line.
    m_readers.push_back(std::move(reader));  // a blocked reader ends once the lock is let go
  }
  std::vector<std::string> Seen() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_seen;
  }

  void OnUserStatusChanged(const std::vector<uint32_t>&) override { Probe("OnUserStatusChanged"); }
  void OnRefreshUserStatusFinished(uint32_t, int32_t) override { Probe("OnRefreshUserStatusFinished"); }
  void OnInviteIncome(uint32_t, uint32_t, const onlinemanager::InviteData&) override { Probe("OnInviteIncome"); }
  void OnInviteAccepted(uint32_t, uint32_t) override { Probe("OnInviteAccepted"); }
  void OnInviteRejected(uint32_t, uint32_t, int32_t) override { Probe("OnInviteRejected"); }
  void OnAbandonInvite(uint32_t, uint32_t, int32_t) override { Probe("OnAbandonInvite"); }
  void OnQueryUserStatus(const onlinemanager::UserOnlineInfo&) override { Probe("OnQueryUserStatus"); }

 private:
  onlinemanager::UserOnlineImp* const m_imp;
  std::mutex m_lock;
  std::vector<std::string> m_seen;           // guarded by m_lock
  std::vector<std::future<void>> m_readers;  // guarded by m_lock
};

TEST(PresenceThreads, NoNotifyOrCallbackRunsUnderTheLock) {
  PresenceRig p;
  ASSERT_NE(p.imp, nullptr);
  LockProbe probe(p.imp);
  // The recorder is swapped for the probe after the sign-in, so the lines seen come from the steps
  // below.
  p.user->RemoveNotify(&p.notify);
  p.user->AddNotify(&probe);
  testsupport::FakeJwpOnline& business = p.Business();
  uint32_t request = 0;
  ASSERT_TRUE(p.user->RefreshCompanyUserStatus(&request));
  business.FireStatePages(0, request, {{Entry("5", {Terminal("pc", 1)})}});
  business.FireTerminalStateChanged("6", Terminal("pc", 1));
  // The query answers through its callback, not through the notify, so the callback forwards to
  // the probe to have this path checked as well.
  p.user->QueryUserStatus({5}, [&](const onlinemanager::UserOnlineInfo& info) { probe.OnQueryUserStatus(info); });
  business.SetInviteIds({801});
  uint32_t invite = 0;
  // The local user 1001 is among the invited, which brings an OnInviteIncome on the inviting
  // thread's own path. Users 2 and 3 form batch 801, which the answers below refer to.
  p.user->InviteUsers({1001, 2, 3}, {}, &invite);
  business.FireInviteAccepted("2", 801);
  business.FireInviteRejected("3", 801, 1);
  business.FireInviteIncome("7", 11, nullptr);
  business.FireInviteIncome("8", 12, nullptr);
  business.FireInviteCanceled("7", 11, 1);
  // Invitation 11 was canceled just before, so only 12 is left to reject. That gives the second of
  // the two OnAbandonInvite lines.
  p.user->RejectAllInvite(5, {});
  p.user->RemoveNotify(&probe);
  // The lines follow the order of the steps above, so the test relies on each step having
  // delivered its notifications before the next one starts.
  EXPECT_EQ(probe.Seen(), (std::vector<std::string>{
                              "OnUserStatusChanged free", "OnRefreshUserStatusFinished free",
                              "OnUserStatusChanged free", "OnQueryUserStatus free", "OnInviteIncome free",
                              "OnInviteAccepted free", "OnInviteRejected free", "OnInviteIncome free",
                              "OnInviteIncome free", "OnAbandonInvite free", "OnAbandonInvite free"}));
}

TEST(PresenceThreads, ConnectionThreadsMeetTheUserInterface) {
  PresenceRig p;
  ASSERT_NE(p.imp, nullptr);
  testsupport::FakeJwpOnline& business = p.Business();
  std::atomic<bool> stop{false};
  std::thread pages([&] {
    // Each reply has two pages, the last one empty, so the table is committed with the second page
    // while the first waits as pending.
    for (int round = 0; round < kRounds; ++round) business.FireStatePages(0, 1, {PageOf(round), {}});
  });
  std::thread terminals([&] {
    for (int round = 0; !stop.load(); ++round) {
      const std::string custom = std::to_string(round);
      business.FireTerminalStateChanged("3", Terminal("mobile", round % 2, custom.c_str()));
      // The invitation ids cycle through 100 to 104. The main thread keeps 101 when it rejects, so
      // rejections meet both kept and removed entries.
      business.FireInviteIncome("9", uint32_t(100 + round % 5), nullptr);
    }
  });
  for (int round = 0; round < kRounds; ++round) {
    uint32_t out = 0;
    // out serves both as invitation id and as request id; the answer fired next uses it before the
    // refresh overwrites it.
    p.user->InviteUsers({2, 3, 4}, {}, &out);
    business.FireInviteAccepted("2", out);
    p.user->RejectAllInvite(5, {101});
    p.user->QueryUserStatus({1, 3}, [](const onlinemanager::UserOnlineInfo&) {});
    p.user->RefreshCompanyUserStatus(&out);
    p.user->SetSelfCustomInfo(std::to_string(round).c_str());
    char custom[8];
    p.user->GetSelfCustomInfo(custom, sizeof(custom));
  }
  // The page thread ends by itself after its rounds, and the terminal thread needs the flag. Both
  // must be joined before the last page is fired, or a late change could overwrite the state that
  // is checked.
  pages.join();
  stop.store(true);
  terminals.join();

  // The last state fired is the table: every user online on one terminal.
  std::vector<sonvix::JwpUserEntry> last;
  std::vector<std::string> expected, table;
  for (const char* id : {"1", "2", "3", "4", "5", "6", "7", "8"}) {
    last.push_back(Entry(id, {Terminal("pc", 1, "final")}));
    expected.push_back(std::string(id) + ":1:pc/final");
  }
  // A single page is also the last one, so it commits at once and replaces the table. The "mobile"
  // terminal that user 3 got from the terminal thread is gone afterwards, which is why its row
  // holds only "pc".
  business.FireStatePages(0, 1, {last});
  for (const auto& [id, info] : p.imp->Statuses()) {
    std::string row = std::to_string(id) + ":" + std::to_string(info.status) + ":";
    for (const auto& terminal : info.terminalInfos) row += terminal.mutexTerminal + "/" + terminal.customInfo;
    table.push_back(row);
  }
  EXPECT_EQ(table, expected);
}

}  // namespace
}  // namespace onlinetest
