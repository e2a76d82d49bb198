// The entrance configuration request over real sessions to the fake entrance server.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/EntranceConfig.h"
#include "clientcommon/meetingcore/SessionEventProcessorMap.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "platform/main_loop.h"
#include "tests/meetingcore/CoreFramework.h"
#include "tests/support/ConfDataContainerStandIn.h"
#include "tests/support/FakeConfServer.h"
#include "tests/support/FreePort.h"
#include "tests/support/JournalingSessionManager.h"
#include "tests/support/TextLogRecorder.h"

namespace {

using testsupport::ConfPacking;
using testsupport::FakeConfReply;

constexpr uint16_t kEntranceApp = 8;
constexpr uint32_t kEntranceWaitMs = 10000;

struct RecordingEntranceNotify final : IEntranceConfigNotify {
  void OnEntranceConfigFailed(int32_t code) override { calls.push_back("Failed(" + std::to_string(code) + ")"); }
  void OnEntranceConfigRep(const char* platformType, const char* version, const char* address,
                           const std::vector<std::pair<int32_t, std::vector<std::string>>>& resolve) override {
    std::string call = std::string("Rep(") + platformType + "," + version + "," + address + ",[";
    for (const auto& [number, entries] : resolve) {
      call += std::to_string(number) + ":";
      for (const std::string& entry : entries) call += entry + ";";
      call += " ";
    }
    calls.push_back(call + "])");
  }
  std::vector<std::string> calls;
};

class EntranceConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    meetingcore::SetCoreLog(&log);
    container.Start(&sessions);
    ClientConfig config;
    config.wEntranceSrvAppID = kEntranceApp;
    config.nTerminalType = 31;
    config.strClientVersion = "3.2.0.7";
    config.strDeviceID = "dev-42";
    container.SetClientConfig(config);
    ASSERT_TRUE(server.Start(kEntranceApp, SESSION_SECURITY_AES_ECB));
    UseLink(server.AddrLink());
  }
  void TearDown() override {
    entrance.RequestEntranceConfigDone();
    platform::ProcessMainLoop().PumpFor(20);
    meetingcore::SetCoreLog(nullptr);
  }

  void UseLink(const std::string& link) {
    LoginParam login;
    login.strLoginAddrLink = link;
    container.SetLoginInfoToCache(login);
  }
  bool Pump(const std::function<bool()>& done) { return platform::ProcessMainLoop().PumpUntil(done, kEntranceWaitMs); }
  bool Told() {
    return Pump([&] { return !notify.calls.empty(); });
  }
  uint16_t HandlerCopy() { return container.GetSessionMsgHandler()->GetEntranceSessionID(); }
  static bool Open(uint16_t session) {
    SESSION_INFO info{};
    return session != 0 && coretest::ClientManager()->GetSessionInfo(session, &info) >= 0;
  }

  testsupport::TextLogRecorder log;
  testsupport::JournalingSessionManager sessions{coretest::ClientManager()};
  testsupport::ConfDataContainerStandIn container;
  testsupport::FakeConfServer server{coretest::Framework()};
  RecordingEntranceNotify notify;
  EntranceConfig entrance;
};

TEST_F(EntranceConfigTest, SendsTheRequestOnceTheSessionIsUp) {
  ASSERT_TRUE(entrance.StartRequestEntranceConfig(&notify));
  EXPECT_EQ(HandlerCopy(), entrance.GetSessionID());
  ASSERT_TRUE(Pump([&] { return log.CountContaining("WriteEntranceConfigReq:") == 1; }));
  ASSERT_TRUE(server.WaitForCommands(1, kEntranceWaitMs));
  EXPECT_EQ(server.Commands()[0].text,
            R"(<cmd id="1000" ver="1.0"><TerminalType val="31" /><ClientVersion val="3.2.0.7" />)"
            R"(<DeviceID val="dev-42" /></cmd>)");
}

struct ReplyCase {
  const char* name;
  std::string reply;
  std::string told;
};

