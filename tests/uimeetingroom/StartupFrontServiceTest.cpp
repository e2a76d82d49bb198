// The start-up front service of the meeting window's tests on the real meeting core:
// the room server of the login fleet (confserver playing join.script, its room wanting
// a password) in a process of its own, and for a closed session a fake room server in
// this process that drops the room session while the room is entered.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "gantrel/framework/componentfactory.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/FakeConfServer.h"
#include "tests/support/FrontClientFleet.h"
#include "tests/uimeetingroom/OnCoreRoom.h"
#include "tests/support/FrontClient.h"
#include "tests/support/LoginFleet.h"
#include "tests/support/StartupFrontService.h"
#include "tests/support/TempDir.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/foundation/strings/KQCommonString.h"

namespace {

constexpr uint32_t kWaitMs = 20000;

std::string Link(uint16_t port) { return "TCP:127.0.0.1:" + std::to_string(port) + ";"; }

using Answers = testsupport::JoinAnswers;
using testsupport::InterfaceText;
using testsupport::JoinCodesBut0;

// One core for the program, as the application starts it once.
const bool g_startupFleet = oncore::RegisterCompanyRoomFleet(CONFSERVER_PATH);
testsupport::LoginFleet& fleet() { return *testsupport::FrontClientFleet::fleet; }
testsupport::FrontClient& client() { return *testsupport::FrontClientFleet::client; }

class StartupFront : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::FrontClientFleet::client && testsupport::FrontClientFleet::client->ok());
    service = testsupport::StartupFrontService::make();
  }
  void TearDown() override {
    service->kq_cancelStartup();
    service.reset();
    client().LeaveRoom();
    NSRunLoop::runUntil([] { return false; }, 100);
  }
  // Every join answer until one of 1, 2, 5, 6; the prompts answered with `passwords`
  // in turn.
  Answers StartUp(std::vector<std::string> passwords = {}) {
    auto answers = std::make_shared<Answers>();
    auto typed = std::make_shared<std::vector<std::string>>(std::move(passwords));
    std::weak_ptr<testsupport::StartupFrontService> weak = service;
    service->kq_startupMeetingRoom([answers, typed, weak](NSInteger code, const std::string& text) {
      answers->emplace_back(code, text);
      auto self = weak.lock();
      if ((code == 3 || code == 4) && self && !typed->empty()) {
        const std::string next = typed->front();
        typed->erase(typed->begin());
        self->kq_inputMeetingPassword(next);
      }
    });
    EXPECT_TRUE(NSRunLoop::runUntil(
        [&] {
          if (answers->empty()) return false;
          const NSInteger last = answers->back().first;
          return last == 1 || last == 2 || last == 5 || last == 6;
        },
        kWaitMs))
        << fleet().RoomServerOutput();
    return *answers;
  }

  std::shared_ptr<testsupport::StartupFrontService> service;
};

TEST_F(StartupFront, TheJoinReportsEachStageThenTheRoom) {
  ASSERT_TRUE(testsupport::StartupFrontService::cacheRoomLogin(Link(fleet().RoomServerPort()), fleet().Room(), "alice",
                                                                fleet().RoomPassword()));
  const Answers answers = StartUp();
  EXPECT_EQ(JoinCodesBut0(answers), std::vector<NSInteger>{5});
  Answers progress;
  for (const long step : {2, 11, 12, 2, 3, 5, 6, 7, 8})
    progress.emplace_back(0, InterfaceText("startupMeetingRoomWnd_StartupState_" + std::to_string(step)));
  progress.emplace_back(5, "");
  EXPECT_EQ(answers, progress);
  EXPECT_NE(InterfaceText("startupMeetingRoomWnd_StartupState_3"), InterfaceText("startupMeetingRoomWnd_StartupState_5"))
      << "each stage has its own text";
  // Entered: the core went on to the room.
  client().OpenMeetingRoom();
  EXPECT_TRUE(NSRunLoop::runUntil([] { return client().CoreState() == 6; }, kWaitMs)) << client().CoreState();
}

TEST_F(StartupFront, APasswordRoomAsksFirstThenAgainThenEnters) {
  ASSERT_TRUE(testsupport::StartupFrontService::cacheRoomLogin(Link(fleet().RoomServerPort()), fleet().Room(), "alice", ""));
  const Answers answers = StartUp({"not-the-room-password", fleet().RoomPassword()});
  EXPECT_EQ(JoinCodesBut0(answers), (std::vector<NSInteger>{3, 4, 5}));
  // The prompts carry no text.
  for (const auto& [code, text] : answers) {
    if (code == 0) continue;
    EXPECT_EQ(text, "") << code;
  }
}

TEST_F(StartupFront, TheRoomSessionClosedDuringEntryEndsWithOne) {
  std::ifstream join(std::string(CORVA_TEST_DATA) + "/confserver/join.script");
  ASSERT_TRUE(join);
  // The join's user and front room logins; the room server drops the room session at
  // the room login.
  std::string script;
  for (std::string line; std::getline(join, line);)
    if (line.rfind("30000 ", 0) == 0 || line.rfind("30004 ", 0) == 0) script += line + "\n";
  script += "6501 stored,close <cmd id=\"6999\"/>\n";
  testsupport::TempDir dir;
  std::ofstream(dir / "closing.script") << script;
  testsupport::FakeConfServer server(ConfDataContainerAdaptor::getInstance()->container()->GetComponentFactory());
  ASSERT_TRUE(server.Start(20, 2));
  ASSERT_TRUE(server.Server().AddApplication(11, 2));
  server.SetReplyPlaceholder("{self}", "127.0.0.1:" + std::to_string(server.Port()));
  std::string error;
  ASSERT_TRUE(server.LoadScript(dir / "closing.script", &error)) << error;
  ASSERT_TRUE(testsupport::StartupFrontService::cacheRoomLogin(Link(server.Port()), fleet().Room(), "alice", "x"));

  const Answers answers = StartUp();
  ASSERT_FALSE(answers.empty());
  EXPECT_EQ(JoinCodesBut0(answers), std::vector<NSInteger>{1});
  auto expected = KQCommonString::getErrorMsgStringByErrorCode(false, 1);
  EXPECT_EQ(answers.back().second, expected ? expected->utf8() : std::string());
  EXPECT_NE(answers.back().second, "");
}

}  // namespace
