// The writer's user-to-user messages, chat, captions, file offers, layouts and the
// watermark: what goes on the wire, read back with xmllint.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/CVoteInfo.h"
#include "clientcommon/meetingcore/ConfRecords.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/DeviceParams.h"
#include "clientcommon/meetingcore/WndStateInfo.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "gantrel/sessionmanager/SessionTypes.h"
#include "platform/main_loop.h"
#include "clientcommon/meetingcore/SessionEventProcessorMap.h"
#include "clientcommon/meetingcore/SessionMsgHandler.h"
#include "tests/confcontainer/ContainerFixture.h"
#include "tests/support/FakeConfServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextLogRecorder.h"

namespace usermsgwriter {

constexpr uint16_t kUserMsgApp = 22;
constexpr uint32_t kUserMsgWaitMs = 10000;

struct SessionUp final : IConfEventCallback {
  bool created = false;
  void OnSessionCreated(uint16_t) override { created = true; }
};

std::string WithoutNewline(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

struct XPathCase {
  const char* name;
  std::function<void(CConfMsgProcessor&)> write;
  std::vector<std::pair<std::string, std::string>> xpaths;  // expression, value
  std::string wire = {};                                    // the whole text, when the case pins it
};

WndDataBlock VideoBlock(uint8_t pos, uint32_t user, uint32_t media) { return WndDataBlock{pos, 6, user, media}; }

// The real container, started for each test: the writer it binds writes on the session.
class UserMsgWriter : public containertest::ContainerFixture {
 protected:
  void SetUp() override {
    ContainerFixture::SetUp();
    // Set first, so the container keeps it rather than making its own.
    meetingcore::SetCoreLog(&log);
    Start();
    container = m_container.get();
    server = std::make_unique<testsupport::FakeConfServer>(container->GetComponentFactory());
    ASSERT_TRUE(server->Start(kUserMsgApp, SESSION_SECURITY_NONE));
    SessionEventProcessor* processor = container->GetSessionEventProcessorMap()->GetSessionEventProcessor(0);
    processor->SetCallback(&up);
    WBASE_NOTIFY notify;
    container->GetSessionMsgHandler()->GetSessionNotify(&notify);
    sessionId = container->GetSessionManager()->CreateSession(server->AddrLink().c_str(), SESSION_TYPE_RELIABLE,
                                                              kUserMsgApp, &notify);
    ASSERT_NE(sessionId, 0);
    ASSERT_TRUE(platform::ProcessMainLoop().PumpUntil([&] { return up.created; }, kUserMsgWaitMs));
    processor->SetCallback(nullptr);
    container->GetConfMsgProcessor()->SetSessionID(sessionId);
  }
  void TearDown() override {
    if (sessionId) container->GetSessionManager()->CloseSession(sessionId);
    platform::ProcessMainLoop().PumpFor(20);
    server.reset();
    ContainerFixture::TearDown();
    meetingcore::SetCoreLog(nullptr);
  }

  std::string Received(size_t index) {
    if (!server->WaitForCommands(index + 1, kUserMsgWaitMs)) return "(nothing received)";
    return server->Commands()[index].text;
  }

  // Each case is written, and the next command the fake receives is read back with
  // xmllint. A case without xpaths must send nothing: a marker written after it comes next.
  void Expect(const std::vector<XPathCase>& cases) {
    testsupport::TempDir dir;
    size_t received = 0;
    for (const XPathCase& c : cases) {
      SCOPED_TRACE(c.name);
      c.write(*container->GetConfMsgProcessor());
      if (c.xpaths.empty()) {
        container->GetConfMsgProcessor()->WriteMeetingCharClose();
        EXPECT_EQ(Received(received++), "<cmd id=\"6550\" />");
        continue;
      }
      const std::string wire = Received(received++);
      if (!c.wire.empty()) {
        EXPECT_EQ(wire, c.wire);
      }
      testsupport::WriteFile(dir / "cmd.xml", wire);
      ASSERT_EQ(testsupport::Shell("xmllint --noout " + dir / "cmd.xml"), 0) << wire;
      for (const auto& [xpath, value] : c.xpaths)
        EXPECT_EQ(WithoutNewline(testsupport::ShellOutput("xmllint --xpath '" + xpath + "' " + dir / "cmd.xml")), value)
            << xpath << "\n"
            << wire;
    }
  }

  testsupport::TextLogRecorder log;
  CConfDataContainer* container = nullptr;
  std::unique_ptr<testsupport::FakeConfServer> server;
  SessionUp up;
  uint16_t sessionId = 0;
};

TEST_F(UserMsgWriter, UserToUserMessagesCarryTheirDestinationAndFields) {
  VideoParam video;
  video.nHeigth = 720;
  video.nVideoStandand = 2;
  RemoteVideoCapability capability;
  capability.nMaxQulity = 9;
  capability.lsCapDevice.push_back({L"Cam \u00e9", {L"in1", L"in2"}, video});
  RemoteAudioParam audio;
  audio.lsPlayDevice = {L"Speaker"};
  audio.lsCapDevice = {L"Mic 1", L"Mic 2"};
  audio.param.bAudioEngine = 4;
  CVoteInfo vote;
  vote.dwVoteID = 77;
  vote.strName = "Lunch";
  vote.lsItem.push_back({1, "Where?", {{"Here", 0}, {"There", 0}}, {}});
  const GUID guid{0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};
  VideoPollingInfo poll;
  poll.bPollingNum = 3;
  poll.dwInterval = 30;
  poll.nType = 2;
  poll.strName = "p";
  poll.lsUserID = {5, 6};
  const std::vector<XPathCase> cases = {
      {"6749",
       [](CConfMsgProcessor& w) { w.WriteUserCmd6749(4, 9); },
       {{"string(/cmd/SrcUserID/@val)", "4"},
        {"string(/cmd/DstUserID/@val)", "9"},
        {"string(/cmd/msg/@id)", "6749"},
        {"string(/cmd/msg/UserID/@val)", "4"}},
       R"(<cmd id="6700"><SrcUserID val="4" /><DstUserID val="9" /><msg id="6749"><UserID val="4" /></msg></cmd>)"},
      {"stop vote",
       [](CConfMsgProcessor& w) { w.WriteStopVote(4, 77); },
       {{"string(/cmd/DstUserID/@val)", "0"}, {"string(/cmd/msg/@id)", "6740"}, {"string(/cmd/msg/ID/@val)", "77"}}},
      {"close vote",
       [](CConfMsgProcessor& w) { w.WriteCloseVote(4, 77); },
       {{"string(/cmd/DstUserID/@val)", "0"}, {"string(/cmd/msg/@id)", "6741"}}},
      {"poll pre-notice",
       [](CConfMsgProcessor& w) { w.WriteVideoPollPreNotify(4, 8, 2, 5); },
       {{"string(/cmd/DstUserID/@val)", "0"},
        {"concat(/cmd/msg/@id, \",\", /cmd/msg/UserID/@val, \",\", /cmd/msg/MediaID/@val, \",\", "
         "/cmd/msg/RemainTime/@val)",
         "6738,8,2,5"}}},
      {"6748",
       [](CConfMsgProcessor& w) { w.WriteUserCmd6748(4); },
       {{"string(/cmd/DstUserID/@val)", "0"}, {"count(/cmd/msg/*)", "0"}},
       R"(<cmd id="6700"><SrcUserID val="4" /><DstUserID val="0" /><msg id="6748" /></cmd>)"},
      {"video polling",
       [&](CConfMsgProcessor& w) { w.WriteVideoPolling(4, 9, {poll}); },
       {{"string(/cmd/msg/@id)", "6756"},
        {"string(/cmd/msg/VideoPolling/@val)", "3"},
        {"count(/cmd/msg/VideoPolling/PollingNum)", "0"},
        {"string(/cmd/msg/VideoPolling/Interval/@val)", "30000"},
        {"string(/cmd/msg/VideoPolling/Operation/@val)", "1"},
        {"count(/cmd/msg/VideoPolling/UserList/UserID)", "2"},
        {"name(/cmd/msg/*[last()])", "VideoPollingEnd"}}},
      {"video polling, empty list",
       [](CConfMsgProcessor& w) { w.WriteVideoPolling(4, 9, {}); },
       {{"count(/cmd/msg/*)", "1"}, {"count(/cmd/msg/VideoPollingEnd/*)", "0"}}},
      {"vote result given up",
       [](CConfMsgProcessor& w) {
         w.WriteVoteResult(4, 9, 77, 1, {{0, {1}}});
       },
       {{"string(/cmd/msg/Giveup/@val)", "1"}, {"count(/cmd/msg/Ret)", "0"}}},
      {"vote result",
       [](CConfMsgProcessor& w) {
         w.WriteVoteResult(4, 9, 77, 0, {{0, {1, 2}}, {1, {0}}});
       },
       {{"count(/cmd/msg/Ret)", "2"}, {"count(/cmd/msg/Ret[1]/Sel)", "2"}, {"string(/cmd/msg/Ret[2]/Item/@val)", "1"}}},
      {"quick roll call",
       [&](CConfMsgProcessor& w) {
         w.WriteStartQuickRollCall(4, {7, 8, 9}, guid, 20);
       },
       {{"count(/cmd/DstUserList/UserID)", "3"},
        {"count(/cmd/DstUserID)", "0"},
        {"string(/cmd/DstUserList/UserID[3]/@val)", "9"},
        {"string(/cmd/msg/Duration/@val)", "20"},
        {"string-length(/cmd/msg/GUID/@val)", "38"}}},
      {"6701",
       [](CConfMsgProcessor& w) { w.WriteVNCControlState(4, 9, 1); },
       {{"string(/cmd/msg/state/@val)", "1"}, {"count(/cmd/msg/State)", "0"}}},
      {"6720",
       [&](CConfMsgProcessor& w) { w.WriteVideoParamRep(4, 9, capability); },
       {{"string(/cmd/msg/MaxQulity/@val)", "9"},
        {"count(/cmd/msg/paramitem)", "1"},
        {"string(/cmd/msg/paramitem/CapDevice/@val)", "Cam \u00e9"},
        {"count(/cmd/msg/paramitem/VideoInputList/Input)", "2"},
        {"string(/cmd/msg/paramitem/Heigth/@val)", "720"},
        {"string(/cmd/msg/paramitem/VideoStandand/@val)", "2"},
        {"count(/cmd/msg/paramitem/EnableQos)", "0"},
        {"count(/cmd/msg/paramitem/*)", "21"}}},
      {"6705",
       [&](CConfMsgProcessor& w) { w.WriteSetVideoParam(4, 9, video, 1); },
       {{"string(/cmd/msg/Heigth/@val)", "720"},
        {"string(/cmd/msg/VideoStandand/@val)", "2"},
        {"name(/cmd/msg/*[15])", "HSlip"},
        {"name(/cmd/msg/*[last()])", "EnableQos"},
        {"count(/cmd/msg/*)", "20"}}},
      {"6719",
       [&](CConfMsgProcessor& w) { w.WriteAudioParamRep(4, 9, audio); },
       {{"name(/cmd/msg/*[1])", "PlayDevice"},
        {"string(/cmd/msg/CapDevice[2]/@val)", "Mic 2"},
        {"string(/cmd/msg/AudioEngine/@val)", "4"},
        {"count(/cmd/msg/*)", "17"}}},
      {"6735",
       [&](CConfMsgProcessor& w) { w.WriteSetAudioParam(4, 9, audio.param); },
       {{"count(/cmd/msg/*)", "14"}, {"name(/cmd/msg/*[1])", "CapDevId"}}},
      {"6737",
       [](CConfMsgProcessor& w) { w.WriteVideoParamReq(4, 9); },
       {{"concat(/cmd/msg/SupportSettings/HFlip/@val, /cmd/msg/SupportSettings/BeautyLevel/@val, "
         "/cmd/msg/SupportSettings/SVC/@val)",
         "001"}}},
      {"start vote",
       [&](CConfMsgProcessor& w) { w.WriteStartVote(4, {8}, vote); },
       {{"string(/cmd/msg/@id)", "6739"},
        {"string(/cmd/msg/Dura/@val)", "15"},
        {"count(/cmd/msg/Item/Opt)", "2"},
        {"count(/cmd/msg/Item/Opt/Count)", "0"},
        {"count(/cmd/msg/UserCount)", "0"}}},
      {"tell layout, empty list", [](CConfMsgProcessor& w) { w.WriteTellWndState(4, 9, {}); }, {}},
      {"tell layout",
       [](CConfMsgProcessor& w) { w.WriteTellWndState(4, 9, {WndStateInfo()}); },
       {{"string(/cmd/msg/@id)", "6753"},
        {"count(/cmd/msg/V3)", "1"},
        {"string(/cmd/msg/V3/ValidFullMode/@val)", "1"}}},
  };
  Expect(cases);
}

TEST_F(UserMsgWriter, LayoutCommandWritesTheLegacySummaryThenOneV3PerScreen) {
  WndStateInfo tabFull;
  tabFull.nLayoutMode = 5;
  tabFull.fullArea.lsID = {tabFull.tabArea.bID};
  WndStateInfo screen0, screen1;
  screen0.nLayoutMode = 2;
  screen0.splitArea.lsBlock = {VideoBlock(4, 70, 1), VideoBlock(2, 71, 0)};
  screen1.bScreenID = 1;
  screen1.nLayoutMode = 2;
  screen1.splitArea.lsBlock = {VideoBlock(0, 80, 2)};
  screen1.tabArea.bScreenID = 1;
  const std::vector<XPathCase> cases = {
      {"full area holding the tab area",
       [&](CConfMsgProcessor& w) { w.WriteWndState(tabFull, 0); },
       {{"concat(/cmd/Mode/@val, \",\", /cmd/VideoRelayID/@val, \",\", /cmd/Full/@val)", "2,3,1"},
        {"count(/cmd/V3)", "1"},
        {"string(/cmd/V3/LayoutMode/@val)", "5"},
        {"string(/cmd/V3/ValidFullMode/@val)", "0"},
        {"string(/cmd/ValidFullMode/@val)", "1"}},
       R"(<cmd id="6513"><Mode val="2" /><Full val="1" /><DataActive val="1" /><VideoRelayID val="3" />)"
       R"(<FullVideoID val="0" /><FullVideoMediaID val="0" /><ValidFullMode val="1" /><V3><ScreenID val="0" />)"
       R"(<LayoutMode val="5" /><FullArea><Style val="0" /><UserData val="0" /><ID val="1" /></FullArea>)"
       R"(<FullDataType val="6" /><FullDataID val="0" /><FullUserData val="0" /><ValidFullMode val="0" />)"
       R"(<DataArea><ID val="1" /><ScreenID val="0" /><Style val="1" /><UserData val="0" /></DataArea>)"
       R"(<DataArea><ID val="2" /><ScreenID val="0" /><Style val="2" /><UserData val="4" /></DataArea></V3></cmd>)"},
      {"two screens in mode 2",
       [&](CConfMsgProcessor& w) {
         w.WriteWndStateList({screen0, screen1}, 1);
       },
       {{"string(/cmd/Mode/@val)", "1"},
        {"string(/cmd/VideoRelayID/@val)", "0"},
        {"count(/cmd/Video)", "3"},
        {"concat(/cmd/Video[1]/UserID/@val, \":\", /cmd/Video[1]/Pos/@val, \",\", /cmd/Video[2]/UserID/@val, "
         "\":\", /cmd/Video[2]/Pos/@val, \",\", /cmd/Video[3]/UserID/@val, \":\", /cmd/Video[3]/Pos/@val)",
         "71:0,70:1,80:2"},
        {"count(/cmd/V3)", "2"},
        {"string(/cmd/V3[2]/ScreenID/@val)", "1"},
        // The second screen's tab area is on screen 1: only its split area is written.
        {"count(/cmd/V3[2]/DataArea)", "1"},
        {"string(/cmd/V3[2]/DataArea/Style/@val)", "2"},
        {"count(/cmd/V3[1]/DataArea)", "2"}}},
  };
  Expect(cases);
}

TEST_F(UserMsgWriter, RoomCommandsCarryChatCaptionFileAndWatermark) {
  ChatMsgInfo chat;
  chat.dwSrcUserID = 4;
  chat.dwDstUserID = 0;
  chat.dwColor = 255;
  chat.strText = "hi & bye";
  chat.strSrcLiveUserName = "Zo\u00eb \u674e";
  ChatFontInfo font;
  font.lfHeight = -12;
  font.lfWidth = 0;
  font.lfWeight = 700;
  font.lfItalic = 1;
  font.lfCharSet = 134;
  std::strcpy(font.lfFaceName, "Arial");
  const GUID guid{0xAABBCCDD, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  const std::vector<XPathCase> cases = {
      {"6515 without destinations",
       [](CConfMsgProcessor& w) { w.WriteMeetingChar({}, 1, 2, 30, "News", 5, 255, 3); },
       {{"count(/cmd/DstUser/UserID)", "1"}, {"string(/cmd/DstUser/UserID/@val)", "0"}},
       R"(<cmd id="6515"><DstUser><UserID val="0" /></DstUser><Duration val="30" /><Data><Type val="1" />)"
       R"(<Align val="2" /><Content val="News" /><RollTime val="5" /><FontColor val="255" /><FontSize val="3" />)"
       R"(</Data></cmd>)"},
      {"6515 with destinations",
       [](CConfMsgProcessor& w) {
         w.WriteMeetingChar({5, 6}, 1, 2, 30, "x", 5, 255, 3);
       },
       {{"count(/cmd/DstUser/UserID)", "2"}, {"string(/cmd/DstUser/UserID[1]/@val)", "5"}}},
      {"6512 without a font",
       [&](CConfMsgProcessor& w) { w.WriteChatMsg(chat, nullptr); },
       {{"count(/cmd/Font)", "0"}, {"string(/cmd/SrcLiveUserName/@val)", "Zo\u00eb \u674e"}},
       R"(<cmd id="6512"><SrcUserID val="4" /><DstUserID val="0" /><Color val="255" /><Text val="hi &amp; bye" />)"
       R"(<SrcUserType val="0" /><SrcLiveUserId val="0" /><SrcLiveUserName val="Zo)"
       "\u00eb \u674e"
       R"(" /><DstUserType val="0" /><DstLiveUserId val="0" /></cmd>)"},
      {"6512 with a font",
       [&](CConfMsgProcessor& w) { w.WriteChatMsg(chat, &font); },
       {{"string(/cmd/Font/@Height)", "-12"}, {"string(/cmd/Font/@Name)", "Arial"}, {"count(/cmd/Font/*)", "0"}},
       R"(<cmd id="6512"><SrcUserID val="4" /><DstUserID val="0" /><Color val="255" /><Text val="hi &amp; bye" />)"
       R"(<Font Name="Arial" Width="0" Height="-12" Weight="700" Underline="0" StrikeOut="0" CharSet="134" )"
       R"(Italic="1" /><SrcUserType val="0" /><SrcLiveUserId val="0" /><SrcLiveUserName val="Zo)"
       "\u00eb \u674e"
       R"(" /><DstUserType val="0" /><DstLiveUserId val="0" /></cmd>)"},
      {"6529",
       [&](CConfMsgProcessor& w) { w.WriteChatMsgCheckResult(chat, nullptr, 1); },
       {{"name(/cmd/*[1])", "SerialNumber"}, {"string(/cmd/CheckResult/@val)", "1"}, {"name(/cmd/*[3])", "SrcUserID"}}},
      {"6516",
       [&](CConfMsgProcessor& w) { w.WriteSendFile({8}, guid, "a.txt", 12, 4242, 30, "TCP:10.0.0.1:1089;"); },
       {{"string(/cmd/DstUser/UserID/@val)", "8"},
        {"string(/cmd/FileInfo/CheckCode/@val)", "4242"},
        {"string(/cmd/FileInfo/SrvAddrLink/@val)", "TCP:10.0.0.1:1089;"}}},
      {"6519",
       [](CConfMsgProcessor& w) { w.WriteWaterMarkState(1, 30); },
       {{"string(/cmd/DataItem/ItemID/@val)", "0"},
        {"string(/cmd/DataItem/RoomData/msg/@id)", "6750"},
        {"concat(/cmd/DataItem/RoomData/msg/WaterMarkState/@val, \",\", /cmd/DataItem/RoomData/msg/Timer/@val)",
         "1,30"}},
       R"(<cmd id="6519"><DataItem><ItemID val="0" /><RoomData><msg id="6750"><WaterMarkState val="1" />)"
       R"(<Timer val="30" /></msg></RoomData></DataItem></cmd>)"},
  };
  Expect(cases);
}

TEST_F(UserMsgWriter, ALongLiveUserNameIsCutBetweenCharacters) {
  ChatMsgInfo chat;
  chat.strText = "x";
  // 255 two-byte characters and one more: the 511-byte bound falls inside the last.
  for (int i = 0; i < 256; ++i) chat.strSrcLiveUserName += "\u00e9";
  container->GetConfMsgProcessor()->WriteChatMsg(chat, nullptr);
  ASSERT_TRUE(server->WaitForCommands(1, kUserMsgWaitMs));
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "cmd.xml", server->Commands()[0].text);
  std::string expected;
  for (int i = 0; i < 255; ++i) expected += "\u00e9";
  EXPECT_EQ(WithoutNewline(
                testsupport::ShellOutput("xmllint --xpath 'string(/cmd/SrcLiveUserName/@val)' " + dir / "cmd.xml")),
            expected);
}

