// A private deployment (servers without online presence) against confserver answering as
// a front server: the manager signs in through the core's front-server login and lists
// its rooms from the core, then answers from the cache once the server is gone.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestFramework.h"
#include "ui/app/front/MeetingFrontManager.h"

namespace {

// Signs in to a real confserver process through the meeting core, lists the rooms, kills the
// server and expects the same list from the cache. The second test starts this same program again
// with an environment variable set and a filter for the first test, which otherwise skips itself.
// Inside the child the order matters: server, core container and cached login record come first,
// then the manager's sign-in, then the room queries. Answers arrive through callbacks while the
// run loop turns, so each step waits on a predicate.
constexpr uint32_t kCoreWaitMs = 20000;

// A null list gives no names, and an element that is not a room record is passed over, so a
// comparison with the expected names fails instead of crashing.
std::vector<std::string> RoomNames(const std::shared_ptr<TagRoomListObj>& list) {
  std::vector<std::string> names;
  if (list)
    for (const Id& item : list->roomList->items())
      if (auto room = ns_cast<TagRoomInfoObj>(item)) names.push_back(room->roomName->utf8());
  return names;
}

// Runs in a process of its own (the test below): the core's container starts the
// framework itself, which the other suites of this program have started already.
TEST(PrivateFrontLoginInProcess, SignsInThroughTheCoreAndListsItsRoomsThenFallsBackToTheCache) {
  if (!std::getenv("CORVA_PRIVATE_FRONT")) GTEST_SKIP() << "run by PrivateFrontLogin.InAProcessOfItsOwn";
  testsupport::TempHome home;
  testsupport::TempDir dir;
  auto server = std::make_unique<testsupport::ChildProcess>(
      std::vector<std::string>{CONFSERVER_PATH, "--port", "0", "--app", "20", "--sec", "2", "--script",
                               std::string(CORVA_TEST_DATA) + "/confserver/front-login.script"},
      dir / "server.out");
  // The server is started with port 0, which lets the system pick a free port; the number chosen
  // is then read from the server's output.
  const uint16_t port = testsupport::WaitForListeningPort(dir / "server.out", 10000);
  ASSERT_NE(port, 0) << testsupport::ReadFile(dir / "server.out");

  const std::string folder = dir.path() + "/";
  testsupport::WriteFile(folder + "config.xml",
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><ProductID>uifront</ProductID>"
                         "<Version>3.2</Version><FrontSrvAppID>20</FrontSrvAppID><EntranceSrvAppID>8</EntranceSrvAppID>"
                         "<ClientType>1</ClientType><TerminalType>31</TerminalType></root>\n");
  // The container needs its configuration before Init; the && below keeps Init from running when
  // InitConfig has failed.
  CConfDataContainer container;
  ASSERT_TRUE(container.InitConfig((folder + "config.xml").c_str(), folder.c_str()) &&
              container.Init("", folder.c_str()));
  LoginParam login;
  login.strLoginAddrLink = "TCP:127.0.0.1:" + std::to_string(port) + ";";
  login.strLastUserName = login.strLastNickName = "alice";
  login.strUserPassword = "s3cret";
  // accessUser below is given a name and a password but no server address; the record put in the
  // cache here carries it.
  container.SetLoginInfoToCache(login);

  // Reporting no online support makes this a private deployment. It is set before the manager is
  // first asked for here.
  MeetingFrontManager::setSupportOnlineSource([] { return false; });
  auto m = MeetingFrontManager::instance();
  std::vector<std::pair<bool, NSInteger>> results;
  m->setPrivateAccessUserBlock([&](NSInteger, bool ok, NSInteger code) { results.emplace_back(ok, code); });
  m->accessUser("alice", "s3cret", "password", nullptr);
  ASSERT_TRUE(NSRunLoop::runUntil([&] { return !results.empty(); }, kCoreWaitMs));
  // The whole vector is compared, so a second answer that had already come in would fail as well
  // as a wrong code.
  EXPECT_EQ(results, (std::vector<std::pair<bool, NSInteger>>{{true, 0}}));
  EXPECT_TRUE(m->isPrivateLoginSuccess());

  std::vector<std::pair<NSInteger, std::shared_ptr<TagRoomListObj>>> answers;
  auto into = [&](NSInteger code, const std::shared_ptr<TagRoomListObj>& list) { answers.emplace_back(code, list); };
  EXPECT_EQ(m->queryAllMeetingRoomWithCount(20, 1, into), 0);
  ASSERT_TRUE(NSRunLoop::runUntil([&] { return !answers.empty(); }, kCoreWaitMs));
  EXPECT_EQ(answers[0].first, 0);
  EXPECT_EQ(RoomNames(answers[0].second), (std::vector<std::string>{"Blue", "Green", "Red"}));
  EXPECT_EQ(answers[0].second->totalCount, 3);
  // This compares shared pointers: the cache must hold the very object handed to the callback, not
  // an equal copy.
  EXPECT_EQ(m->cachedRoomList(), answers[0].second);

  // The server goes away: after 10 s the cached list answers.
  server->Signal(SIGKILL);
  server->Wait(5000);
  // Without clearing, the first answer would satisfy the wait below at once and the cache would
  // never be tested.
  answers.clear();
  m->queryAllMeetingRoomWithCount(20, 1, into);
  // The predicate is never true, so the loop turns for the full 300 ms and the query gets under
  // way before the clock jumps by 10,000 ms.
  NSRunLoop::runUntil([] { return false; }, 300);
  NSRunLoop::advance(10000);
  ASSERT_TRUE(NSRunLoop::runUntil([&] { return !answers.empty(); }, kCoreWaitMs));
  EXPECT_EQ(answers[0].first, 0);
  EXPECT_EQ(RoomNames(answers[0].second), (std::vector<std::string>{"Blue", "Green", "Red"}));

  m->loginServerAction()->cancelLogin();
  MeetingFrontManager::setSupportOnlineSource(nullptr);
  container.Release();
  NSRunLoop::runUntilIdle();
}

TEST(PrivateFrontLogin, InAProcessOfItsOwn) {
  testsupport::TempDir dir;
  char self[4096] = {};
  // readlink writes no terminator. The buffer is zero-filled and one byte is held back, so the
  // path ends properly even at full length.
  ASSERT_GT(::readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
  const std::string output = dir / "child.out";
  testsupport::ChildProcess child({"/usr/bin/env", "CORVA_PRIVATE_FRONT=1", self,
                                   "--gtest_filter=PrivateFrontLoginInProcess.*"},
                                  output);
  ASSERT_TRUE(child.Started());
  // The limit lies above the sum of the child's own waits: 10 s for the port, three of 20 s and 5
  // s for the killed server make 75 s, so the child reports its own failure first.
  EXPECT_EQ(child.Wait(90000), 0) << testsupport::ReadFile(output);
  // Exit code 0 is not enough, since a skipped test or a filter that matches nothing also gives 0;
  // the summary must name one passed test.
  EXPECT_NE(testsupport::ReadFile(output).find("[  PASSED  ] 1 test"), std::string::npos) << testsupport::ReadFile(output);
}

}  // namespace