TEST_F(EntranceConfigTest, RepliesReachTheNotifyAndLeaveTheSessionOpen) {
  const ReplyCase cases[] = {
      {"complete",
       R"(<cmd id="1100"><PlatformType val="mac"/><Version val="5.1"/>)"
       R"(<ConfigCenterAddr val="https://cc.example:8443/api"/><ConfigCenterResolve val="1:10.0.0.1,10.0.0.2"/>)"
       R"(<ConfigCenterResolve val="2:10.0.0.3"/></cmd>)",
       "Rep(mac,5.1,cc.example:8443/api,[1:10.0.0.1;10.0.0.2; 2:10.0.0.3; ])"},
      {"no platform type", R"(<cmd id="1100"><Version val="5.1"/><ConfigCenterAddr val="cc:1"/></cmd>)",
       "Failed(-1)"},
      {"no address", R"(<cmd id="1100"><PlatformType val="mac"/><Version val="5.1"/></cmd>)", "Failed(-1)"},
      {"no version", R"(<cmd id="1100"><PlatformType val="win"/><ConfigCenterAddr val="cc:1"/></cmd>)",
       "Rep(win,,cc:1,[])"},
      // Plain http written out stays so; the user interface takes a bare address as https.
      {"plain http", R"(<cmd id="1100"><PlatformType val="mac"/><ConfigCenterAddr val="HTTP://cc:1/c"/></cmd>)",
       "Rep(mac,,HTTP://cc:1/c,[])"},
      {"other scheme", R"(<cmd id="1100"><PlatformType val="mac"/><ConfigCenterAddr val="ftp://cc:1"/></cmd>)",
       "Rep(mac,,cc:1,[])"},
  };
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.name);
    server.OnCommand(1000, {FakeConfReply{c.reply, ConfPacking::kStored}});
    notify.calls.clear();
    ASSERT_TRUE(entrance.StartRequestEntranceConfig(&notify));
    const uint16_t session = entrance.GetSessionID();
    ASSERT_TRUE(Told()) << log.Lines().size();
    EXPECT_EQ(notify.calls, std::vector<std::string>{c.told});
    EXPECT_TRUE(Open(session));
    EXPECT_EQ(HandlerCopy(), session);
    entrance.RequestEntranceConfigDone();
    EXPECT_EQ(HandlerCopy(), 0);
    EXPECT_EQ(entrance.GetSessionID(), 0);
    EXPECT_EQ(sessions.journal.back(), "close " + std::to_string(session));
  }
}

// The reply's texts are the server's: a line break or terminal escape in them is
// logged escaped, never as a line of its own.
TEST_F(EntranceConfigTest, TheReplysTextsAreLoggedEscaped) {
  server.OnCommand(1000, {FakeConfReply{"<cmd id=\"1100\"><PlatformType val=\"mac&#10;forged line\"/>"
                                        "<Version val=\"5.1&#x1b;[2J\"/><ConfigCenterAddr val=\"cc:1\"/></cmd>",
                                        ConfPacking::kStored}});
  ASSERT_TRUE(entrance.StartRequestEntranceConfig(&notify));
  ASSERT_TRUE(Told());
  ASSERT_EQ(log.CountContaining("EntranceConfig::OnEntranceConfigRep"), 1);
  for (const std::string& line : log.Lines()) {
    if (line.find("OnEntranceConfigRep") == std::string::npos) continue;
    EXPECT_NE(line.find("szPlatformType=mac\\x0aforged line, version:5.1\\x1b[2J"), std::string::npos) << line;
  }
  EXPECT_EQ(log.CountContaining("\x1b"), 0);
}

TEST_F(EntranceConfigTest, ClosedPortReportsTheSessionNotCreated) {
  UseLink("TCP:127.0.0.1:" + std::to_string(testsupport::FreePort()) + ";");
  ASSERT_TRUE(entrance.StartRequestEntranceConfig(&notify));
  ASSERT_NE(HandlerCopy(), 0);
  ASSERT_TRUE(Told());
  EXPECT_EQ(notify.calls, std::vector<std::string>{"Failed(4098)"});
  EXPECT_EQ(HandlerCopy(), 0);
  // The held id stays until Done, which closes it.
  EXPECT_NE(entrance.GetSessionID(), 0);
}

// The user interface may start the next request from the failure report; that request
// keeps its session's events.
TEST_F(EntranceConfigTest, ARequestStartedFromAFailureReportKeepsItsEvents) {
  struct RetryingNotify final : IEntranceConfigNotify {
    void OnEntranceConfigFailed(int32_t code) override {
      calls.push_back("Failed(" + std::to_string(code) + ")");
      if (calls.size() == 1) {
        retry();
      }
    }
    void OnEntranceConfigRep(const char* platformType, const char*, const char*,
                             const std::vector<std::pair<int32_t, std::vector<std::string>>>&) override {
      calls.push_back(std::string("Rep(") + platformType + ")");
    }
    std::function<void()> retry;
    std::vector<std::string> calls;
  } retrying;
  retrying.retry = [&] {
    UseLink(server.AddrLink());
    entrance.StartRequestEntranceConfig(&retrying);
  };
  server.OnCommand(1000, {FakeConfReply{
                             R"(<cmd id="1100"><PlatformType val="mac"/><ConfigCenterAddr val="cc:1"/></cmd>)",
                             ConfPacking::kStored}});
  UseLink("TCP:127.0.0.1:" + std::to_string(testsupport::FreePort()) + ";");
  ASSERT_TRUE(entrance.StartRequestEntranceConfig(&retrying));
  ASSERT_TRUE(Pump([&] { return retrying.calls.size() == 2; })) << retrying.calls.size();
  EXPECT_EQ(retrying.calls, (std::vector<std::string>{"Failed(4098)", "Rep(mac)"}));
  EXPECT_EQ(HandlerCopy(), entrance.GetSessionID());
}

