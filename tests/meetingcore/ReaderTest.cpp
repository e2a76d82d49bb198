// The reader of the login replies, fed replies that python3's ElementTree or xmlstarlet
// wrote, never our own printer.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/ConfMsgParser.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/JoinStageStat.h"
#include "tests/support/ConfDataContainerStandIn.h"
#include "tests/support/FakeConfServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextLogRecorder.h"

namespace {

using testsupport::ConfPacking;
using testsupport::FakeConfServer;

// Runs a python3 program that builds elements with ElementTree; its standard output.
std::string Python(const std::string& body) {
  // dir has to outlive the command. The return expression is evaluated before locals are
  // destroyed, so the directory object is still alive while python3 reads make.py.
  testsupport::TempDir dir;
  // The prelude gives a body two helpers. v adds a child whose value sits in a val attribute and
  // passes it through str(), so numbers and text can be mixed: v(c, 'Result', 3) adds a Result
  // child with val "3". out prints one element on its own line. The body is appended at column
  // zero, so its top-level statements must not be indented.
  testsupport::WriteFile(dir / "make.py",
                         "import xml.etree.ElementTree as ET\n"
                         "def v(parent, name, value):\n"
                         "    ET.SubElement(parent, name, {'val': str(value)})\n"
                         "def out(element):\n"
                         "    print(ET.tostring(element, encoding='unicode'))\n" +
                             body);
  // Division binds tighter than addition, so the path is built first and then appended to the
  // command text.
  return testsupport::ShellOutput("/usr/bin/python3 " + dir / "make.py");
}

// Turns the output of several out calls into one reply per string. Blank lines are dropped, so a
// stray newline adds no empty reply. A reply must not contain a line break itself, or it would be
// cut in two.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// Copies what the reader hands over, because the tests look at the values after ProcessMsg has
// returned. calls gains one name per callback, in order. The other fields are overwritten but not
// reset between replies, so a test should look at calls to know that a value belongs to the reply
// it just fed.
struct LoginReplyRecorder final : IConfEventCallback {
  std::vector<std::string> calls;
  int32_t result = 0;
  FrontUserLoginInfo frontUser;
  std::vector<RoomInfo> rooms;
  bool topNode = false;
  RoomInfo room;
  RoomConfig config;
  RoomUserInfo user;
  RoomAVSetting av;
  RoomServiceInfo services;
  std::vector<DeptNodeInfo> nodes, depts;
  std::string platformType, version, rawAddress;
  // Tells a null type from an empty one, which platformType alone would merge, since both end up
  // there as an empty string.
  bool hasPlatformType = false;
  EntranceConfigInfo entrance;

  void OnFrontUserLoginRep(int32_t r, const FrontUserLoginInfo& info) override {
    calls.push_back("OnFrontUserLoginRep");
    result = r;
    frontUser = info;
  }
  void OnFrontRoomListRep(int32_t r, const std::vector<RoomInfo>& list, bool top) override {
    calls.push_back("OnFrontRoomListRep");
    result = r;
    rooms = list;
    topNode = top;
  }
  // Shares room with OnLoginRep, so whichever reply came last decides what it holds.
  void OnFrontRoomLoginRep(int32_t r, const RoomInfo& info) override {
    calls.push_back("OnFrontRoomLoginRep");
    result = r;
    room = info;
  }
  void OnFrontRoomLogoutRep() override { calls.push_back("OnFrontRoomLogoutRep"); }
  void OnFrontUserLogoutRep() override { calls.push_back("OnFrontUserLogoutRep"); }
  void OnEntranceConfigRep(const char* type, const char* ver, const char* address,
                           const EntranceConfigInfo& info) override {
    calls.push_back("OnEntranceConfigRep");
    hasPlatformType = type != nullptr;
    platformType = type ? type : "";
    // Assigned without a null test, unlike type and address: the reader has to pass a real string
    // even when the command carries no version.
    version = ver;
    rawAddress = address ? address : "";
    entrance = info;
  }
  void OnLoginRep(int32_t r, const std::vector<DeptNodeInfo>& n, const std::vector<DeptNodeInfo>& d,
                  const RoomInfo& ri, const RoomConfig& rc, const RoomUserInfo& u, const RoomAVSetting& a,
                  const RoomServiceInfo& s) override {
    calls.push_back("OnLoginRep");
    result = r;
    nodes = n;
    depts = d;
    room = ri;
    config = rc;
    user = u;
    av = a;
    services = s;
  }
};

// Gives a test its own parser, recorder and log. The container is not passed to the parser, yet
// the stage and permission checks read the parser's effects from it, so it is declared earlier and
// thereby exists before the parser and outlives it.
class Reader : public ::testing::Test {
 protected:
  // The members are already built when the constructor body runs, so the log is ready to be
  // installed here.
  Reader() { meetingcore::SetCoreLog(&log); }
  // The destructor body runs before the members go away, so the core log pointer is cleared while
  // log still exists.
  ~Reader() override { meetingcore::SetCoreLog(nullptr); }