// A chat longer than one command can carry is refused before packing: the caller hears
// of it, one error line says so (without the text), and the session goes on.
TEST_F(UserMsgWriter, AChatTooLongForOneCommandIsRefusedAndTheNextOneGoesOut) {
  ChatMsgInfo chat;
  chat.strText = std::string(70000, 'x');
  EXPECT_FALSE(container->GetConfMsgProcessor()->WriteChatMsg(chat, nullptr));
  EXPECT_EQ(log.CountContaining("WriteCmd: command 6512 of "), 1u);
  EXPECT_EQ(log.CountContaining("xxxxxxxxxxxxxxxx"), 0u);
  chat.strText = "next";
  EXPECT_TRUE(container->GetConfMsgProcessor()->WriteChatMsg(chat, nullptr));
  ASSERT_TRUE(server->WaitForCommands(1, kUserMsgWaitMs));
  EXPECT_NE(server->Commands()[0].text.find("<Text val=\"next\" />"), std::string::npos);
  EXPECT_EQ(server->Commands().size(), 1u);
}

// A writer that logs its command under its own line before sending: one too long to
// send is logged by id and length, never whole, and refused.
TEST_F(UserMsgWriter, ACommandTooLongToSendIsNotLoggedWhole) {
  VideoPollingInfo poll;
  poll.strName = std::string(70000, 'y');
  container->GetConfMsgProcessor()->WriteVideoPolling(4, 9, {poll});
  EXPECT_EQ(log.CountContaining("yyyyyyyyyyyyyyyy"), 0u);
  EXPECT_EQ(log.CountContaining("Write:command 6700 of "), 1u);
  EXPECT_EQ(log.CountContaining("WriteCmd: command 6700 of "), 1u);
  EXPECT_TRUE(server->Commands().empty());
}

TEST_F(UserMsgWriter, FileOfferCheckCodeIsMaskedInTheLogAndSentUnchanged) {
  const GUID guid{};
  container->GetConfMsgProcessor()->WriteSendFile({8}, guid, "a.txt", 12, 4242, 30, "TCP:10.0.0.1:1089;");
  ASSERT_TRUE(server->WaitForCommands(1, kUserMsgWaitMs));
  EXPECT_NE(server->Commands()[0].text.find("<CheckCode val=\"4242\" />"), std::string::npos);
  EXPECT_EQ(log.CountContaining("<CheckCode val=\"****\" />"), 1u);
  EXPECT_EQ(log.CountContaining("4242"), 0u);
}

}  // namespace
