// Presence under the connection's threads: state pages and terminal changes arrive on
// threads of the fake connection while the main thread invites, rejects, queries,
// refreshes and sets its custom info. Meant for ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/onlinemanager/PresenceFixture.h"

namespace onlinetest {
namespace {

constexpr int kRounds = 60;

std::vector<sonvix::JwpUserEntry> PageOf(int round) {
  std::vector<sonvix::JwpUserEntry> page;
  for (int user = 1; user <= 8; ++user) {
    const std::string id = std::to_string(user);
    const std::string custom = std::to_string(round);
    page.push_back(Entry(id.c_str(), {Terminal("pc", (user + round) % 2, custom.c_str())}));
  }
  return page;
}

TEST(PresenceThreads, ConnectionThreadsMeetTheUserInterface) {
  PresenceRig p;
  ASSERT_NE(p.imp, nullptr);
  testsupport::FakeJwpOnline& business = p.Business();
  std::atomic<bool> stop{false};
  std::thread pages([&] {
    for (int round = 0; round < kRounds; ++round) business.FireStatePages(0, 1, {PageOf(round), {}});
  });
  std::thread terminals([&] {
    for (int round = 0; !stop.load(); ++round) {
      const std::string custom = std::to_string(round);
      business.FireTerminalStateChanged("3", Terminal("mobile", round % 2, custom.c_str()));
      business.FireInviteIncome("9", uint32_t(100 + round % 5), nullptr);
    }
  });
  for (int round = 0; round < kRounds; ++round) {
    uint32_t out = 0;
    p.user->InviteUsers({2, 3, 4}, {}, &out);
    business.FireInviteAccepted("2", out);
    p.user->RejectAllInvite(5, {101});
    p.user->QueryUserStatus({1, 3}, [](const onlinemanager::UserOnlineInfo&) {});
    p.user->RefreshCompanyUserStatus(&out);
    p.user->SetSelfCustomInfo(std::to_string(round).c_str());
    char custom[8];
    p.user->GetSelfCustomInfo(custom, sizeof(custom));
  }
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
