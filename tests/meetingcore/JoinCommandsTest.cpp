// The writer's join-path and room commands: what goes on the wire (golden text, read back with
// xmllint), what the log shows, and where LoginServerAddr comes from.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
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

constexpr uint16_t kCommandsFrontApp = 20;
constexpr uint32_t kCommandsWaitMs = 10000;
const char* const kPassword = "pa<ss&w0rd";
const char* const kToken = "tok-5f3e9a";
const char* const kChairPassword = "chair-77c1";

struct CreatedRecorder final : IConfEventCallback {
  bool created = false;
  void OnSessionCreated(uint16_t) override { created = true; }
};

ClientConfig Config() {
  ClientConfig config;
  config.strClientVersion = "6.2.0.1";
  config.strProductName = "KQDesktop";
  config.wFrontSrvAppID = kCommandsFrontApp;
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

struct GoldenCase {
  const char* name;
  std::function<void(CConfMsgProcessor&)> write;
  std::string wire;  // PORT stands for the fake's port
  std::vector<std::pair<std::string, std::string>> xpaths;  // expression, value
};

// A stand-in container with a session to the fake front server, the writer aimed at it.
class JoinCommands : public ::testing::Test {
 protected:
  explicit JoinCommands(IUnknown* framework = nullptr) : container(framework) {}

  void SetUp() override {
    if (!framework_log) meetingcore::SetCoreLog(&log);
    container.Start(coretest::ClientManager());
    container.SetJoinType(4);
    ASSERT_TRUE(server.Start(kCommandsFrontApp, SESSION_SECURITY_NONE));
    sessionId = OpenSession();
    ASSERT_NE(sessionId, 0);
    container.GetConfMsgProcessor()->SetSessionID(sessionId);
    const std::string link = server.AddrLink();  // TCP:127.0.0.1:<port>;
    port = link.substr(link.rfind(':') + 1, link.size() - link.rfind(':') - 2);
  }
  void TearDown() override {
    if (sessionId) coretest::ClientManager()->CloseSession(sessionId);
    platform::ProcessMainLoop().PumpFor(20);
    if (!framework_log) meetingcore::SetCoreLog(nullptr);
  }

  // A session to the fake, created; 0 on failure.
  uint16_t OpenSession() {
    SessionEventProcessor* processor = container.GetSessionEventProcessorMap()->GetSessionEventProcessor(0);
    created.created = false;
    processor->SetCallback(&created);
    WBASE_NOTIFY notify;
    container.GetSessionMsgHandler()->GetSessionNotify(&notify);
    const uint16_t id =
        coretest::ClientManager()->CreateSession(server.AddrLink().c_str(), SESSION_TYPE_RELIABLE, kCommandsFrontApp, &notify);
    const bool up = id != 0 && platform::ProcessMainLoop().PumpUntil([&] { return created.created; }, kCommandsWaitMs);
    processor->SetCallback(nullptr);
    return up ? id : 0;
  }

  // The text of the next command the fake receives.
  std::string Received(size_t index) {
    if (!server.WaitForCommands(index + 1, kCommandsWaitMs)) return "(nothing received)";
    return server.Commands()[index].text;
  }

  // Writes each case and checks what the fake receives. A case without wire text must
  // send nothing: the close of a rolling caption written after it arrives next.
  void ExpectGolden(const std::vector<GoldenCase>& cases) {
    testsupport::TempDir dir;
    size_t received = 0;
    for (const GoldenCase& c : cases) {
      SCOPED_TRACE(c.name);
      c.write(*container.GetConfMsgProcessor());
      if (c.wire.empty()) {
        container.GetConfMsgProcessor()->WriteMeetingCharClose();
        EXPECT_EQ(Received(received++), "<cmd id=\"6550\" />");
        continue;
      }
      const std::string wire = Received(received++);
      EXPECT_EQ(wire, Replace(c.wire, "PORT", port));
      testsupport::WriteFile(dir / "cmd.xml", wire);
      EXPECT_EQ(testsupport::Shell("xmllint --noout " + dir / "cmd.xml"), 0);
      for (const auto& [xpath, value] : c.xpaths)
        EXPECT_EQ(Chomp(testsupport::ShellOutput("xmllint --xpath '" + xpath + "' " + dir / "cmd.xml")),
                  Replace(value, "PORT", port))
            << xpath;
    }
  }

  bool framework_log = false;
  testsupport::TextLogRecorder log;
  testsupport::ConfDataContainerStandIn container;
  FakeConfServer server{coretest::Framework()};
  CreatedRecorder created;
  uint16_t sessionId = 0;
  std::string port;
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
  ExpectGolden(cases);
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
  ASSERT_TRUE(server.WaitForCommands(4, kCommandsWaitMs));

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

// Counts the notices that carry a check code, an address link or a group token.
struct SecretNotices final : IConfEventCallback {
  int files = 0, invites = 0;
  void OnSendFile(uint32_t, const GUID&, const char*, uint32_t, uint32_t, uint16_t, const char*) override { ++files; }
  void OnGroupRoomInvite(uint32_t, const GroupRoomInfo&, uint8_t) override { ++invites; }
};

TEST_F(JoinCommandsFileLog, NoSecretReachesAnyLogFile) {
  // The chair request is answered with a file offer (check code, address link) and a
  // group invitation (token), read by the core's own reader.
  server.OnCommand(6511, {{R"(<cmd id="6616"><SrcUserID val="7" /><FileInfo><Name val="a.txt" />)"
                           R"(<CheckCode val="918273645" /><SrvAppID val="9" />)"
                           R"(<SrvAddrLink val="TCP:10.7.7.7:9000;" /></FileInfo></cmd>)",
                           testsupport::ConfPacking::kStored},
                          {R"(<cmd id="6624"><RoomID val="70" /><RoomSrvNodeID val="n" />)"
                           R"(<Token val="grp-tok-31337" /><SrvAddr val="TCP:10.7.7.8:9000;" /></cmd>)",
                           testsupport::ConfPacking::kCompressed}});
  SecretNotices notices;
  SessionEventProcessor* processor = container.GetSessionEventProcessorMap()->GetSessionEventProcessor(0);
  processor->SetCallback(&notices);
  CConfMsgProcessor& writer = *container.GetConfMsgProcessor();
  writer.WriteFrontUserLoginReq(Config(), Login(false));
  writer.WriteFrontRoomLoginReq(kPassword, "node-9", 812, 11, nullptr);
  writer.WriteLoginReq(1, 31, "srv-3", 812, 4001, 0, "alice", 1, kToken, 2, kPassword, {2048, 5}, 86, "dev-7");
  writer.WriteReqChairRight(1, kChairPassword);
  ASSERT_TRUE(server.WaitForCommands(4, kCommandsWaitMs));
  const bool read =
      platform::ProcessMainLoop().PumpUntil([&] { return notices.files == 1 && notices.invites == 1; }, kCommandsWaitMs);
  processor->SetCallback(nullptr);
  ASSERT_TRUE(read);
  // The lines are on their way to the files; wait for the last ones of writer and reader.
  const auto reachedFiles = [](const std::string& line) {
    for (int i = 0; i < 500; ++i) {
      if (AllLogText(true).find(line) != std::string::npos || AllLogText(false).find(line) != std::string::npos)
        return true;
      platform::ProcessMainLoop().PumpFor(10);
    }
    return false;
  };
  ASSERT_TRUE(reachedFiles("Write:<cmd id=\"6511\"")) << "the core's lines never reached " << coretest::WorkFolder();
  ASSERT_TRUE(reachedFiles(":Command:6624."));
  for (bool decode : {false, true}) {
    const std::string text = AllLogText(decode);
    for (const char* secret : {"pa<ss", "pa&lt;ss", kToken, kChairPassword, "918273645", "10.7.7.7", "grp-tok-31337",
                               "10.7.7.8"})
      EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  }
}

// The room commands go through the same fixture: a session to the fake, the writer aimed at it.
class RoomCommands : public JoinCommands {};

VideoChannel Video(uint8_t id, int32_t operation, const char* name) {
  VideoChannel video;
  video.bID = id;
  video.nOperation = operation;
  video.strName = name;
  return video;
}

TEST_F(RoomCommands, EachCommandPrintsItsGoldenTextAndReadsBack) {
  container.SetLocalUserID(4001);
  AudioChannel mic;
  mic.bHasAudio = 1;
  mic.nOperation = 1;
  mic.bID = 200;
  mic.strName = "Mic <1>";
  RoomUserInfo user;
  user.dwUserID = 12;
  user.bSex = 2;
  user.strNickName = "Bob & co";
  user.strTel = "1";
  user.strEMail = "b@x";
  GroupRoomInfo group;
  group.strTheme = "G1";
  group.dwMaxUserCount = 5;
  group.bEnableJoin = 1;
  group.mapUserRight = {{9, 2}, {3, 1}};
  CallUserInfo inRoom{.dwUserID = 21, .bNotRoomUser = false, .strNumber = "100", .strNickName = "Ann"};
  CallUserInfo outside{.dwUserID = 22, .bNotRoomUser = true, .strNumber = "+49 30", .strNickName = "Ext"};
  const std::vector<GoldenCase> cases = {
      {"6509 media share", [](CConfMsgProcessor& w) { w.WriteUserMediaShareState(7, 1, 2, 3); },
       R"(<cmd id="6509"><UserID val="7" /><MediaShareState val="3" /><AudioShareID val="1" />)"
       R"(<VideoShareID val="2" /></cmd>)",
       {{"name(/cmd/*[2])", "MediaShareState"}, {"string(/cmd/*[4]/@val)", "2"}}},
      {"6509 data state", [](CConfMsgProcessor& w) { w.WriteUserDataState(7, 200); },
       R"(<cmd id="6509"><UserID val="7" /><DataState val="200" /></cmd>)", {}},
      {"6509 sharer", [](CConfMsgProcessor& w) { w.WriteUserDataSharerState(7, 1); },
       R"(<cmd id="6509"><UserID val="7" /><DataSharerState val="1" /></cmd>)", {}},
      {"6509 manager", [](CConfMsgProcessor& w) { w.WriteUserManagerState(7, 1); },
       R"(<cmd id="6509"><UserID val="7" /><ManagerState val="1" /></cmd>)", {}},
      {"6509 vnc", [](CConfMsgProcessor& w) { w.WriteUserVNCState(7, 2); },
       R"(<cmd id="6509"><UserID val="7" /><VNCState val="2" /></cmd>)", {}},
      {"6509 audio out mute", [](CConfMsgProcessor& w) { w.WriteUserAudioOutMute(7, 1); },
       R"(<cmd id="6509"><UserID val="7" /><AudioOutMute val="1" /></cmd>)", {}},
      {"6509 private talk", [](CConfMsgProcessor& w) { w.WriteUserPrivateTalkState(7, 8, 1); },
       R"(<cmd id="6509"><UserID val="7" /><PrivateTalk><DstUserID val="8" /><State val="1" /></PrivateTalk></cmd>)",
       {{"string(/cmd/PrivateTalk/DstUserID/@val)", "8"}}},
      {"6509 video", [](CConfMsgProcessor& w) { w.WriteUserVideoState(7, 200, 2); },
       R"(<cmd id="6509"><UserID val="7" /><Video><ID val="200" /><State val="2" /></Video></cmd>)",
       {{"string(/cmd/Video/ID/@val)", "200"}}},
      {"6509 audio", [](CConfMsgProcessor& w) { w.WriteUserAudioState(7, 1, 0); },
       R"(<cmd id="6509"><UserID val="7" /><Audio><ID val="1" /><State val="0" /></Audio></cmd>)", {}},
      {"6509 info", [&](CConfMsgProcessor& w) { w.WriteUserUpdateInfo(user); },
       R"(<cmd id="6509"><UserID val="12" /><Info><Sex val="2" /><DisplayName val="Bob &amp; co" />)"
       R"(<Tel val="1" /><Mobile val="" /><EMail val="b@x" /></Info></cmd>)",
       {{"string(/cmd/Info/DisplayName/@val)", "Bob & co"}}},
      {"6509 wb mark", [](CConfMsgProcessor& w) { w.WriteUserWBMarkState(7, 1); },
       R"(<cmd id="6509"><UserID val="7" /><WBMarkState val="1" /></cmd>)", {}},
      {"6509 record", [](CConfMsgProcessor& w) { w.WriteUserRecordState(7, 1); },
       R"(<cmd id="6509"><UserID val="7" /><RecordState val="1" /></cmd>)", {}},
      {"6509 speaker", [](CConfMsgProcessor& w) { w.WriteUserSpeakerState(7, 1); },
       R"(<cmd id="6509"><UserID val="7" /><SpeakerState val="1" /></cmd>)", {}},
      {"6509 enable chat", [](CConfMsgProcessor& w) { w.WriteUserEnableChat(7, 0); },
       R"(<cmd id="6509"><UserID val="7" /><EnableChat val="0" /></cmd>)", {}},
      {"6509 group", [](CConfMsgProcessor& w) { w.WriteUserGroupState(7, 1); },
       R"(<cmd id="6509"><UserID val="7" /><GroupState val="1" /></cmd>)", {}},
      {"6508 audio", [&](CConfMsgProcessor& w) { w.WriteUserAudioInfo(7, mic); },
       R"(<cmd id="6508"><UserID val="7" /><Audio><Operation val="1" /><ID val="200" />)"
       R"(<Name val="Mic &lt;1&gt;" /></Audio></cmd>)",
       {{"string(/cmd/Audio/Name/@val)", "Mic <1>"}}},
      {"6508 video", [](CConfMsgProcessor& w) { w.WriteUserVideoInfo(7, Video(2, 3, "Cam")); },
       R"(<cmd id="6508"><UserID val="7" /><Video><Operation val="3" /><ID val="2" /><Name val="Cam" /></Video></cmd>)",
       {}},
      {"6508 video with default", [](CConfMsgProcessor& w) { w.WriteUserVideoInfoWithDefault(7, Video(2, 1, "C"), 4); },
       R"(<cmd id="6508"><UserID val="7" /><Video><Operation val="1" /><ID val="2" /><Name val="C" /></Video>)"
       R"(<DefVideoDevID val="4" /></cmd>)",
       {{"name(/cmd/*[last()])", "DefVideoDevID"}}},
      {"6508 av info", [&](CConfMsgProcessor& w) {
         w.WriteUserAvInfo(7, mic, 1, {{5, Video(5, 1, "B")}, {1, Video(1, 1, "A")}});
       },
       R"(<cmd id="6508"><UserID val="7" /><Audio><Operation val="1" /><ID val="200" /><Name val="Mic &lt;1&gt;" />)"
       R"(</Audio><DefVideoDevID val="1" /><Video><Operation val="1" /><ID val="1" /><Name val="A" /></Video>)"
       R"(<Video><Operation val="1" /><ID val="5" /><Name val="B" /></Video></cmd>)",
       {{"count(/cmd/Video)", "2"}, {"string(/cmd/Video[1]/Name/@val)", "A"}}},
      {"6508 av info without audio, no video", [](CConfMsgProcessor& w) { w.WriteUserAvInfo(7, AudioChannel(), 0, {}); },
       R"(<cmd id="6508"><UserID val="7" /><DefVideoDevID val="0" /></cmd>)",
       {{"count(/cmd/Audio)", "0"}, {"count(/cmd/Video)", "0"}}},
      {"6510 lock", [](CConfMsgProcessor& w) { w.WriteRoomLock(1); }, R"(<cmd id="6510"><Lock val="1" /></cmd>)", {}},
      {"6510 mode", [](CConfMsgProcessor& w) { w.WriteRoomMode(2); }, R"(<cmd id="6510"><Mode val="2" /></cmd>)", {}},
      {"6510 record", [](CConfMsgProcessor& w) { w.WriteRoomRecord(1); },
       R"(<cmd id="6510"><EnableRecord val="1" /></cmd>)", {}},
      {"6510 chat check", [](CConfMsgProcessor& w) { w.WriteRoomEnableChatMsgCheck(1); },
       R"(<cmd id="6510"><EnableChatMsgCheck val="1" /></cmd>)", {}},
      {"6510 chat", [](CConfMsgProcessor& w) { w.WriteRoomEnableChat(0); },
       R"(<cmd id="6510"><EnableChat val="0" /></cmd>)", {}},
      {"6510 p2p chat", [](CConfMsgProcessor& w) { w.WriteRoomEnableP2PChat(1); },
       R"(<cmd id="6510"><EnableP2PChat val="1" /></cmd>)", {}},
      {"6510 pub chat", [](CConfMsgProcessor& w) { w.WriteRoomEnablePubChat(1); },
       R"(<cmd id="6510"><EnablePubChat val="1" /></cmd>)", {}},
      {"6510 send file", [](CConfMsgProcessor& w) { w.WriteRoomEnableSendFile(1); },
       R"(<cmd id="6510"><EnableSendFile val="1" /></cmd>)", {}},
      {"6510 save wb", [](CConfMsgProcessor& w) { w.WriteRoomEnableSaveWB(1); },
       R"(<cmd id="6510"><EnableSaveWB val="1" /></cmd>)", {}},
      {"6510 keep video", [](CConfMsgProcessor& w) { w.WriteRoomReservePresenterVideo(1); },
       R"(<cmd id="6510"><EnableKeepVideo val="1" /></cmd>)", {}},
      {"6510 voice motivation", [](CConfMsgProcessor& w) { w.WriteRoomEnableVoiceMotivation(1); },
       R"(<cmd id="6510"><EnableVoiceMotivation val="1" /></cmd>)", {}},
      {"6510 h323", [](CConfMsgProcessor& w) { w.WriteRoomH323Video(2, 9); },
       R"(<cmd id="6510"><H323VideoMode val="2" /><H323VideoNum val="9" /></cmd>)", {}},
      {"6510 server record", [](CConfMsgProcessor& w) { w.WriteServerRecordStatus(-1); },
       R"(<cmd id="6510"><ServerRecordStatus val="-1" /></cmd>)", {}},
      {"6504", [](CConfMsgProcessor& w) { w.WriteKnockUserAllow(7, int8_t(255)); },
       R"(<cmd id="6504"><UserID val="7" /><Allow val="-1" /></cmd>)", {}},
      {"6506 only the kicked user", [](CConfMsgProcessor& w) { w.WriteKickUser(5, 9); },
       R"(<cmd id="6506"><UserID val="9" /></cmd>)", {{"count(/cmd/*)", "1"}, {"string(/cmd/UserID/@val)", "9"}}},
      {"6507 null description", [](CConfMsgProcessor& w) { w.WriteCloseRoom(3, nullptr); },
       R"(<cmd id="6507"><Reason val="3" /><Description val="" /></cmd>)",
       {{"count(/cmd/Description/@val)", "1"}, {"string(/cmd/Description/@val)", ""}}},
      {"6511", [](CConfMsgProcessor& w) { w.WriteReqChairRight(1, "ch&ir"); },
       R"(<cmd id="6511"><ChairRight val="1" /><ChairPwd val="ch&amp;ir" /></cmd>)",
       {{"string(/cmd/ChairPwd/@val)", "ch&ir"}}},
      {"6511 null password", [](CConfMsgProcessor& w) { w.WriteReqChairRight(0, nullptr); },
       R"(<cmd id="6511"><ChairRight val="0" /><ChairPwd val="" /></cmd>)", {}},
      {"6514 local user", [](CConfMsgProcessor& w) { w.WriteCmdSilent(); },
       R"(<cmd id="6514"><SrcUserID val="4001" /></cmd>)", {}},
      {"6518", [](CConfMsgProcessor& w) { w.WriteSysMsg(8, 31); },
       R"(<cmd id="6518"><DstUserID val="8" /><SysMsgID val="31" /></cmd>)", {}},
      {"6520", [](CConfMsgProcessor& w) { w.WriteAVMixParamReq(); }, R"(<cmd id="6520" />)", {}},
      {"6521", [](CConfMsgProcessor& w) { w.WriteSetAVMixParam(int8_t(255), {9, 2}, {}); },
       R"(<cmd id="6521"><EnableDefault val="-1" /><Audio><FecType val="2" /><EncoderID val="9" /></Audio>)"
       R"(<Video><Width val="320" /><Height val="240" /><FrameRate val="10" /><EncoderID val="3" />)"
       R"(<EncoderMode val="1" /><Bitrate val="64000" /><VBRQuality val="80" /><KeyFrameInterval val="10" />)"
       R"(</Video></cmd>)",
       {{"name(/cmd/Audio/*[1])", "FecType"}}},
      {"6522", [](CConfMsgProcessor& w) { w.WriteAVMixOSDParam({{1, 2, 3}, {4, 5, 6}}); },
       R"(<cmd id="6522"><DateTime><Pos val="1" /><Size val="2" /><Color val="3" /></DateTime>)"
       R"(<UserName><Pos val="4" /><Size val="5" /><Color val="6" /></UserName></cmd>)", {}},
      {"6523", [&](CConfMsgProcessor& w) { w.WriteCreateGroupRoom({group}); },
       R"(<cmd id="6523"><RoomInfo><Theme val="G1" /><MaxUserCount val="5" /><EnableJoin val="1" />)"
       R"(<EnableLeave val="0" /><User><ID val="3" /><Right val="1" /></User><User><ID val="9" />)"
       R"(<Right val="2" /></User></RoomInfo></cmd>)",
       {{"string(/cmd/RoomInfo/User[2]/ID/@val)", "9"}}},
      {"6524", [](CConfMsgProcessor& w) { w.WriteInviteGroupRoomUser(70, {{4, 1}}); },
       R"(<cmd id="6524"><RoomID val="70" /><User><ID val="4" /><Right val="1" /></User></cmd>)", {}},
      {"6526", [](CConfMsgProcessor& w) { w.WriteUserEnterMainRoomReq({3, 1}); },
       R"(<cmd id="6526"><UserID val="3" /><UserID val="1" /></cmd>)", {}},
      {"6527", [](CConfMsgProcessor& w) { w.WriteGroupRoomName("Team \"A\""); },
       R"(<cmd id="6527"><Name val='Team &quot;A&quot;' /></cmd>)", {{"string(/cmd/Name/@val)", "Team \"A\""}}},
      {"6530 request", [](CConfMsgProcessor& w) { w.WriteRequestOperRight(int8_t(255), 200); },
       R"(<cmd id="6530"><Operation val="-1" /><RightType val="200" /></cmd>)", {}},
      {"6530 query", [](CConfMsgProcessor& w) { w.WriteQueryOperateRights({1, 2, 3, 4}); },
       R"(<cmd id="6530"><Operation val="1" /><RightType val="2" /><UserID val="3" /><RightIndex val="4" /></cmd>)",
       {}},
      {"6532 withdraw only", [](CConfMsgProcessor& w) { w.WriteSetRolePermission({"host"}, {}, {"b", "a"}); },
       R"(<cmd id="6532"><RoleCode val="host" /><a val="0" /><b val="0" /></cmd>)",
       {{"name(/cmd/*[2])", "a"}, {"string(/cmd/b/@val)", "0"}}},
      {"6532 no role", [](CConfMsgProcessor& w) { w.WriteSetRolePermission({}, {"a"}, {"b"}); }, "", {}},
      {"6532 both sets empty", [](CConfMsgProcessor& w) { w.WriteSetRolePermission({"host"}, {}, {}); }, "", {}},
      {"6535", [](CConfMsgProcessor& w) { w.WriteSetUserPermission(7, {"z"}, {"y"}); },
       R"(<cmd id="6535"><UserID val="7" /><z val="1" /><y val="0" /></cmd>)", {}},
      {"6535 user 0", [](CConfMsgProcessor& w) { w.WriteSetUserPermission(0, {"z"}, {}); }, "", {}},
      {"6535 both sets empty", [](CConfMsgProcessor& w) { w.WriteSetUserPermission(7, {}, {}); }, "", {}},
      {"6540", [](CConfMsgProcessor& w) { w.WriteReceiveLanguage(7, "en"); },
       R"(<cmd id="6540"><UserID val="7" /><Language val="en" /></cmd>)", {}},
      {"6555", [](CConfMsgProcessor& w) { w.WriteStartVideoSnapshot(7, 2); },
       R"(<cmd id="6555"><SrcUserID val="7" /><SrcVideoID val="2" /></cmd>)", {}},
      {"6556", [](CConfMsgProcessor& w) { w.WriteStartRollcall("Who's here", 30); },
       R"(<cmd id="6556"><RollcallTitle val="Who&apos;s here" /><CountdownTime val="30" /></cmd>)",
       {{"string(/cmd/RollcallTitle/@val)", "Who's here"}}},
      {"6558", [](CConfMsgProcessor& w) { w.WriteRollcallFaceResult(3, 4); },
       R"(<cmd id="6558"><RollcallID val="3" /><FaceID val="4" /></cmd>)", {}},
      {"6559", [](CConfMsgProcessor& w) { w.WriteStopRollcall(3); }, R"(<cmd id="6559"><RollcallID val="3" /></cmd>)",
       {}},
      {"6741", [&](CConfMsgProcessor& w) { w.WriteCallUserReq({inRoom, outside}, 2); },
       R"(<cmd id="6741"><CallType val="2" /><ReqCallInfo><CalleeUserID val="21" /><CalleeNum val="100" />)"
       R"(<CalleeNickName val="Ann" /></ReqCallInfo><ReqCallInfo><CalleeUserID val="0" />)"
       R"(<CalleeNum val="+49 30" /><CalleeNickName val="Ext" /></ReqCallInfo></cmd>)",
       {{"string(/cmd/ReqCallInfo[2]/CalleeUserID/@val)", "0"}}},
      {"6741 empty", [](CConfMsgProcessor& w) { w.WriteCallUserReq({}, 2); }, "", {}},
      {"6743", [&](CConfMsgProcessor& w) { w.WriteCallUserListReq({inRoom, outside}, 1); },
       R"(<cmd id="6743"><CallType val="1" /><ReqCallList><CalleeNum val="100" /><CalleeNum val="+49 30" />)"
       R"(</ReqCallList></cmd>)",
       {{"count(/cmd/ReqCallList/CalleeNum)", "2"}}},
      {"6743 empty", [](CConfMsgProcessor& w) { w.WriteCallUserListReq({}, 1); }, "", {}},
      {"6746", [](CConfMsgProcessor& w) { w.WriteCallUserAnswer(7, 812, 1); },
       R"(<cmd id="6746"><CallType val="1" /><CallerUserID val="7" /><RoomID val="812" /></cmd>)", {}},
      {"6550", [](CConfMsgProcessor& w) { w.WriteMeetingCharClose(); }, R"(<cmd id="6550" />)", {}},
  };
  ExpectGolden(cases);
}

TEST_F(RoomCommands, CloseGroupRoomGoesOnTheSessionGiven) {
  const uint16_t other = OpenSession();
  ASSERT_NE(other, 0);
  // The writer stays aimed at the first session.
  container.GetConfMsgProcessor()->WriteCloseGroupRoom({70, 71}, other);
  container.GetConfMsgProcessor()->WriteAVMixParamReq();
  ASSERT_TRUE(server.WaitForCommands(2, kCommandsWaitMs));
  // The two sessions may deliver in either order.
  std::map<int32_t, testsupport::FakeConfCommand> byId;
  for (const auto& command : server.Commands()) byId[command.commandId] = command;
  ASSERT_EQ(byId.count(6525), 1u);
  ASSERT_EQ(byId.count(6520), 1u);
  EXPECT_EQ(byId[6525].text, R"(<cmd id="6525"><RoomID val="70" /><RoomID val="71" /></cmd>)");
  EXPECT_NE(byId[6525].sessionId, byId[6520].sessionId);
  coretest::ClientManager()->CloseSession(other);
}

TEST_F(RoomCommands, ChairPasswordIsMaskedInTheLogAndSentUnchanged) {
  container.GetConfMsgProcessor()->WriteReqChairRight(1, "ch&ir-9");
  container.GetConfMsgProcessor()->WriteUserPrivateTalkState(7, 8, 1);
  container.GetConfMsgProcessor()->WriteSysMsg(8, 31);
  ASSERT_TRUE(server.WaitForCommands(3, kCommandsWaitMs));
  EXPECT_EQ(server.Commands()[0].text, R"(<cmd id="6511"><ChairRight val="1" /><ChairPwd val="ch&amp;ir-9" /></cmd>)");
  EXPECT_EQ(log.Count("Write:<cmd id=\"6511\"><ChairRight val=\"1\" /><ChairPwd val=\"*******\" /></cmd>.\n"), 1u);
  EXPECT_EQ(log.CountContaining("ch&"), 0u);
  EXPECT_EQ(log.Count("<CConfMsgProcessor::WriteUserPrivateTalkState> dwUserID=7, dwDstUserID=8, bState=1 \r\n"), 1u);
  // The system message has its own line besides the common one.
  const std::string sysMsg = R"(<cmd id="6518"><DstUserID val="8" /><SysMsgID val="31" /></cmd>)";
  EXPECT_EQ(log.Count("WriteSysMsg:" + sysMsg + "\n"), 1u);
  EXPECT_EQ(log.Count("Write:" + sysMsg + ".\n"), 1u);
}

}  // namespace
