// The reader of the room notices and replies, fed notices that python3's ElementTree
// wrote, never our own printer.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "base/WClock.h"
#include "clientcommon/meetingcore/ConfMsgParser.h"
#include "clientcommon/meetingcore/RolePermissionEngine.h"
#include "clientcommon/meetingcore/ConfRecords.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "platform/clock.h"
#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "tests/support/FakeConfServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextLogRecorder.h"

namespace {

using testsupport::ConfPacking;
using testsupport::FakeConfServer;

// Builds room notices in Python, packs them and feeds them to the parser, whose callbacks land in
// a recorder that the tests then read. A notice goes from a script through RoomPython and Feed to
// ProcessMsg, and comes back as call texts and kept records in RoomRecorder. Tests with many cases
// make their notices in one interpreter run and clear the calls between cases. The parser keeps a
// half-built role table from one notice to the next, so the order of feeds matters there, and
// permission indexes come from a name table shared by the whole process.
std::string RoomPython(const std::string& body) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "make.py",
                         "import xml.etree.ElementTree as ET\n"
                         "def v(parent, name, value):\n"
                         "    ET.SubElement(parent, name, {'val': str(value)})\n"
                         "def out(element):\n"
                         "    print(ET.tostring(element, encoding='unicode'))\n" +
                             body);
  // The slash binds tighter than the plus, so the path is joined before the command is put
  // together. The folder belongs to dir, which has to last until the script has run.
  return testsupport::ShellOutput("/usr/bin/python3 " + dir / "make.py");
}