  // Packs the XML as a server body and hands it to the parser in one call. body stays alive until
  // ProcessMsg returns, and the results are then in recorder. The leading 1 is the number that
  // shows up first in the trace line, as in "[1][0]".
  void Feed(const std::string& xml, ConfPacking packing = ConfPacking::kStored) {
    const std::vector<uint8_t> body = FakeConfServer::PackBody(xml, packing);
    parser.ProcessMsg(1, body.data(), uint32_t(body.size()), &recorder);
  }

  testsupport::TextLogRecorder log;
  testsupport::ConfDataContainerStandIn container;
  ConfMsgParser parser;
  LoginReplyRecorder recorder;
};

// A failed login still reaches the callback, with records that hold their defaults because the
// reply has nothing but Result.
TEST_F(Reader, LoginReplyWithOnlyAFailedResultCarriesTheDefaultRecords) {
  // Opened by hand so that the last check can show that even a failed reply ends the stage.
  container.GetJoinStageStat()->BeginStage(JoinStageStat::kMeetingLogin);
  Feed(Python("c = ET.Element('cmd', {'id': '6601'})\nv(c, 'Result', 3)\nout(c)\n"));
  ASSERT_EQ(recorder.calls, std::vector<std::string>{"OnLoginRep"});
  EXPECT_EQ(recorder.result, 3);
  EXPECT_TRUE(recorder.nodes.empty());
  EXPECT_EQ(recorder.room.bEnableChat, 1);
  EXPECT_EQ(recorder.room.bEnableP2PChat, 1);
  EXPECT_EQ(recorder.room.bH323VideoMode, 1);
  EXPECT_EQ(recorder.room.nCompanyID, -1);
  // The default is 255, distinct from both 0 and 1, so an absent element can be told from one sent
  // as 0, as the full reply does.
  EXPECT_EQ(recorder.room.bEnableVoiceMotivation, 255);
  EXPECT_EQ(recorder.room.bEnableChatCheck, 0);
  EXPECT_EQ(recorder.config.dwVideoWidth, 720u);
  EXPECT_EQ(recorder.config.dwVideoHeight, 576u);
  EXPECT_EQ(recorder.config.dwVideoBitrate, 1000u);
  EXPECT_EQ(recorder.config.dwVideoFrameRate, 30u);
  EXPECT_EQ(recorder.config.dwAudioBrdCount, 16u);
  EXPECT_EQ(recorder.config.bEnableAudio, 1);
  EXPECT_EQ(recorder.config.bEnableMultiVideo, 0);
  EXPECT_EQ(recorder.av.bValid, 0);
  EXPECT_EQ(recorder.services.strVersion, "");
  EXPECT_TRUE(container.GetJoinStageStat()->IsEnded(JoinStageStat::kMeetingLogin));
}

// The values sent mostly differ from the defaults checked in the test above, so a field that was
// not read shows up as a mismatch. H323VideoMode, for example, is 1 when absent and is sent as 0.
TEST_F(Reader, FullLoginReplyFillsEveryRecord) {
  // Set before the reply is fed, because the permission changes are recorded under the local
  // user's id, checked below as 1001.
  container.SetLocalUserID(1001);
  // This reply goes through compressed packing, whereas the other tests use the stored default, so
  // both forms of body are unpacked. The raw string leaves the backslash escape in DisplayName for
  // Python to decode.
  Feed(Python(R"(
c = ET.Element('cmd', {'id': '6601', 'ver': '3.0'})
v(c, 'Result', 0)
ni = ET.SubElement(c, 'NodeInfo'); n = ET.SubElement(ni, 'Node')
v(n, 'NodeID', 'n1'); v(n, 'NodeName', 'Node One'); v(n, 'ParentNodeID', '')
di = ET.SubElement(c, 'DeptInfo'); d = ET.SubElement(di, 'Dept')
v(d, 'NodeID', 'd1'); v(d, 'NodeName', 'Sales & Co'); v(d, 'ParentNodeID', 'n1')
up = ET.SubElement(c, 'UserPermission'); v(up, 'KickUser', 1); v(up, 'Chat', 2); v(up, 'Audio', 0)
r = ET.SubElement(c, 'RoomInfo')
for name, value in [('Name', 'Room <A>'), ('H323VideoMode', 0), ('H323VideoNum', 4), ('CompanyID', 77),
                    ('Mode', 1), ('Lock', 1), ('EnableRecord', 1), ('EnableChat', 0), ('EnableP2PChat', 0),
                    ('EnablePubChat', 0), ('EnableChatMsgCheck', 5), ('EnableSendFile', 0), ('EnableSaveWB', 1),
                    ('EnableKeepVideo', 1), ('EnableVoiceMotivation', 0), ('EnableMultiDataSharer', 1),
                    ('EnableMultiLanguage', 1), ('StartTime', 1000), ('CurTime', 1600)]:
    v(r, name, value)
rc = ET.SubElement(r, 'RoomConfig')
for name in ['EnableAudio', 'EnableVideo', 'EnableWB', 'EnableApp', 'EnableMedia', 'EnableWeb', 'EnableChat',
             'EnableFile', 'EnableVote']:
    v(rc, name, 0)
for name in ['EnableMultiVideo', 'EnableDualDisp', 'EnableAVMix', 'WndMode']:
    v(rc, name, 1)
for name, value in [('AudioBrdCount', 2), ('VideoBrdCount', 3), ('VideoRcvCountChair', 4),
                    ('VideoRcvCountAttender', 5), ('VideoWidth', 1920), ('VideoHeight', 1080),
                    ('VideoBitrate', 4000), ('VideoFrameRate', 25)]:
    v(rc, name, value)
av = ET.SubElement(c, 'AVSetting')
for name, value in [('UseSetting', 1), ('VideoCodec', 3), ('VideoSize', 7), ('VideoEncoderMode', 2),
                    ('VideoQuality', 80), ('VideoBitrate', 2048)]:
    v(av, name, value)
u = ET.SubElement(c, 'UserInfo')
for name, value in [('Role', 'chairman'), ('EnableOnlineInvitation', 1), ('Right', 3),
                    ('DisplayName', '\u00c5lice'), ('UserLevel', 9), ('SeatList', 4), ('UserNodeID', 'un'),
                    ('DeptID', 'd1'), ('UserIP', '10.0.0.5'), ('Sex', 1), ('Tel', '123'), ('Mobile', '456'),
                    ('EMail', 'a@b.c'), ('CallRight', 1), ('SuperManager', 2), ('ManagerState', 2),
                    ('DataSharerState', 2), ('BuyServer', -5)]:
    v(u, name, value)
v(c, 'SupportFSP', 1)
for name, app in [('AVServer', 101), ('VNCServer', 102), ('WBDoc', 103), ('WebDoc', 104)]:
    s = ET.SubElement(c, name)
    v(s, 'AppID', app); v(s, 'CheckCode', app * 10); v(s, 'Addr', 'TCP:10.0.0.%d:1089;' % app)
    v(s, 'Guid', '{12345678-9abc-def0-1122-3344556677%02x}' % app)
f = ET.SubElement(c, 'FilesServer'); v(f, 'AppID', 105); v(f, 'Addr', 'TCP:10.0.0.105:1089;')
out(c)
)"),
       ConfPacking::kCompressed);
  ASSERT_EQ(recorder.calls, std::vector<std::string>{"OnLoginRep"});
  EXPECT_EQ(recorder.result, 0);
  ASSERT_EQ(recorder.nodes.size(), 1u);
  // The reply has no type element. The type follows from the enclosing list: 1 for an entry under
  // NodeInfo, 2 for one under DeptInfo.
  EXPECT_EQ(recorder.nodes[0].nNodeType, 1);
  EXPECT_EQ(recorder.nodes[0].strNodeName, "Node One");
  ASSERT_EQ(recorder.depts.size(), 1u);
  EXPECT_EQ(recorder.depts[0].nNodeType, 2);
  // ElementTree writes the ampersand as an entity, so this text matches only if the reader decodes
  // it again. The angle brackets in the room name test the same thing.
  EXPECT_EQ(recorder.depts[0].strNodeName, "Sales & Co");
  EXPECT_EQ(recorder.depts[0].strParentID, "n1");

  // Three permissions are sent, KickUser 1, Chat 2 and Audio 0, and two calls result, in the order
  // of the reply. The 0 for Audio is a real change and must not be dropped along with the 2.
  const std::vector<testsupport::PermissionCall> permissions = container.PermissionCalls();
  ASSERT_EQ(permissions.size(), 2u);  // 2 means unchanged
  EXPECT_EQ(permissions[0].userId, 1001u);
  EXPECT_EQ(permissions[0].permission, "KickUser");
  EXPECT_EQ(permissions[0].value, 1);
  EXPECT_EQ(permissions[1].permission, "Audio");
  EXPECT_EQ(permissions[1].value, 0);

  const RoomInfo& room = recorder.room;
  EXPECT_EQ(room.strRoomName, "Room <A>");
  EXPECT_EQ(room.bH323VideoMode, 0);
  EXPECT_EQ(room.bH323VideoNum, 4);
  EXPECT_EQ(room.nCompanyID, 77);
  EXPECT_EQ(room.bRoomMode, 1);
  EXPECT_EQ(room.bRoomLock, 1);
  EXPECT_EQ(room.bEnableRecord, 1);
  EXPECT_EQ(room.bEnableChat, 0);
  EXPECT_EQ(room.bEnableP2PChat, 0);
  EXPECT_EQ(room.bEnablePubChat, 0);
  // Sent as 5 and stored as 2, so this value is not copied as it stands, unlike its neighbours.
  EXPECT_EQ(room.bEnableChatCheck, 2);
  EXPECT_EQ(room.bEnableSendFile, 0);
  EXPECT_EQ(room.bEnableSaveWB, 1);
  EXPECT_EQ(room.bReservePresenterVideo, 1);
  EXPECT_EQ(room.bEnableVoiceMotivation, 0);
  EXPECT_EQ(room.bEnableMultiDataSharer, 1);
  EXPECT_EQ(room.bEnableMultiLanguage, 1);
  // The server's StartTime and CurTime are turned into a start on the local clock. The meeting has
  // run 1600 - 1000 = 600 seconds, so it began at now - 600. The tolerance of 5 seconds covers the
  // time that passes between parsing and this check.
  const int64_t now = int64_t(time(nullptr));
  EXPECT_NEAR(double(room.tmStartTime), double(now - 600), 5.0);

  const RoomConfig& config = recorder.config;
  // EnableAudio is 1 when absent, so its 0 here must come from the reply.
  for (uint8_t flag : {config.bEnableAudio, config.bEnableVideo, config.bEnableWB, config.bEnableApp,
                       config.bEnableMedia, config.bEnableWEB, config.bEnableChat, config.bEnableFile,
                       config.bEnableVote})
    EXPECT_EQ(flag, 0);
  // The other direction: EnableMultiVideo is 0 when absent and is sent as 1.
  for (uint8_t flag : {config.bEnableMultiVideo, config.bEnableDualDisp, config.bEnableAVMix, config.bWndMode})
    EXPECT_EQ(flag, 1);
  EXPECT_EQ(config.dwAudioBrdCount, 2u);
  EXPECT_EQ(config.dwVideoBrdCount, 3u);
  EXPECT_EQ(config.dwVideoRcvCountChair, 4u);
  EXPECT_EQ(config.dwVideoRcvCountAttender, 5u);
  EXPECT_EQ(config.dwVideoWidth, 1920u);
  // VideoWidth and VideoHeight each fill two fields, and VideoBitrate also sets dwMediaBitrate. A
  // change to the reader must keep the pairs equal.
  EXPECT_EQ(config.dwRoomVideoWidth, 1920u);
  EXPECT_EQ(config.dwVideoHeight, 1080u);
  EXPECT_EQ(config.dwRoomVideoHeight, 1080u);
  EXPECT_EQ(config.dwVideoBitrate, 4000u);
  EXPECT_EQ(config.dwMediaBitrate, 4000u);
  EXPECT_EQ(config.dwVideoFrameRate, 25u);

  const RoomAVSetting& av = recorder.av;
  // Follows UseSetting. Without an AVSetting element it stays 0, as the failed login shows.
  EXPECT_EQ(av.bValid, 1);
  EXPECT_EQ(av.nVideoCodec, 3);
  EXPECT_EQ(av.nVideoEncoderMode, 2);
  EXPECT_EQ(av.nVideoQuality, 80);
  EXPECT_EQ(av.nVideoBitrate, 2048);
  // Width and height are not in the reply; they are looked up from VideoSize, where 7 stands for
  // 1280 by 720.
  EXPECT_EQ(av.nVideoWidth, 1280);
  EXPECT_EQ(av.nVideoHeight, 720);

  const RoomUserInfo& user = recorder.user;
  EXPECT_EQ(user.strRole, "chairman");
  EXPECT_EQ(user.bEnableOnlineInvitation, 1);
  EXPECT_EQ(user.bUserRight, 3);
  // The two bytes are the UTF-8 form of the single character that Python made from the escape.
  EXPECT_EQ(user.strNickName, "\xC3\x85lice");
  EXPECT_EQ(user.bUserLevel, 9);
  EXPECT_EQ(user.nSeatList, 4);
  EXPECT_EQ(user.strNodeID, "un");
  EXPECT_EQ(user.strDeptID, "d1");
  EXPECT_EQ(user.strUserIP, "10.0.0.5");
  EXPECT_EQ(user.bSex, 1);
  EXPECT_EQ(user.strTel, "123");
  EXPECT_EQ(user.strMobile, "456");
  EXPECT_EQ(user.strEMail, "a@b.c");
  EXPECT_EQ(user.bCallRight, 1);
  EXPECT_EQ(user.bSuperManager, 2);
  EXPECT_EQ(user.bManager, 2);
  EXPECT_EQ(user.bDataSharer, 2);
  // Sent as -5. A plain conversion to unsigned would give 4294967291 instead.
  EXPECT_EQ(user.dwBuyServer, 0u);  // negative becomes 0

  const RoomServiceInfo& services = recorder.services;
  // Comes from the ver attribute of the cmd element itself, not from a child with a val.
  EXPECT_EQ(services.strVersion, "3.0");
  EXPECT_EQ(services.bSupportFSP, 1);
  // The order must match the AppIDs 101 to 104 given out in the Python loop, since the index alone
  // links an entry to its expected values.
  const RoomServerEntry* entries[] = {&services.avServer, &services.vncServer, &services.wbDocServer,
                                      &services.webDocServer};
  for (int i = 0; i < 4; ++i) {
    const uint16_t app = uint16_t(101 + i);
    EXPECT_EQ(entries[i]->wAppID, app);
    EXPECT_EQ(entries[i]->dwCheckCode, app * 10u);
    EXPECT_EQ(entries[i]->strAddr, "TCP:10.0.0." + std::to_string(app) + ":1089;");
    EXPECT_EQ(entries[i]->guid.Data1, 0x12345678u);
    EXPECT_EQ(entries[i]->guid.Data4[7], app);
  }
  // Sent without CheckCode and Guid, so this also shows that a server entry is accepted when those
  // are absent.
  EXPECT_EQ(services.filesServer.wAppID, 105);
  EXPECT_EQ(services.filesServer.strAddr, "TCP:10.0.0.105:1089;");
}

// A zero Result is not enough for the front login: without LocalNodeID the reader makes no
// callback, and the stage is left running.
TEST_F(Reader, FrontLoginSuccessWithoutNodeIdMakesNoCallAndLeavesTheStageOpen) {
  JoinStageStat* stages = container.GetJoinStageStat();
  stages->BeginStage(JoinStageStat::kFrontUser);
  Feed(testsupport::ShellOutput(
      "echo '<cmd id=\"30001\"/>' | xmlstarlet ed -O -s /cmd -t elem -n Result -i /cmd/Result -t attr -n val -v 0"
      " -s /cmd -t elem -n LocalUserID -i /cmd/LocalUserID -t attr -n val -v 42"));
  EXPECT_TRUE(recorder.calls.empty());
  EXPECT_FALSE(stages->IsEnded(JoinStageStat::kFrontUser));

  // The same login, now with a node id and no user id. The 0xFFFFFFFF below is the default for an
  // absent LocalUserID, and it also shows that the 42 from the first reply was not carried over.
  Feed(testsupport::ShellOutput(
      "echo '<cmd id=\"30001\"/>' | xmlstarlet ed -O -s /cmd -t elem -n Result -i /cmd/Result -t attr -n val -v 0"
      " -s /cmd -t elem -n LocalNodeID -i /cmd/LocalNodeID -t attr -n val -v node-7"));
  // One entry, although two replies were fed, because the first one added none.
  ASSERT_EQ(recorder.calls, std::vector<std::string>{"OnFrontUserLoginRep"});
  EXPECT_EQ(recorder.frontUser.strLocalNodeID, "node-7");
  EXPECT_EQ(recorder.frontUser.dwLocalUserID, 0xFFFFFFFFu);
  EXPECT_TRUE(stages->IsEnded(JoinStageStat::kFrontUser));
}

TEST_F(Reader, VideoSizeSelectsTheRoomPictureSize) {
  // A single Python run prints all eleven replies, one per line, which saves starting the
  // interpreter for every size.
  const std::vector<std::string> replies = Lines(Python(R"(
for size in [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1]:
    c = ET.Element('cmd', {'id': '6601'}); v(c, 'Result', 0)
    av = ET.SubElement(c, 'AVSetting'); v(av, 'UseSetting', 1); v(av, 'VideoSize', size)
    out(c)
)"));
  // Indexed like the Python list. Sizes 0 to 8 have their own picture; 9 and -1 lie outside the
  // table and get 320 by 240, the same as size 2.
  const struct {
    int32_t width, height;
  } expected[] = {{160, 120}, {176, 144}, {320, 240},  {352, 288},   {640, 480}, {704, 576},
                  {720, 576}, {1280, 720}, {1920, 1080}, {320, 240}, {320, 240}};
  // Must stop the test on a mismatch, since the loop uses the index of a reply to read expected.
  ASSERT_EQ(replies.size(), std::size(expected));
  for (size_t i = 0; i < replies.size(); ++i) {
    SCOPED_TRACE(replies[i]);
    Feed(replies[i]);
    EXPECT_EQ(recorder.av.nVideoWidth, expected[i].width);
    EXPECT_EQ(recorder.av.nVideoHeight, expected[i].height);
  }
}

TEST_F(Reader, EntranceConfigurationReadsTheResolveEntries) {
  // Several entries share one name, so last() aims the val attribute at the R just added. The
  // short name is turned into ConfigCenterResolve by sed at the end; its pattern includes the
  // space after R, so it matches elements that have an attribute.
  Feed(testsupport::ShellOutput(
      "echo '<cmd id=\"1100\"/>' | xmlstarlet ed -O"
      " -s /cmd -t elem -n PlatformType -i '/cmd/PlatformType' -t attr -n val -v mac"
      " -s /cmd -t elem -n ConfigCenterAddr -i '/cmd/ConfigCenterAddr' -t attr -n val -v https://cc.example:8443/x"
      " -s /cmd -t elem -n R -i '/cmd/R[last()]' -t attr -n val -v '1:a,b,c'"
      " -s /cmd -t elem -n R -i '/cmd/R[last()]' -t attr -n val -v '2:'"
      " -s /cmd -t elem -n R -i '/cmd/R[last()]' -t attr -n val -v '0:x'"
      " -s /cmd -t elem -n R -i '/cmd/R[last()]' -t attr -n val -v 'nocolon'"
      " -s /cmd -t elem -n R -i '/cmd/R[last()]' -t attr -n val -v '3:,x,'"
      " -s /cmd -t elem -n R -i '/cmd/R[last()]' -t attr -n val -v ' 4 :y'"
      " -s /cmd -t elem -n R -i '/cmd/R[last()]' -t attr -n val -v '-2:q'"
      " -s /cmd -t elem -n R -i '/cmd/R[last()]' -t attr -n val -v '1:z'"
      " | sed 's/<R /<ConfigCenterResolve /g'"));
  ASSERT_EQ(recorder.calls, std::vector<std::string>{"OnEntranceConfigRep"});
  EXPECT_EQ(recorder.platformType, "mac");
  EXPECT_EQ(recorder.version, "");  // missing: empty, not null
  EXPECT_EQ(recorder.rawAddress, "https://cc.example:8443/x");
  EXPECT_EQ(recorder.entrance.strConfigCenterAddr, "cc.example:8443/x");
  using Entry = std::pair<int32_t, std::vector<std::string>>;
  // Eight entries go in and five come out, in reply order. "2:" has no names, "0:x" has number
  // zero and "nocolon" has no separator, so they are dropped. "3:,x," keeps its empty names,
  // blanks around the 4 are ignored, -2 is accepted, and the second entry for 1 stays separate
  // instead of being merged.
  const std::vector<Entry> expected = {
      {1, {"a", "b", "c"}}, {3, {"", "x", ""}}, {4, {"y"}}, {-2, {"q"}}, {1, {"z"}}};
  EXPECT_EQ(recorder.entrance.lsResolve, expected);
}

// If the reader reused one variable for successive integers without resetting it, the second room
// would show the 50 or the 9 of the first.
TEST_F(Reader, AbsentOptionalIntegersTakeTheirDefaultNotTheFieldReadBefore) {
  Feed(Python(R"(
c = ET.Element('cmd', {'id': '30003'}); v(c, 'Result', 0); v(c, 'RoomNodeID', 'rn')
r = ET.SubElement(c, 'RoomInfo'); v(r, 'Name', 'A'); v(r, 'MaxUserCount', 50); v(r, 'RoomID', 9)
r = ET.SubElement(c, 'RoomInfo'); v(r, 'RoomAppID', 11)
out(c)
)"));
  ASSERT_EQ(recorder.calls, std::vector<std::string>{"OnFrontRoomListRep"});
  ASSERT_EQ(recorder.rooms.size(), 2u);
  EXPECT_EQ(recorder.rooms[0].dwMaxUserCount, 50u);
  EXPECT_EQ(recorder.rooms[0].dwCurUserCount, 0u);
  EXPECT_EQ(recorder.rooms[0].wRoomAppID, 0);
  // RoomNodeID stands beside the rooms in the reply, not inside them, and is copied into the room.
  EXPECT_EQ(recorder.rooms[0].strRoomNodeID, "rn");
  EXPECT_EQ(recorder.rooms[1].wRoomAppID, 11);
  EXPECT_EQ(recorder.rooms[1].dwMaxUserCount, 0u);
  EXPECT_EQ(recorder.rooms[1].dwRoomID, 0u);
  EXPECT_FALSE(recorder.topNode);

  // A room login reply with most integers absent. Their defaults differ: bUserRight and
  // dwRoomUserID are 0, nVerifyMode and bIsTopNode are 1.
  Feed(Python(R"(
c = ET.Element('cmd', {'id': '30005'}); v(c, 'Result', 0); v(c, 'RoomID', 7); v(c, 'Token', 't')
s = ET.SubElement(c, 'Server'); v(s, 'SrvAddr', 'TCP:1.2.3.4:1;'); v(s, 'SrvName', 'one')
s = ET.SubElement(c, 'Server'); v(s, 'SrvAddr', 'TCP:1.2.3.5:1;')
out(c)
)"));
  EXPECT_EQ(recorder.room.dwRoomID, 7u);
  // No separate real id is sent, so it takes the value of RoomID.
  EXPECT_EQ(recorder.room.dwRealRoomID, 7u);
  EXPECT_EQ(recorder.room.bUserRight, 0);
  EXPECT_EQ(recorder.room.nVerifyMode, 1);
  EXPECT_EQ(recorder.room.dwRoomUserID, 0u);
  // The default is 1 here, while the room list above reports false when nothing is sent.
  EXPECT_EQ(recorder.room.bIsTopNode, 1);
  ASSERT_EQ(recorder.room.lsService.size(), 1u);  // a Server without SrvName is skipped
  EXPECT_EQ(recorder.room.lsService[0].strSrvName, "one");
}

TEST_F(Reader, UnreadCommandsOnlyLogTheTraceLine) {
  Feed(Python("c = ET.Element('cmd', {'id': '6621'})\nv(c, 'Result', 0)\nout(c)\n"));
  EXPECT_TRUE(recorder.calls.empty());
  // A well-formed command without a handler is traced and then ignored; its zero Result plays no
  // part.
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"ProcessMsg  [1][0]:Command:6621.\n"});

  log.Clear();
  // The id is one that leads to a logout callback under a cmd root, so here it is the root name
  // alone that gets the message rejected.
  Feed(Python("c = ET.Element('command', {'id': '30011'})\nout(c)\n"));
  EXPECT_TRUE(recorder.calls.empty());
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"ProcessMsg: cann't En Data.\n"});

  // Log lines pile up over a test, so they are cleared before each exact comparison.
  log.Clear();
  // Both the data and the callback are null, and the single line is about the callback, so that is
  // tested before the data is used.
  parser.ProcessMsg(1, nullptr, 0, nullptr);
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"ProcessMsg:pReadCallback is NULL.\n"});
}

TEST_F(Reader, LogoutRepliesCallTheirOperations) {
  Feed(Python("c = ET.Element('cmd', {'id': '30009'})\nv(c, 'Result', 0)\nout(c)\n"));
  Feed(Python("c = ET.Element('cmd', {'id': '30011'})\nv(c, 'Result', 0)\nout(c)\n"));
  // The outer parentheses are needed: the preprocessor does not treat braces as grouping and would
  // split the macro's arguments at the comma.
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"OnFrontRoomLogoutRep", "OnFrontUserLogoutRep"}));
}

}  // namespace
