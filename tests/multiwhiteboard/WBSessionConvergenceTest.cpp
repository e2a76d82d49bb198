// Clients on real sessions over loopback through the whiteboard-document server: two
// clients edit in turns and end with equal boards, and a late joiner that loads the
// server's document in 1,000-byte chunks equals them.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "tests/multiwhiteboard/WBRandomEdits.h"
#include "tests/multiwhiteboard/WBSessionClient.h"
#include "tests/support/FakeWBDocServer.h"
#include "tests/support/TestFramework.h"

namespace wbsessionconv_test {

using namespace multiwhiteboard;

using wbtest::kDocApp;
using wbtest::NoticeQueue;
using wbtest::WBSessionClient;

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

  ASSERT_TRUE(a.Connect(testsupport::ClientManager(), server.AddrLink(), 0));
  ASSERT_TRUE(b.Connect(testsupport::ClientManager(), server.AddrLink(), 1));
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

  ASSERT_TRUE(late.Connect(testsupport::ClientManager(), server.AddrLink(), 2));
  ASSERT_TRUE(run([&] { return Has(late.notify.calls, "OnGetDocRep"); }));
  EXPECT_TRUE(SameText(late.Text(), a.Text()));
}

}  // namespace wbsessionconv_test