// One notice per snippet, each built into `c`, from one interpreter run.
std::vector<std::string> PythonEach(const std::vector<std::string>& snippets) {
  std::string body;
  // Each snippet must assign its root element to c, since the same c is printed after it and the
  // snippets share one set of globals. One print gives one line, so line i belongs to snippet i.
  for (const std::string& snippet : snippets) body += snippet + "\nout(c)\n";
  std::vector<std::string> lines;
  std::string line;
  for (std::istringstream in(RoomPython(body)); std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Widening to uint32_t makes a uint8_t print as a number. Signed values go to std::to_string
// directly, because -1 would come out here as 4294967295.
std::string Str(uint32_t v) { return std::to_string(v); }

// Records each call as "Name(args)" and keeps the records handed over.
struct RoomRecorder final : IConfEventCallback {
  // Whole texts in the order of arrival, so one comparison checks names, arguments, order and the
  // absence of further calls.
  std::vector<std::string> calls;
  std::vector<RoomUserInfo> users;
  ChatMsgInfo chat;
  bool hasFont = false;
  ChatFontInfo font;
  AVMixAudioParam mixAudio;
  AVMixVideoParam mixVideo;
  std::shared_ptr<RoleList> roles;
  std::shared_ptr<RolePermissionMap> permissions;
  std::shared_ptr<TranslateTable> translate;
  std::vector<GroupRoomInfo> groups;
  GroupRoomInfo invite;
  std::string fileLink;
  std::string knockDisplay, knockNick;
  RoomUserInfo updated;

  void OnUserEnter(const std::vector<RoomUserInfo>& u) override {
    calls.push_back("OnUserEnter(" + Str(uint32_t(u.size())) + ")");
    users = u;
  }
  void OnUserLeave(uint32_t id) override { calls.push_back("OnUserLeave(" + Str(id) + ")"); }
  void OnUserKicked(uint32_t k, uint32_t id) override { calls.push_back("OnUserKicked(" + Str(k) + "," + Str(id) + ")"); }
  void OnKnockUserNotify(uint32_t id, const char* d, const char* n, int8_t online) override {
    calls.push_back("OnKnockUserNotify(" + Str(id) + "," + d + "," + n + "," + std::to_string(online) + ")");
    knockDisplay = d;
    knockNick = n;
  }
  void OnUserUpdateInfo(const RoomUserInfo& u) override {
    calls.push_back("OnUserUpdateInfo(" + Str(u.dwUserID) + ")");
    updated = u;
  }
  void OnCloseRoom(int32_t r) override { calls.push_back("OnCloseRoom(" + std::to_string(r) + ")"); }
  void OnUserRight(uint32_t id, uint8_t v) override { calls.push_back("OnUserRight(" + Str(id) + "," + Str(v) + ")"); }
  void OnUserMediaShare(uint32_t s, uint32_t id, uint8_t a, uint8_t v, uint8_t st) override {
    calls.push_back("OnUserMediaShare(" + Str(s) + "," + Str(id) + "," + Str(a) + "," + Str(v) + "," + Str(st) + ")");
  }
  void OnUserDataState(uint32_t id, uint8_t v) override {
    calls.push_back("OnUserDataState(" + Str(id) + "," + Str(v) + ")");
  }
  void OnUserPrivateTalkState(uint32_t o, uint32_t id, uint32_t d, uint8_t st) override {
    calls.push_back("OnUserPrivateTalkState(" + Str(o) + "," + Str(id) + "," + Str(d) + "," + Str(st) + ")");
  }
  void OnSetRoomMode(uint8_t v) override { calls.push_back("OnSetRoomMode(" + Str(v) + ")"); }
  void OnSetRoomLock(uint8_t v) override { calls.push_back("OnSetRoomLock(" + Str(v) + ")"); }
  void OnRoomH323Video(uint8_t m, uint8_t n) override {
    calls.push_back("OnRoomH323Video(" + Str(m) + "," + Str(n) + ")");
  }
  void OnChatMsg(const ChatMsgInfo& c, const ChatFontInfo* f) override {
    calls.push_back("OnChatMsg");
    chat = c;
    // The font pointer may be null. In that case font keeps its earlier contents, so hasFont must
    // be read before it.
    hasFont = f != nullptr;
    if (f) font = *f;
  }
  void OnAVMixParamRep(const AVMixAudioParam& a, const AVMixVideoParam& v) override {
    calls.push_back("OnAVMixParamRep");
    mixAudio = a;
    mixVideo = v;
  }
  void OnRolePermissionRep(std::shared_ptr<RoleList> r, std::shared_ptr<RolePermissionMap> p) override {
    calls.push_back("OnRolePermissionRep");
    // Holding the shared pointers keeps the tables readable after the parser has moved on to a new
    // one.
    roles = r;
    permissions = p;
  }
  void OnTranslateRep(std::shared_ptr<TranslateTable> t, bool end) override {
    calls.push_back(std::string("OnTranslateRep(") + (end ? "end" : "more") + ")");
    translate = t;
  }
  void OnGroupRoomInfo(const std::vector<GroupRoomInfo>& g) override {
    calls.push_back("OnGroupRoomInfo");
    groups = g;
  }
  void OnGroupRoomInvite(uint32_t s, const GroupRoomInfo& g, uint8_t right) override {
    calls.push_back("OnGroupRoomInvite(" + Str(s) + "," + Str(right) + ")");
    invite = g;
  }
  void OnSendFile(uint32_t s, const GUID&, const char* name, uint32_t size, uint32_t check, uint16_t app,
                  const char* link) override {
    // The link stays out of the call text and is compared on its own; the GUID is not recorded.
    calls.push_back("OnSendFile(" + Str(s) + "," + name + "," + Str(size) + "," + Str(check) + "," + Str(app) + ")");
    fileLink = link;
  }
};

class RoomReader : public ::testing::Test {
 protected:
  RoomReader() { meetingcore::SetCoreLog(&log); }
  // The core log is set for the whole process and points at this fixture's member. A destructor
  // body runs before the members are destroyed, so the pointer is cleared while the recorder still
  // exists.
  ~RoomReader() override { meetingcore::SetCoreLog(nullptr); }

  void Feed(const std::string& xml, ConfPacking packing = ConfPacking::kStored) {
    // A script that fails before printing gives an empty text here. The assertion leaves only
    // Feed, not the test that called it, so the test's own checks still run.
    ASSERT_FALSE(xml.empty());
    const std::vector<uint8_t> body = FakeConfServer::PackBody(xml, packing);
    parser.ProcessMsg(1, body.data(), uint32_t(body.size()), &recorder);
  }

  testsupport::TextLogRecorder log;
  // Registered as the container the parser asks for its join stages and permissions.
  CConfDataContainer container;
  // One parser serves a whole test, so what it keeps between notices, such as an unfinished role
  // table, carries over from one Feed to the next.
  ConfMsgParser parser;
  RoomRecorder recorder;
};

// Python source placed before a test's script. It writes a participant with all eight fields, less
// those named in skip, and returns the element so that a script can add optional ones.
const char* const kUser = R"(
def user(parent, uid, skip=()):
    u = ET.SubElement(parent, 'User')
    for name, value in [('UserID', uid), ('Right', 1), ('UserLevel', 2), ('Name', 'n%d' % uid),
                        ('DisplayName', 'D%d' % uid), ('Role', 'r'), ('DataState', 0), ('VNCState', 1)]:
        if name not in skip: v(u, name, value)
    return u
)";

TEST_F(RoomReader, UsersEnteringStopAtTheFirstIncompleteUser) {
  Feed(RoomPython(std::string(kUser) + R"(
c = ET.Element('cmd', {'id': '6602'})
user(c, 7); user(c, 8, skip=('VNCState',)); user(c, 9)
out(c))"));
  // User 8 lacks VNCState, so reading stops there: 7 is delivered, and 9 is not, although it is
  // complete.
  ASSERT_EQ(recorder.calls, std::vector<std::string>{"OnUserEnter(1)"});
  EXPECT_EQ(recorder.users[0].dwUserID, 7u);
  EXPECT_EQ(recorder.users[0].bVNCAudioID, 255);
  EXPECT_EQ(recorder.users[0].bEnableChat, 1);
}

TEST_F(RoomReader, AbsentOptionalFieldsTakeTheirDefaultNotTheUserReadBefore) {
  Feed(RoomPython(std::string(kUser) + R"(
c = ET.Element('cmd', {'id': '6602'})
u = user(c, 7)
for name, value in [('ShortNumber', 5), ('SeatList', 4), ('Sex', 1), ('UserType', 3), ('VNCAudioID', 2),
                    ('TerminalType', 9), ('EnableChat', 0), ('AudioOutMute', 1)]:
    v(u, name, value)
user(c, 8)
out(c))"));
  ASSERT_EQ(recorder.users.size(), 2u);
  // User 7 sent a value other than the default for each of these fields, for example 9 against a
  // default TerminalType of 1. A value that leaks from the record before therefore shows here.
  const RoomUserInfo& second = recorder.users[1];
  EXPECT_EQ(second.dwShortNumber, 0u);
  EXPECT_EQ(second.nSeatList, 0);
  EXPECT_EQ(second.bSex, 0);
  EXPECT_EQ(second.bUserType, 0);
  EXPECT_EQ(second.bVNCAudioID, 255);
  EXPECT_EQ(second.TerminalType, 1);
  EXPECT_EQ(second.bEnableChat, 1);
  EXPECT_EQ(second.bAudioOutMute, 0);
}

TEST_F(RoomReader, UserEnteringWithChannelsAndPrivateTalk) {
  Feed(RoomPython(std::string(kUser) + R"(
c = ET.Element('cmd', {'id': '6602'})
u = user(c, 7)
a = ET.SubElement(u, 'Audio'); v(a, 'ID', 3); v(a, 'Name', 'mic'); v(a, 'State', 2)
for i in (1, 4):
    x = ET.SubElement(u, 'Video'); v(x, 'ID', i); v(x, 'Name', 'cam%d' % i); v(x, 'State', 2)
v(u, 'DefVideoDevID', 4)
p = ET.SubElement(u, 'PrivateTalk'); v(p, 'DstUserID', 9); v(p, 'State', 1)
out(c))"),
       ConfPacking::kCompressed);
  ASSERT_EQ(recorder.calls, std::vector<std::string>{"OnUserEnter(1)"});
  const RoomUserInfo& u = recorder.users[0];
  EXPECT_EQ(u.audioChannel.bID, 3);
  EXPECT_EQ(u.audioChannel.bState, 2);
  // The notice has no such field; the reader sets it for a participant with an Audio element.
  EXPECT_EQ(u.audioChannel.bHasAudio, 1);
  ASSERT_EQ(u.vclMgr.m_mapChannel.size(), 2u);
  EXPECT_EQ(u.vclMgr.m_mapChannel.at(4).strName, "cam4");
  EXPECT_EQ(u.nDefVideoDevID, 4);
  EXPECT_EQ(u.dwPrivateTalkDstUserID, 9u);
  EXPECT_EQ(u.bPrivateTalkState, 1);
}

TEST_F(RoomReader, OfflineUsersAreMarkedOffline) {
  Feed(RoomPython(std::string(kUser) + R"(
c = ET.Element('cmd', {'id': '6603'})
u = user(c, 7); v(u, 'BuyServer', -5)
out(c))"));
  ASSERT_EQ(recorder.calls, std::vector<std::string>{"OnUserEnter(1)"});
  const RoomUserInfo& u = recorder.users[0];
  // The notice carries no state, type or terminal. For 6603 the state and the type become 1,
  // whereas an absent UserType in 6602 gives 0.
  EXPECT_EQ(u.bUserState, 1);
  EXPECT_EQ(u.bUserType, 1);
  EXPECT_EQ(u.TerminalType, 1);
  // A negative value is taken as 0. Stored as it came, -5 would turn into 4294967291 in an
  // unsigned field.
  EXPECT_EQ(u.dwBuyServer, 0u);
}

struct CallCase {
  const char* name;
  const char* python;
  std::vector<std::string> calls;
};

TEST_F(RoomReader, NoticesMakeExactlyTheirCalls) {
  // One 6609 can carry several changes, and the calls follow the reader's own order, not the
  // notice's: private talk and media share come before the right, although Right was sent first.
  // With no UserID those three calls go out with 4294967295, while DataState is held back. Absent
  // values have their own defaults: a share state becomes 2, SrcUserID becomes 0, and the mode in
  // 6610 becomes 255, which keeps it apart from a real mode of 0.
  const std::vector<CallCase> cases = {
      {"6609 only Right", "c = ET.Element('cmd', {'id': '6609'}); v(c, 'UserID', 7); v(c, 'Right', 3)",
       {"OnUserRight(7,3)"}},
      {"6609 audio share without video share",
       "c = ET.Element('cmd', {'id': '6609'}); v(c, 'UserID', 7); v(c, 'AudioShareID', 1)", {}},
      {"6609 media share, state defaults to 2",
       "c = ET.Element('cmd', {'id': '6609'}); v(c, 'SrcUserID', 5); v(c, 'UserID', 7); v(c, 'AudioShareID', 1);"
       " v(c, 'VideoShareID', 2)",
       {"OnUserMediaShare(5,7,1,2,2)"}},
      {"6609 without UserID: only the calls that do not need it, with the default id",
       "c = ET.Element('cmd', {'id': '6609'}); v(c, 'DataState', 1); v(c, 'Right', 2);"
       " p = ET.SubElement(c, 'PrivateTalk'); v(p, 'OptUserID', 5); v(p, 'DstUserID', 8); v(p, 'State', 1);"
       " v(c, 'AudioShareID', 1); v(c, 'VideoShareID', 2)",
       {"OnUserPrivateTalkState(5,4294967295,8,1)", "OnUserMediaShare(0,4294967295,1,2,2)",
        "OnUserRight(4294967295,2)"}},
      {"6609 state -1 counts as absent", "c = ET.Element('cmd', {'id': '6609'}); v(c, 'UserID', 7); v(c, 'DataState', -1)",
       {}},
      {"6609 private talk",
       "c = ET.Element('cmd', {'id': '6609'}); v(c, 'UserID', 7); p = ET.SubElement(c, 'PrivateTalk');"
       " v(p, 'OptUserID', 5); v(p, 'DstUserID', 8); v(p, 'State', 1)",
       {"OnUserPrivateTalkState(5,7,8,1)"}},
      {"6610 Mode 0 only", "c = ET.Element('cmd', {'id': '6610'}); v(c, 'Mode', 0)", {"OnSetRoomMode(0)"}},
      {"6610 H323VideoNum only", "c = ET.Element('cmd', {'id': '6610'}); v(c, 'H323VideoNum', 4)",
       {"OnRoomH323Video(255,4)"}},
      {"6604 without DisplayName", "c = ET.Element('cmd', {'id': '6604'}); v(c, 'UserID', 7); v(c, 'Online', 1)", {}},
      {"6604", "c = ET.Element('cmd', {'id': '6604'}); v(c, 'UserID', 7); v(c, 'DisplayName', 'Eve'); v(c, 'Online', 1)",
       {"OnKnockUserNotify(7,Eve,,1)"}},
      {"6606 KickID 0", "c = ET.Element('cmd', {'id': '6606'}); v(c, 'KickID', 0); v(c, 'UserID', 7)", {}},
      {"6606", "c = ET.Element('cmd', {'id': '6606'}); v(c, 'KickID', 2); v(c, 'UserID', 7)", {"OnUserKicked(2,7)"}},
      {"6605 without UserID", "c = ET.Element('cmd', {'id': '6605'})", {}},
      {"6607 default reason", "c = ET.Element('cmd', {'id': '6607'})", {"OnCloseRoom(0)"}},
  };
  std::vector<std::string> snippets;
  for (const CallCase& c : cases) snippets.push_back(c.python);
  const std::vector<std::string> notices = PythonEach(snippets);
  // A snippet that fails in Python ends the run early and shortens the output. Stopping here keeps
  // cases[i] and notices[i] in step.
  ASSERT_EQ(notices.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    recorder.calls.clear();
    Feed(notices[i]);
    EXPECT_EQ(recorder.calls, cases[i].calls);
  }
}

TEST_F(RoomReader, ChatWithoutLiveNameUsesTheUserIdsAndCutsTheFaceName) {
  // Longer than the face name buffer, to force a cut: 31 bytes are kept and index 31 holds the
  // terminator.
  const std::string face(40, 'F');
  Feed(RoomPython(R"(
c = ET.Element('cmd', {'id': '6612'})
v(c, 'SrcUserID', 7); v(c, 'DstUserID', 0); v(c, 'Text', 'hi')
ET.SubElement(c, 'Font', {'Name': ')" + face + R"(', 'Height': '-12', 'Weight': '700', 'Italic': '1'})
out(c))"));
  ASSERT_EQ(recorder.calls, std::vector<std::string>{"OnChatMsg"});
  // No live-user name was sent, so both types are 0 and the live ids repeat SrcUserID and
  // DstUserID, here 7 and 0.
  EXPECT_EQ(recorder.chat.bSrcUserType, 0);
  EXPECT_EQ(recorder.chat.bDstUserType, 0);
  EXPECT_EQ(recorder.chat.dwSrcLiveUserID, 7u);
  EXPECT_EQ(recorder.chat.dwDstLiveUserID, 0u);
  EXPECT_EQ(recorder.chat.nSerialNumber, -1);
  ASSERT_TRUE(recorder.hasFont);
  EXPECT_EQ(std::string(recorder.font.lfFaceName), face.substr(0, 31));
  EXPECT_EQ(recorder.font.lfFaceName[31], '\0');
  EXPECT_EQ(recorder.font.lfHeight, -12);
  EXPECT_EQ(recorder.font.lfItalic, 1);
}

TEST_F(RoomReader, TextsAreCutToTheirBuffers) {
  const std::string long600(600, 'x');
  const struct {
    const char* name;
    std::string python;
    std::function<std::vector<size_t>(const RoomRecorder&)> lengths;
    // Lengths are in bytes. A cut falls back to the last whole character: at 4 bytes each, 63
    // emoji make 252 and a 64th would pass 255; one letter and 84 characters of 3 bytes make 253;
    // 170 characters of 3 bytes make 510, and one more would pass 511.
    std::vector<size_t> expected;
  } cases[] = {
      {"6604 names keep 255 bytes",
       "c = ET.Element('cmd', {'id': '6604'}); v(c, 'UserID', 7); v(c, 'DisplayName', 'd' * 300);"
       " v(c, 'NickName', 'n' * 256); v(c, 'Online', 1)",
       [](const RoomRecorder& r) { return std::vector<size_t>{r.knockDisplay.size(), r.knockNick.size()}; },
       {255, 255}},
      {"6609 Info keeps 255 bytes a field",
       "c = ET.Element('cmd', {'id': '6609'}); v(c, 'UserID', 7); i = ET.SubElement(c, 'Info');"
       " v(i, 'DisplayName', 'd' * 300); v(i, 'Tel', 't' * 255); v(i, 'Mobile', 'm' * 256); v(i, 'EMail', 'e' * 999)",
       [](const RoomRecorder& r) {
         // DisplayName arrives in strNickName. The inputs sit on and above the limit: 255 bytes
         // pass whole, 256 lose one, and 300 and 999 are cut to the same 255.
         return std::vector<size_t>{r.updated.strNickName.size(), r.updated.strTel.size(), r.updated.strMobile.size(),
                                    r.updated.strEMail.size()};
       },
       {255, 255, 255, 255}},
      {"6612 live-user name keeps 511 bytes",
       "c = ET.Element('cmd', {'id': '6612'}); v(c, 'SrcUserID', 7); v(c, 'DstUserID', 0); v(c, 'Text', 'hi');"
       " v(c, 'SrcLiveUserName', 'L' * 600)",
       [](const RoomRecorder& r) { return std::vector<size_t>{r.chat.strSrcLiveUserName.size()}; },
       {511}},
      // A cut never splits a character: half a character would make the whole text
      // ill-formed UTF-8, which the interface refuses.
      {"cut texts end on a whole character",
       "c = ET.Element('cmd', {'id': '6609'}); v(c, 'UserID', 7); i = ET.SubElement(c, 'Info');"
       " v(i, 'DisplayName', '\\U0001F600' * 100); v(i, 'Tel', 'a' + '\\u540d' * 100)",
       [](const RoomRecorder& r) { return std::vector<size_t>{r.updated.strNickName.size(), r.updated.strTel.size()}; },
       {252, 253}},
      {"a cut live-user name ends on a whole character",
       "c = ET.Element('cmd', {'id': '6612'}); v(c, 'SrcUserID', 7); v(c, 'DstUserID', 0); v(c, 'Text', 'hi');"
       " v(c, 'SrcLiveUserName', '\\u540d' * 200)",
       [](const RoomRecorder& r) { return std::vector<size_t>{r.chat.strSrcLiveUserName.size()}; },
       {510}},
  };
  std::vector<std::string> snippets;
  for (const auto& c : cases) snippets.push_back(c.python);
  const std::vector<std::string> notices = PythonEach(snippets);
  ASSERT_EQ(notices.size(), std::size(cases));
  for (size_t i = 0; i < notices.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    recorder.calls.clear();
    Feed(notices[i], ConfPacking::kCompressed);
    // The stored records are not cleared between cases, so this count is what ties the lengths
    // below to the present notice.
    EXPECT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(cases[i].lengths(recorder), cases[i].expected);
  }
}

TEST_F(RoomReader, EmptyMixingReplyCarriesTheDefaults) {
  Feed(RoomPython("c = ET.Element('cmd', {'id': '6620'})\nout(c)\n"));
  // The element has no children, yet the call is still made, with defaults in place of the missing
  // values.
  ASSERT_EQ(recorder.calls, std::vector<std::string>{"OnAVMixParamRep"});
  EXPECT_EQ(recorder.mixAudio.FecType, 0);
  EXPECT_EQ(recorder.mixAudio.EncoderID, 8);
  const AVMixVideoParam& v = recorder.mixVideo;
  EXPECT_EQ(std::vector<int32_t>({v.Width, v.Height, v.FrameRate, v.EncoderID, v.EncoderMode, v.Bitrate,
                                  v.VBRQuality, v.KeyFrameInterval}),
            std::vector<int32_t>({320, 240, 10, 3, 1, 64000, 80, 10}));
}

// Python source for a role entry. Each permission is a triple of name, value and sub-permissions,
// and the sub-permissions are written as children of their permission's element, which is where
// the reader gets the parent from.
const char* const kRole = R"(
def role(parent, code, perms):
    r = ET.SubElement(parent, 'Role'); v(r, 'RoleCode', code)
    p = ET.SubElement(r, 'Permissions')
    for name, value, subs in perms:
        e = ET.SubElement(p, name, {'val': str(value)})
        for sname, svalue in subs: ET.SubElement(e, sname, {'val': str(svalue)})
)";

TEST_F(RoomReader, RoleTableAccumulatesUntilRoleEnd) {
  Feed(RoomPython(std::string(kRole) + R"(
c = ET.Element('cmd', {'id': '6631'})
role(c, 'host', [('Chat', 1, [('PrivateChat', 1), ('PubChat', 0)]), ('Vote', 0, [('StartVote', 1)])])
out(c))"));
  // Without a RoleEnd element the table is not finished, so the parser keeps it and makes no call.
  EXPECT_TRUE(recorder.calls.empty());
  Feed(RoomPython(std::string(kRole) + R"(
c = ET.Element('cmd', {'id': '6631'})
role(c, 'guest', [('Audio', 1, [])])
ET.SubElement(c, 'RoleEnd')
out(c))"));
  ASSERT_EQ(recorder.calls, std::vector<std::string>{"OnRolePermissionRep"});
  ASSERT_EQ(recorder.roles->size(), 2u);
  EXPECT_EQ((*recorder.roles)[0].code, "host");
  EXPECT_EQ((*recorder.roles)[0].permissions, (std::set<std::string>{"Chat", "PrivateChat"}));
  EXPECT_EQ((*recorder.roles)[1].permissions, (std::set<std::string>{"Audio"}));
  // This reference points into the table held by the recorder. The last Feed replaces that table,
  // so map must not be used after it.
  const RolePermissionMap& map = *recorder.permissions;
  // Chat, PrivateChat and Audio are left. Vote is 0, so its child StartVote is skipped as well,
  // although it was sent with 1; PubChat was itself sent with 0.
  ASSERT_EQ(map.size(), 3u);
  EXPECT_EQ(map.at("PrivateChat").parent, "Chat");
  EXPECT_EQ(map.at("Chat").parent, "");
  EXPECT_EQ(map.count("StartVote"), 0u);
  // Indexes from the process's name table: fixed names keep theirs, others are appended.
  EXPECT_EQ(map.at("Chat").rolePermissionType, 44);
  EXPECT_EQ(map.at("Audio").rolePermissionType, 1);
  // PrivateChat is not a fixed name, so its index depends on what the process appended earlier.
  // Only the lower bound is certain; the next check compares it with the name table.
  EXPECT_GE(map.at("PrivateChat").rolePermissionType, int32_t(RolePermissionEngine::kFixedNameCount));
  EXPECT_EQ(uint32_t(map.at("PrivateChat").rolePermissionType), RolePermissionEngine::GetRolePermissionIndex("PrivateChat"));
  // The next 6631 starts a new table.
  recorder.calls.clear();
  Feed(RoomPython("c = ET.Element('cmd', {'id': '6631'}); ET.SubElement(c, 'RoleEnd')\nout(c)\n"));
  ASSERT_EQ(recorder.calls, std::vector<std::string>{"OnRolePermissionRep"});
  // An empty table is still delivered, and host and guest from before are not in it.
  EXPECT_TRUE(recorder.roles->empty());
}

TEST_F(RoomReader, SetSessionIdDropsAHalfBuiltRoleTable) {
  Feed(RoomPython(std::string(kRole) + R"(
c = ET.Element('cmd', {'id': '6631'}); role(c, 'host', [('Chat', 1, [])])
out(c))"));
  // Host was read but not delivered, since no RoleEnd came. Changing the session drops it,
  // together with its Chat entry in the permission map, so the next finished table holds guest
  // alone.
  parser.SetSessionID(2);
  Feed(RoomPython(std::string(kRole) + R"(
c = ET.Element('cmd', {'id': '6631'}); role(c, 'guest', [('Audio', 1, [])]); ET.SubElement(c, 'RoleEnd')
out(c))"));
  ASSERT_EQ(recorder.calls, std::vector<std::string>{"OnRolePermissionRep"});
  ASSERT_EQ(recorder.roles->size(), 1u);
  EXPECT_EQ((*recorder.roles)[0].code, "guest");
  EXPECT_EQ(recorder.permissions->count("Chat"), 0u);
}

TEST_F(RoomReader, InterpretationChannelsMatchNamesWithoutCaseAndTheFirstEntryWins) {
  Feed(RoomPython(R"(
c = ET.Element('cmd', {'id': '6641'})
for uid, src in [(7, 'zh'), (7, 'fr'), (8, 'de')]:
    l = ET.SubElement(c, 'LANGUAGE'); v(l, 'userid', uid); v(l, 'SrcCode', src); v(l, 'DstCode', 'en')
ET.SubElement(c, 'end')
out(c))"));
  ASSERT_EQ(recorder.calls, std::vector<std::string>{"OnTranslateRep(end)"});
  // Three entries make two, because the table is keyed by participant. User 7 came with zh and
  // then fr, and zh stays.
  ASSERT_EQ(recorder.translate->size(), 2u);
  EXPECT_EQ(recorder.translate->at(7).strSrcCode, "zh");
  EXPECT_EQ(recorder.translate->at(8).strDstCode, "en");
}

TEST_F(RoomReader, GroupRoomsAreStampedWithTheTick) {
  const std::string notice = RoomPython(R"(
c = ET.Element('cmd', {'id': '6623'})
r = ET.SubElement(c, 'RoomInfo'); v(r, 'RoomID', 70); v(r, 'Theme', 'T')
ET.SubElement(c, 'RoomInfo')
out(c))");
  // A tick just short of its 32-bit wrap, held still while the notice is read.
  platform::FreezeClockForTest();
  // The low 32 bits are 0xFFFFFFF0, 16 ms before the tick starts again at 0.
  platform::SetMonotonicMsForTest(0x1FFFFFFF0ull);
  const uint32_t tick = WBASELIB::WGetTickCountInternal();
  Feed(notice);
  // The test clock is shared, so it is released before the assertions: one that ends the test
  // early cannot leave it frozen for later tests.
  platform::ResetClockForTest();
  EXPECT_EQ(tick, 0xFFFFFFF0u);
  ASSERT_EQ(recorder.calls, std::vector<std::string>{"OnGroupRoomInfo"});
  // The second RoomInfo has no children and is left out.
  ASSERT_EQ(recorder.groups.size(), 1u);
  EXPECT_EQ(recorder.groups[0].dwLocalTime, tick);
  EXPECT_EQ(recorder.groups[0].dwMaxUserCount, 0xFFFFFFFFu);
  EXPECT_EQ(recorder.groups[0].bEnableJoin, 1);
}

TEST_F(RoomReader, FileLinkAndGroupInvitationPassUnchangedAndAreNotLogged) {
  const std::string link = "TCP:10.9.8.7:5555;secret-link";
  Feed(RoomPython(R"(
c = ET.Element('cmd', {'id': '6616'}); v(c, 'SrcUserID', 7)
f = ET.SubElement(c, 'FileInfo'); v(f, 'Name', 'a.txt'); v(f, 'Size', 10); v(f, 'SrvAppID', 9)
v(f, 'SrvAddrLink', ')" + link + R"(')
out(c))"));
  Feed(RoomPython(R"(
c = ET.Element('cmd', {'id': '6624'}); v(c, 'RoomID', 70); v(c, 'SrcUserID', 7)
v(c, 'RoomSrvNodeID', 'node'); v(c, 'Token', 'grp-token-77'); v(c, 'SrvAddr', 'TCP:10.1.1.1:1089;')
out(c))"));
  // The fourth value of the file call and the 255 of the invitation are defaults for fields that
  // the notices did not send.
  EXPECT_EQ(recorder.calls,
            (std::vector<std::string>{"OnSendFile(7,a.txt,10,4294967295,9)", "OnGroupRoomInvite(7,255)"}));
  EXPECT_EQ(recorder.fileLink, link);
  EXPECT_EQ(recorder.invite.strToken, "grp-token-77");
  EXPECT_EQ(recorder.invite.strSrvAddr, "TCP:10.1.1.1:1089;");
  // The log recorder was installed before the first Feed, so it covers both notices. The texts
  // searched for come from the link, the token and the server address compared above, which shows
  // that the reader did receive them.
  EXPECT_EQ(log.CountContaining("secret-link"), 0u);
  EXPECT_EQ(log.CountContaining("grp-token-77"), 0u);
  EXPECT_EQ(log.CountContaining("10.1.1.1"), 0u);
}

}  // namespace