TEST_F(EntranceConfigTest, ServerClosingTheSessionIsReported) {
  server.OnCommand(1000, {FakeConfReply{R"(<cmd id="1101"/>)", ConfPacking::kStored, 0, /*closeAfter=*/true}});
  ASSERT_TRUE(entrance.StartRequestEntranceConfig(&notify));
  const uint16_t session = entrance.GetSessionID();
  ASSERT_TRUE(Told());
  EXPECT_EQ(notify.calls, std::vector<std::string>{"Failed(4099)"});
  EXPECT_EQ(HandlerCopy(), 0);
  EXPECT_EQ(sessions.journal.back(), "close " + std::to_string(session));
}

// Session ids are handed out again once freed: a session closed on the server's close is
// never closed a second time, neither by Done nor by the next request.
TEST_F(EntranceConfigTest, ASessionTheServerClosedIsClosedOnlyOnce) {
  server.OnCommand(1000, {FakeConfReply{R"(<cmd id="1101"/>)", ConfPacking::kStored, 0, /*closeAfter=*/true}});
  ASSERT_TRUE(entrance.StartRequestEntranceConfig(&notify));
  const std::string closeFirst = "close " + std::to_string(entrance.GetSessionID());
  ASSERT_TRUE(Told());
  EXPECT_EQ(entrance.GetSessionID(), 0);
  ASSERT_TRUE(entrance.StartRequestEntranceConfig(&notify));
  entrance.RequestEntranceConfigDone();
  EXPECT_EQ(std::count(sessions.journal.begin(), sessions.journal.end(), closeFirst), 1) << sessions.journal.size();
  EXPECT_EQ(sessions.journal.size(), 4u);  // create, close, create, close of the second
}

TEST_F(EntranceConfigTest, ASecondRequestClosesTheFirstSessionBeforeOpeningItsOwn) {
  ASSERT_TRUE(entrance.StartRequestEntranceConfig(&notify));
  const uint16_t first = entrance.GetSessionID();
  ASSERT_TRUE(entrance.StartRequestEntranceConfig(&notify));
  const uint16_t second = entrance.GetSessionID();
  EXPECT_EQ(sessions.journal, (std::vector<std::string>{"create " + std::to_string(first),
                                                         "close " + std::to_string(first),
                                                         "create " + std::to_string(second)}));
  EXPECT_EQ(HandlerCopy(), second);
}

TEST_F(EntranceConfigTest, EventsReachTheEntranceProcessorWhateverTheState) {
  container.SetCurStateType(6);
  ASSERT_EQ(container.GetCurStateType(), 6);
  server.OnCommand(1000, {FakeConfReply{
                             R"(<cmd id="1100"><PlatformType val="mac"/><ConfigCenterAddr val="cc:1"/></cmd>)",
                             ConfPacking::kStored}});
  ASSERT_TRUE(entrance.StartRequestEntranceConfig(&notify));
  ASSERT_TRUE(Told());
  EXPECT_EQ(notify.calls, std::vector<std::string>{"Rep(mac,,cc:1,[])"});
  EXPECT_EQ(container.GetSessionEventProcessorMap()
                ->GetSessionEventProcessor(SessionEventProcessorMap::kEntranceConfigType)
                ->GetCallback(),
            &entrance);
}

TEST_F(EntranceConfigTest, CancelClosesTheSessionAndLetsGoOfTheProcessor) {
  ASSERT_TRUE(entrance.StartRequestEntranceConfig(&notify));
  const uint16_t session = entrance.GetSessionID();
  entrance.CancelRequestEntranceConfig();
  EXPECT_EQ(sessions.journal.back(), "close " + std::to_string(session));
  EXPECT_EQ(HandlerCopy(), 0);
  EXPECT_EQ(container.GetSessionEventProcessorMap()
                ->GetSessionEventProcessor(SessionEventProcessorMap::kEntranceConfigType)
                ->GetCallback(),
            nullptr);
}

}  // namespace
