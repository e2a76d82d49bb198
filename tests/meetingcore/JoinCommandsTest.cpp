// The writer's join-path commands: what goes on the wire (golden text, read back with
// xmllint), what the log shows, and where LoginServerAddr comes from.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "base/log/LogScramble.h"
#include "clientcommon/meetingcore/ConfRecords.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "gantrel/sessionmanager/SessionTypes.h"
#include "platform/main_loop.h"
#include "tests/meetingcore/CoreFramework.h"
#include "tests/support/ConfDataContainerStandIn.h"
#include "tests/support/FakeConfServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextLogRecorder.h"

namespace {

using testsupport::FakeConfServer;

constexpr uint16_t kFrontApp = 20;
constexpr uint32_t kWaitMs = 10000;
const char* const kPassword = "pa<ss&w0rd";
const char* const kToken = "tok-5f3e9a";

struct Created final : IConfEventCallback {
  bool created = false;
  void OnSessionCreated(uint16_t) override { created = true; }
};

ClientConfig Config() {
  ClientConfig config;
  config.strClientVersion = "6.2.0.1";
  config.strProductName = "KQDesktop";
  config.wFrontSrvAppID = kFrontApp;
  config.nClientType = 1;
  config.nTerminalType = 31;
  config.strDeviceID = "dev-7";
  return config;
}

LoginParam Login(bool unregistered) {
  LoginParam login;
  login.bLoginWithUnRegister = unregistered ? 1 : 0;
  login.nUserLoginType = 3;
  login.strLastUserName = "alice";
  login.strLastNickName = "Alice N";
  login.strUserPassword = kPassword;
  login.token = kToken;
  return login;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::string Chomp(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// A stand-in container with a session to the fake front server, the writer aimed at it.
class JoinCommands : public ::testing::Test {
 protected:
  explicit JoinCommands(IUnknown* framework = nullptr) : container(framework) {}

  void SetUp() override {
    if (!framework_log) meetingcore::SetCoreLog(&log);
    container.Start(coretest::ClientManager());
    container.SetJoinType(4);
    ASSERT_TRUE(server.Start(kFrontApp, SESSION_SECURITY_NONE));
    SessionEventProcessor* processor = container.GetSessionEventProcessorMap()->GetSessionEventProcessor(0);
    processor->SetCallback(&created);
    WBASE_NOTIFY notify;
    container.GetSessionMsgHandler()->GetSessionNotify(&notify);
    sessionId =
        coretest::ClientManager()->CreateSession(server.AddrLink().c_str(), SESSION_TYPE_RELIABLE, kFrontApp, &notify);
    ASSERT_NE(sessionId, 0);
    ASSERT_TRUE(platform::ProcessMainLoop().PumpUntil([&] { return created.created; }, kWaitMs));
    processor->SetCallback(nullptr);
    container.GetConfMsgProcessor()->SetSessionID(sessionId);
    const std::string link = server.AddrLink();  // TCP:127.0.0.1:<port>;
    port = link.substr(link.rfind(':') + 1, link.size() - link.rfind(':') - 2);
  }
  void TearDown() override {
    if (sessionId) coretest::ClientManager()->CloseSession(sessionId);
    platform::ProcessMainLoop().PumpFor(20);
    if (!framework_log) meetingcore::SetCoreLog(nullptr);
  }

  // The text of the next command the fake receives.
  std::string Received(size_t index) {
    if (!server.WaitForCommands(index + 1, kWaitMs)) return "(nothing received)";
    return server.Commands()[index].text;
  }

  bool framework_log = false;
  testsupport::TextLogRecorder log;
  testsupport::ConfDataContainerStandIn container;
  FakeConfServer server{coretest::Framework()};
  Created created;
  uint16_t sessionId = 0;
  std::string port;
};

struct GoldenCase {
  const char* name;
  std::function<void(CConfMsgProcessor&)> write;
  std::string wire;  // PORT stands for the fake's port
  std::vector<std::pair<std::string, std::string>> xpaths;  // expression, value
};

TEST_F(JoinCommands, EachCommandPrintsItsGoldenTextAndReadsBack) {
  const std::vector<GoldenCase> cases = {
      {"1000", [](CConfMsgProcessor& w) { w.WriteEntranceConfigReq(Config()); },
       R"(<cmd id="1000" ver="1.0"><TerminalType val="31" /><ClientVersion val="6.2.0.1" />)"
       R"(<DeviceID val="dev-7" /></cmd>)",
       {{"string(/cmd/@ver)", "1.0"}, {"string(/cmd/DeviceID/@val)", "dev-7"}}},
      {"30000 unregistered", [](CConfMsgProcessor& w) { w.WriteFrontUserLoginReq(Config(), Login(true)); },
       R"(<cmd id="30000" ver="1.3"><ClientType val="1" /><TerminalType val="31" /><UserType val="0" />)"
       R"(<AppType val="20" /><UserLoginType val="3" /><UserName val="Alice N" /><ProductName val="KQDesktop" />)"
       R"(<Token val="tok-5f3e9a" /><LoginServerAddr val="127.0.0.1:PORT" />)"
       R"(<UserPassword val="pa&lt;ss&amp;w0rd" /></cmd>)",
       {{"string(/cmd/UserType/@val)", "0"},
        {"string(/cmd/UserName/@val)", "Alice N"},
        {"string(/cmd/UserPassword/@val)", kPassword},
        {"string(/cmd/LoginServerAddr/@val)", "127.0.0.1:PORT"}}},
      {"30000 registered", [](CConfMsgProcessor& w) { w.WriteFrontUserLoginReq(Config(), Login(false)); },
       R"(<cmd id="30000" ver="1.3"><ClientType val="1" /><TerminalType val="31" /><UserType val="1" />)"
       R"(<AppType val="20" /><UserLoginType val="3" /><UserName val="alice" /><ProductName val="KQDesktop" />)"
       R"(<Token val="tok-5f3e9a" /><LoginServerAddr val="127.0.0.1:PORT" />)"
       R"(<UserPassword val="pa&lt;ss&amp;w0rd" /></cmd>)",
       {{"string(/cmd/UserType/@val)", "1"}, {"string(/cmd/UserName/@val)", "alice"}}},
      {"30010", [](CConfMsgProcessor& w) { w.WriteFrontUserLogoutReq(); }, R"(<cmd id="30010" />)",
       {{"count(/cmd/@ver)", "0"}}},
      {"30002", [](CConfMsgProcessor& w) { w.WriteFrontRoomListReq(1); },
       R"(<cmd id="30002" ver="1.3"><IsGetAllList val="1" /><IsGetRoomDesc val="0" /></cmd>)",
       {{"string(/cmd/IsGetAllList/@val)", "1"}}},
      {"30004 without preferred server, null password",
       [](CConfMsgProcessor& w) { w.WriteFrontRoomLoginReq(nullptr, "node-9", 812, 11, nullptr); },
       R"(<cmd id="30004" ver="1.3"><RoomID val="812" /><RoomNodeID val="node-9" /><RoomAppID val="11" />)"
       R"(<RoomPassword val="" /></cmd>)",
       {{"count(/cmd/PreferServer)", "0"}, {"count(/cmd/RoomPassword)", "1"}, {"string(/cmd/RoomPassword/@val)", ""}}},
      {"30004 with preferred server",
       [](CConfMsgProcessor& w) { w.WriteFrontRoomLoginReq(kPassword, "node-9", 812, 11, "10.0.0.7"); },
       R"(<cmd id="30004" ver="1.3"><RoomID val="812" /><RoomNodeID val="node-9" /><RoomAppID val="11" />)"
       R"(<PreferServer val="10.0.0.7" /><RoomPassword val="pa&lt;ss&amp;w0rd" /></cmd>)",
       {{"string(/cmd/PreferServer/@val)", "10.0.0.7"}, {"string(/cmd/RoomPassword/@val)", kPassword}}},
      {"30008", [](CConfMsgProcessor& w) { w.WriteFrontRoomLoginOutReq("node-9", 812); },
       R"(<cmd id="30008" ver="1.3"><RoomID val="812" /><RoomNodeID val="node-9" /></cmd>)",
       {{"string(/cmd/RoomNodeID/@val)", "node-9"}}},
      {"6501 with short number 0",
       [](CConfMsgProcessor& w) {
         w.WriteLoginReq(1, 31, "srv-3", 812, 4001, 0, "alice", 1, kToken, 2, kPassword, {2048, 5}, 86, "dev-7");
       },
       R"(<cmd id="6501" ver="3.0"><ClientType val="1" /><TerminalType val="31" /><RoomSrvNodeID val="srv-3" />)"
       R"(<RoomID val="812" /><UserID val="4001" /><UserName val="alice" /><UserType val="1" />)"
       R"(<Token val="tok-5f3e9a" /><VerifyMode val="2" /><LanCode val="86" /><JoinType val="4" />)"
       R"(<LoginServerAddr val="127.0.0.1:PORT" /><Capability><Mode val="5" /><DownBitrate val="2048" />)"
       R"(</Capability><RoomPassword val="pa&lt;ss&amp;w0rd" /><DeviceID val="dev-7" /></cmd>)",
       {{"count(/cmd/ShortNumber)", "0"},
        {"string(/cmd/Capability/Mode/@val)", "5"},
        {"string(/cmd/Capability/DownBitrate/@val)", "2048"},
        {"string(/cmd/Token/@val)", kToken}}},
      {"6501 with a short number",
       [](CConfMsgProcessor& w) {
         w.WriteLoginReq(1, 31, "srv-3", 812, 4001, 77, "alice", 0, "", 1, nullptr, {0, 0}, 0, nullptr);
       },
       R"(<cmd id="6501" ver="3.0"><ClientType val="1" /><TerminalType val="31" /><RoomSrvNodeID val="srv-3" />)"
       R"(<RoomID val="812" /><UserID val="4001" /><ShortNumber val="77" /><UserName val="alice" />)"
       R"(<UserType val="0" /><Token val="" /><VerifyMode val="1" /><LanCode val="0" /><JoinType val="4" />)"
       R"(<LoginServerAddr val="127.0.0.1:PORT" /><Capability><Mode val="0" /><DownBitrate val="0" />)"
       R"(</Capability><RoomPassword val="" /><DeviceID val="" /></cmd>)",
       {{"string(/cmd/ShortNumber/@val)", "77"}}},
      {"6505", [](CConfMsgProcessor& w) { w.WriteLogoutReq(4001, 812, "srv-3"); },
       R"(<cmd id="6505"><UserID val="4001" /><RoomID val="812" /><RoomSrvNodeID val="srv-3" /></cmd>)",
       {{"count(/cmd/@ver)", "0"}}},
      {"6528", [](CConfMsgProcessor& w) { w.WriteDeptListReq(); }, R"(<cmd id="6528" ver="3.0" />)",
       {{"string(/cmd/@ver)", "3.0"}}},
      {"6517", [](CConfMsgProcessor& w) { w.WriteInitComplete(); }, R"(<cmd id="6517" />)", {}},
      {"6503", [](CConfMsgProcessor& w) { w.WriteReqOfflines(); }, R"(<cmd id="6503" />)", {}},
      {"6534", [](CConfMsgProcessor& w) { w.WriteInvitationCodeReq(); },
       R"(<cmd id="6534"><InviteCode val="" /></cmd>)", {{"count(/cmd/InviteCode)", "1"}}},
  };
  testsupport::TempDir dir;
  for (size_t i = 0; i < cases.size(); ++i) {
    const GoldenCase& c = cases[i];
    SCOPED_TRACE(c.name);
    c.write(*container.GetConfMsgProcessor());
    const std::string wire = Received(i);
    EXPECT_EQ(wire, Replace(c.wire, "PORT", port));
    testsupport::WriteFile(dir / "cmd.xml", wire);
    EXPECT_EQ(testsupport::Shell("xmllint --noout " + dir / "cmd.xml"), 0);
    for (const auto& [xpath, value] : c.xpaths)
      EXPECT_EQ(Chomp(testsupport::ShellOutput("xmllint --xpath '" + xpath + "' " + dir / "cmd.xml")),
                Replace(value, "PORT", port))
          << xpath;
  }
}

TEST_F(JoinCommands, JoinStagesBeginAsTheCommandsGo) {
  JoinStageStat* stages = container.GetJoinStageStat();
  const struct {
    std::function<void(CConfMsgProcessor&)> write;
    int32_t stage;
  } cases[] = {
      {[](CConfMsgProcessor& w) { w.WriteFrontUserLoginReq(Config(), Login(false)); }, JoinStageStat::kFrontUser},
      {[](CConfMsgProcessor& w) { w.WriteFrontRoomListReq(0); }, JoinStageStat::kFrontRoom},
      {[](CConfMsgProcessor& w) { w.WriteFrontRoomLoginReq("x", "n", 1, 11, nullptr); },
       JoinStageStat::kFrontRoomList},
      {[](CConfMsgProcessor& w) { w.WriteLoginReq(1, 1, "s", 1, 1, 0, "u", 1, "", 0, "", {0, 0}, 0, ""); },
       JoinStageStat::kMeetingLogin},
      {[](CConfMsgProcessor& w) { w.WriteInitComplete(); }, JoinStageStat::kMeetingComplete},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(stages->GetStage(c.stage, nullptr) || stages->IsEnded(c.stage));
    c.write(*container.GetConfMsgProcessor());
    JoinStageStat::StageRecord record;
    EXPECT_TRUE(stages->GetStage(c.stage, &record)) << c.stage;
  }
}

TEST_F(JoinCommands, LogLinesMaskPasswordAndTokenAndSkipTheCommonLine) {
  CConfMsgProcessor& writer = *container.GetConfMsgProcessor();
  writer.WriteFrontUserLoginReq(Config(), Login(false));
  writer.WriteFrontRoomLoginReq(kPassword, "node-9", 812, 11, nullptr);
  writer.WriteLoginReq(1, 31, "srv-3", 812, 4001, 0, "alice", 1, kToken, 2, kPassword, {2048, 5}, 86, "dev-7");
  writer.WriteFrontUserLogoutReq();
  ASSERT_TRUE(server.WaitForCommands(4, kWaitMs));

  const std::string stars(std::strlen(kPassword), '*');
  const std::string tokenStars(std::strlen(kToken), '*');
  EXPECT_EQ(log.CountContaining("WriteFrontUserLoginReq:<cmd id=\"30000\""), 1u);
  EXPECT_EQ(log.CountContaining("<Token val=\"" + tokenStars + "\" />"), 2u);  // 30000 and 6501
  EXPECT_EQ(log.CountContaining("<UserPassword val=\"" + stars + "\" />"), 1u);
  EXPECT_EQ(log.CountContaining("<RoomPassword val=\"" + stars + "\" />"), 2u);
  // The device id goes out after the room login's line was written.
  EXPECT_EQ(log.CountContaining("WriteLoginReq:"), 1u);
  EXPECT_EQ(log.CountContaining("DeviceID"), 0u);
  EXPECT_EQ(server.Commands()[2].text.find("<DeviceID val=\"dev-7\" />") != std::string::npos, true);
  // No common line for the three secret-carrying commands; one for the logout.
  EXPECT_EQ(log.CountContaining("Write:<cmd id=\"30000\""), 0u);
  EXPECT_EQ(log.CountContaining("Write:<cmd id=\"30004\""), 0u);
  EXPECT_EQ(log.CountContaining("Write:<cmd id=\"6501\""), 0u);
  EXPECT_EQ(log.Count("Write:<cmd id=\"30010\" />.\n"), 1u);
  EXPECT_EQ(log.CountContaining("pa<ss"), 0u);
  EXPECT_EQ(log.CountContaining("pa&lt;ss"), 0u);
  EXPECT_EQ(log.CountContaining(kToken), 0u);
}

TEST_F(JoinCommands, WithoutSessionInformationNoLoginServerAddr) {
  CConfMsgProcessor& writer = *container.GetConfMsgProcessor();
  writer.SetSessionID(uint16_t(sessionId + 1000));  // no such session
  writer.WriteFrontUserLoginReq(Config(), Login(false));
  writer.WriteLoginReq(1, 31, "srv-3", 812, 4001, 0, "alice", 1, kToken, 2, kPassword, {2048, 5}, 86, "dev-7");
  ASSERT_EQ(log.CountContaining("WriteFrontUserLoginReq:"), 1u);
  ASSERT_EQ(log.CountContaining("WriteLoginReq:"), 1u);
  EXPECT_EQ(log.CountContaining("LoginServerAddr"), 0u);
  EXPECT_EQ(log.CountContaining("<UserName val=\"alice\" /><ProductName"), 1u);
}

// The same through the framework's file logger: no file of the log folder holds the
// password or the token, in clear or as the files store it.
class JoinCommandsFileLog : public JoinCommands {
 protected:
  JoinCommandsFileLog() : JoinCommands(coretest::Framework()) { framework_log = true; }
};

std::string AllLogText(bool decode) {
  std::string text;
  std::error_code error;
  for (const std::string& root : {coretest::WorkFolder(), coretest::HomeFolder()}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root, error)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      text += decode ? Corvalink::DecodeScrambledLog(content) : content;
    }
  }
  return text;
}

TEST_F(JoinCommandsFileLog, NoSecretReachesAnyLogFile) {
  CConfMsgProcessor& writer = *container.GetConfMsgProcessor();
  writer.WriteFrontUserLoginReq(Config(), Login(false));
  writer.WriteFrontRoomLoginReq(kPassword, "node-9", 812, 11, nullptr);
  writer.WriteLoginReq(1, 31, "srv-3", 812, 4001, 0, "alice", 1, kToken, 2, kPassword, {2048, 5}, 86, "dev-7");
  ASSERT_TRUE(server.WaitForCommands(3, kWaitMs));
  // The lines are on their way to the files; wait for the last one to arrive.
  const std::string lastLine = "WriteLoginReq:<cmd id=\"6501\"";
  bool written = false;
  for (int i = 0; i < 500 && !written; ++i) {
    written = AllLogText(true).find(lastLine) != std::string::npos ||
              AllLogText(false).find(lastLine) != std::string::npos;
    if (!written) platform::ProcessMainLoop().PumpFor(10);
  }
  ASSERT_TRUE(written) << "the core's lines never reached " << coretest::WorkFolder();
  for (bool decode : {false, true}) {
    const std::string text = AllLogText(decode);
    EXPECT_EQ(text.find("pa<ss"), std::string::npos);
    EXPECT_EQ(text.find("pa&lt;ss"), std::string::npos);
    EXPECT_EQ(text.find(kToken), std::string::npos);
  }
}

}  // namespace
