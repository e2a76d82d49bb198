// The reader of user-to-user messages and window layouts, fed messages that python3's
// ElementTree or xmlstarlet wrote, never our own printer.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/CVoteInfo.h"
#include "clientcommon/meetingcore/ConfMsgParser.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/DeviceParams.h"
#include "clientcommon/meetingcore/WndStateInfo.h"
#include "tests/support/FakeConfServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextLogRecorder.h"

namespace {

using testsupport::ConfPacking;
using testsupport::FakeConfServer;

// One message per snippet, each built into `c` by python3's ElementTree. `um(src, dst,
// id)` makes a 6700 with its `msg` group in `m`; `v` adds a field.
std::vector<std::string> ElementTreeEach(const std::vector<std::string>& snippets) {
  std::string body =
      "import xml.etree.ElementTree as ET\n"
      "def v(parent, name, value):\n"
      "    return ET.SubElement(parent, name, {'val': str(value)})\n"
      "def g(parent, name):\n"
      "    return ET.SubElement(parent, name)\n"
      "def um(src, dst, msg_id):\n"
      "    c = ET.Element('cmd', {'id': '6700'})\n"
      "    if src is not None: v(c, 'SrcUserID', src)\n"
      "    if dst is not None: v(c, 'DstUserID', dst)\n"
      "    return c, ET.SubElement(c, 'msg', {'id': str(msg_id)})\n";
  for (const std::string& snippet : snippets) body += snippet + "\nprint(ET.tostring(c, encoding='unicode'))\n";
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "make.py", body);
  std::vector<std::string> lines;
  std::string line;
  for (std::istringstream in(testsupport::ShellOutput("/usr/bin/python3 " + dir / "make.py")); std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

std::string U(uint32_t v) { return std::to_string(v); }

struct UserMsgRecorder final : IConfEventCallback {
  std::vector<std::string> calls;
  std::vector<WndStateInfo> screens;
  uint8_t validFullMode = 0, newForm = 0;
  CVoteInfo vote;
  std::vector<VoteAnswer> answers;
  std::vector<VideoPollingInfo> polls;
  RemoteAudioParam audio;
  RemoteCameraParam camera;

  void OnWndState(const std::vector<WndStateInfo>& s, uint8_t valid, uint8_t form) override {
    calls.push_back("OnWndState(" + U(uint32_t(s.size())) + "," + U(valid) + "," + U(form) + ")");
    screens = s;
    validFullMode = valid;
    newForm = form;
  }
  void OnTellWndState(const std::vector<WndStateInfo>& s) override {
    calls.push_back("OnTellWndState(" + U(uint32_t(s.size())) + ")");
    screens = s;
  }
  void OnVideoParamReq(uint32_t s, uint32_t d, uint32_t flags) override {
    calls.push_back("OnVideoParamReq(" + U(s) + "," + U(d) + "," + U(flags) + ")");
  }
  void OnVideoPollPreNotify(uint32_t s, uint32_t user, uint8_t media, int32_t remain) override {
    calls.push_back("OnVideoPollPreNotify(" + U(s) + "," + U(user) + "," + U(media) + "," + std::to_string(remain) +
                    ")");
  }
  void OnStartVote(uint32_t s, const CVoteInfo& v) override {
    calls.push_back("OnStartVote(" + U(s) + ")");
    vote = v;
  }
  void OnVoteResult(uint32_t s, uint32_t id, uint8_t giveUp, const std::vector<VoteAnswer>& a) override {
    calls.push_back("OnVoteResult(" + U(s) + "," + U(id) + "," + U(giveUp) + ")");
    answers = a;
  }
  void OnUserCmd6748(uint32_t s) override { calls.push_back("OnUserCmd6748(" + U(s) + ")"); }
  void OnVideoPolling(const std::vector<VideoPollingInfo>& p) override {
    calls.push_back("OnVideoPolling(" + U(uint32_t(p.size())) + ")");
    polls = p;
  }
  void OnAudioParamRep(uint32_t s, uint32_t d, const RemoteAudioParam& p) override {
    calls.push_back("OnAudioParamRep(" + U(s) + "," + U(d) + ")");
    audio = p;
  }
  void OnSetCameraParam(uint32_t s, uint32_t d, const RemoteCameraParam& p) override {
    calls.push_back("OnSetCameraParam(" + U(s) + "," + U(d) + ")");
    camera = p;
  }
};

class UserMsgReader : public ::testing::Test {
 protected:
  void SetUp() override { meetingcore::SetCoreLog(&log); }
  void TearDown() override { meetingcore::SetCoreLog(nullptr); }

  void Feed(const std::string& xml) {
    ASSERT_FALSE(xml.empty());
    const std::vector<uint8_t> body = FakeConfServer::PackBody(xml, ConfPacking::kStored);
    parser.ProcessMsg(1, body.data(), uint32_t(body.size()), &recorder);
  }
  // Each message alone: the calls it made.
  std::vector<std::string> CallsOf(const std::string& xml) {
    recorder.calls.clear();
    Feed(xml);
    return recorder.calls;
  }

  testsupport::TextLogRecorder log;
  ConfMsgParser parser;
  UserMsgRecorder recorder;
};

TEST_F(UserMsgReader, EachMessageMakesExactlyItsCall) {
  const std::vector<std::string> messages = ElementTreeEach({
      "c, m = um(4, -1, 6748)",
      "c, m = um(None, 9, 6748)",
      "c, m = um(-1, 9, 6748)",
      "c, m = um(4, 9, 6748)",
      "c = ET.Element('cmd', {'id': '6700'}); v(c, 'SrcUserID', 4); g(c, 'msg')",
      // A list-addressed message has no DstUserID.
      "c, m = um(4, None, 6748)",
      "c, m = um(4, 9, 6737); s = g(m, 'SupportSettings'); v(s, 'SVC', 1); v(s, 'HFlip', 0); "
      "v(s, 'BeautyLevel', 2)",
      "c, m = um(4, 9, 6737); s = g(m, 'SupportSettings'); v(s, 'HFlip', 1)",
      "c, m = um(4, 9, 6737)",
      "c, m = um(4, 0, 6738); v(m, 'UserID', 8); v(m, 'RemainTime', 5)",
      "c, m = um(4, 0, 6738); v(m, 'UserID', 8); v(m, 'MediaID', 2); v(m, 'RemainTime', 5)",
      "c, m = um(4, 0, 6738); v(m, 'UserID', 8); v(m, 'MediaID', 2)",
      "c, m = um(4, 9, 6799)",
  });
  const std::vector<std::vector<std::string>> expected = {
      {},
      {},
      {},
      {"OnUserCmd6748(4)"},
      {},
      {"OnUserCmd6748(4)"},
      {"OnVideoParamReq(4,9,5)"},
      {"OnVideoParamReq(4,9,2)"},
      {"OnVideoParamReq(4,9,0)"},
      {},
      {"OnVideoPollPreNotify(4,8,2,5)"},
      {},
      {},
  };
  ASSERT_EQ(messages.size(), expected.size());
  for (size_t i = 0; i < messages.size(); ++i) EXPECT_EQ(CallsOf(messages[i]), expected[i]) << messages[i];
}

TEST_F(UserMsgReader, VoteItemsNeedTypeContentAndAnOption) {
  const std::vector<std::string> messages = ElementTreeEach({
      "c, m = um(4, 0, 6739); v(m, 'ID', 77); v(m, 'Creator', 4); v(m, 'Name', 'Lunch'); v(m, 'Remem', 257)\n"
      "i = g(m, 'Item'); v(i, 'Type', 1); v(i, 'Cont', 'no options')\n"
      "i = g(m, 'Item'); v(i, 'Type', 2); v(i, 'Cont', 'Where?'); o = g(i, 'Opt'); v(o, 'Text', 'Here')\n"
      "o = g(i, 'Opt'); v(o, 'Count', 3)\n"
      "i = g(m, 'Item'); v(i, 'Cont', 'no type'); o = g(i, 'Opt'); v(o, 'Text', 'x')",
      "c, m = um(4, 9, 6743); v(m, 'ID', 77)\n"
      "r = g(m, 'Ret'); v(r, 'Item', 0); v(r, 'Sel', 1); v(r, 'Sel', 2)\n"
      "r = g(m, 'Ret'); v(r, 'Item', 1)\n"
      "r = g(m, 'Ret'); v(r, 'Sel', 1)",
      "c, m = um(4, 9, 6743); v(m, 'ID', 77); v(m, 'Giveup', 1); r = g(m, 'Ret'); v(r, 'Item', 0); v(r, 'Sel', 1)",
  });
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(CallsOf(messages[0]), std::vector<std::string>{"OnStartVote(4)"});
  EXPECT_EQ(recorder.vote.dwVoteID, 77u);
  EXPECT_EQ(recorder.vote.strName, "Lunch");
  EXPECT_EQ(recorder.vote.bRemember, 1);  // 8 bits of 257
  EXPECT_EQ(recorder.vote.dwDuration, 15u);
  ASSERT_EQ(recorder.vote.lsItem.size(), 1u);
  EXPECT_EQ(recorder.vote.lsItem[0].strContent, "Where?");
  ASSERT_EQ(recorder.vote.lsItem[0].lsOption.size(), 1u);  // the option without text is not one
  EXPECT_EQ(CallsOf(messages[1]), std::vector<std::string>{"OnVoteResult(4,77,0)"});
  EXPECT_EQ(recorder.answers, (std::vector<VoteAnswer>{{0, {1, 2}}}));
  EXPECT_EQ(CallsOf(messages[2]), std::vector<std::string>{"OnVoteResult(4,77,1)"});
  EXPECT_TRUE(recorder.answers.empty());
}

TEST_F(UserMsgReader, TextsStayWithinTheirBounds) {
  const std::vector<std::string> messages = ElementTreeEach({
      "c, m = um(4, 0, 6739); v(m, 'Name', '\\u00e9' * 600); v(m, 'Desc', 'd' * 2000)\n"
      "i = g(m, 'Item'); v(i, 'Type', 1); v(i, 'Cont', 'c' * 1500); o = g(i, 'Opt'); v(o, 'Text', 't' * 1024)",
      "c, m = um(4, 9, 6719); v(m, 'PlayDevice', '\\u674e' * 300); v(m, 'PlayDevice', ''); v(m, 'CapDevice', 'mic')",
      "c, m = um(4, 9, 6710); v(m, 'Name', 'n' * 256); v(m, 'MediaID', 2)",
  });
  ASSERT_EQ(messages.size(), 3u);
  Feed(messages[0]);
  std::string name;
  for (int i = 0; i < 511; ++i) name += "\u00e9";  // 1022 bytes: the 512th would pass 1023
  EXPECT_EQ(recorder.vote.strName, name);
  EXPECT_EQ(recorder.vote.strDesc, std::string(1023, 'd'));
  ASSERT_EQ(recorder.vote.lsItem.size(), 1u);
  EXPECT_EQ(recorder.vote.lsItem[0].strContent, std::string(1023, 'c'));
  EXPECT_EQ(recorder.vote.lsItem[0].lsOption[0].strText, std::string(1023, 't'));
  Feed(messages[1]);
  ASSERT_EQ(recorder.audio.lsPlayDevice.size(), 1u);  // the empty one is skipped
  EXPECT_EQ(recorder.audio.lsPlayDevice[0], std::wstring(255, L'\u674e'));
  EXPECT_EQ(recorder.audio.lsCapDevice, std::vector<std::wstring>{L"mic"});
  EXPECT_EQ(recorder.audio.param.bAudioEngine, 1);  // its default
  Feed(messages[2]);
  EXPECT_EQ(recorder.camera.strName, std::wstring(255, L'n'));
  EXPECT_EQ(recorder.camera.dwMediaID, 2u);
}

TEST_F(UserMsgReader, NewFormLayoutReadsEachScreen) {
  const std::vector<std::string> messages = ElementTreeEach({
      // 6613: screen 1 first, then screen 0; areas of every kind.
      "c = ET.Element('cmd', {'id': '6613'})\n"
      "s = g(c, 'V3'); v(s, 'ScreenID', 1); v(s, 'LayoutMode', 3); v(s, 'ValidFullMode', 7)\n"
      "a = g(s, 'DataArea'); v(a, 'ID', 2); v(a, 'ScreenID', -1); v(a, 'Style', 2); v(a, 'UserData', -5)\n"
      "it = g(a, 'Item'); v(it, 'Pos', 1); v(it, 'Data', 70); v(it, 'Type', 6); v(it, 'UserData', 2)\n"
      "it = g(a, 'Item'); v(it, 'Pos', 2); v(it, 'Data', 0)\n"
      "s = g(c, 'V3'); v(s, 'ScreenID', 0); v(s, 'ValidFullMode', 2)\n"
      "f = g(s, 'FullArea'); v(f, 'Style', 3); v(f, 'UserData', 9); v(f, 'ID', '2.7'); v(f, 'ID', '0.5'); "
      "v(f, 'ID', -1); v(f, 'ID', '1e300')\n"
      "a = g(s, 'DataArea'); v(a, 'ID', 1); v(a, 'Style', 3)\n"
      "a = g(s, 'DataArea'); v(a, 'ID', 3); v(a, 'Style', 1)\n"
      "a = g(s, 'DataArea'); v(a, 'ID', 2); v(a, 'Style', 1); v(a, 'UserData', 4)",
      // 6754: the same reading inside msg.
      "c, m = um(4, 9, 6754); s = g(m, 'V3'); v(s, 'ScreenID', 1); s = g(m, 'V3'); v(s, 'ScreenID', 0)",
      "c, m = um(4, 9, 6754)",
  });
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(CallsOf(messages[0]), std::vector<std::string>{"OnWndState(2,2,1)"});
  ASSERT_EQ(recorder.screens.size(), 2u);
  const WndStateInfo& one = recorder.screens[0];
  EXPECT_EQ(one.bScreenID, 1);
  EXPECT_EQ(one.nLayoutMode, 3);
  EXPECT_EQ(one.splitArea, (WndDataArea{2, 1, 2, 0, {{1, 6, 70, 2}}}));
  EXPECT_EQ(one.fullArea, WndFullArea());
  const WndStateInfo& zero = recorder.screens[1];
  EXPECT_EQ(zero.nLayoutMode, -1);
  // Ids are compared with 0 before they are truncated: 0.5 stays, as 0.
  EXPECT_EQ(zero.fullArea.lsID, (std::vector<uint8_t>{2, 0}));
  EXPECT_EQ(zero.fullArea.nStyle, 3);
  EXPECT_EQ(zero.fullArea.dwUserData, 9u);
  EXPECT_EQ(zero.fullDataBlock, (WndDataBlock{0, 6, 0, 0}));
  // Style 3 and ID 3 are skipped; Style 1 fills the tab area whatever the ID.
  EXPECT_EQ(zero.tabArea, (WndDataArea{1, 0, 1, 4, {}}));
  EXPECT_EQ(zero.splitArea, WndStateInfo().splitArea);
  EXPECT_EQ(CallsOf(messages[1]), std::vector<std::string>{"OnTellWndState(2)"});
  EXPECT_EQ(CallsOf(messages[2]), std::vector<std::string>{});
}

TEST_F(UserMsgReader, OldFormLayoutTakesV2sModeAndFull) {
  const std::vector<std::string> messages = ElementTreeEach({
      "c = ET.Element('cmd', {'id': '6613'}); v(c, 'Mode', 2); v(c, 'Full', 0); v(c, 'DataActive', 3)\n"
      "v(c, 'VideoRelayID', 5); v(c, 'FullVideoID', 70); v(c, 'FullVideoMediaID', 1); v(c, 'ValidFullMode', 1)\n"
      "x = g(c, 'V2'); v(x, 'Mode', 1); v(x, 'Full', 4)\n"
      "w = g(c, 'Video'); v(w, 'UserID', 70); v(w, 'MediaID', 1); v(w, 'Pos', 3)\n"
      "w = g(c, 'Video'); v(w, 'UserID', 0); v(w, 'Pos', 4)",
      "c = ET.Element('cmd', {'id': '6613'}); v(c, 'Full', 1)",
      "c = ET.Element('cmd', {'id': '6613'}); v(c, 'Mode', 3); x = g(c, 'V2'); v(x, 'Mode', -1)",
  });
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(CallsOf(messages[0]), std::vector<std::string>{"OnWndState(1,1,0)"});
  ASSERT_EQ(recorder.screens.size(), 1u);
  WndStateInfo expected;
  expected.nLayoutMode = 1;
  expected.fullArea = {3, 0, {1, 2}};
  expected.tabArea.dwUserData = 3;
  expected.splitArea.dwUserData = 5;
  expected.splitArea.lsBlock = {{3, 6, 70, 1}};
  expected.fullDataBlock = {0, 6, 70, 1};
  EXPECT_EQ(recorder.screens[0], expected);
  EXPECT_EQ(CallsOf(messages[1]), std::vector<std::string>{});
  EXPECT_EQ(CallsOf(messages[2]), std::vector<std::string>{});
}

TEST_F(UserMsgReader, VideoPollingSettingsWrittenByXmlstarlet) {
  const std::string xml = testsupport::ShellOutput(
      "echo '<cmd id=\"6700\"><SrcUserID val=\"4\"/><DstUserID val=\"9\"/><msg id=\"6757\"/></cmd>' | "
      "xmlstarlet ed -O"
      " -s /cmd/msg -t elem -n Other -i '/cmd/msg/Other' -t attr -n val -v 9"
      " -s /cmd/msg -t elem -n VideoPolling -i '/cmd/msg/VideoPolling[1]' -t attr -n val -v 2"
      " -s '/cmd/msg/VideoPolling[1]' -t elem -n Interval -i '/cmd/msg/VideoPolling[1]/Interval' -t attr -n val"
      " -v 30000"
      " -s '/cmd/msg/VideoPolling[1]' -t elem -n Screen -i '/cmd/msg/VideoPolling[1]/Screen' -t attr -n val -v 1"
      " -s '/cmd/msg/VideoPolling[1]' -t elem -n UserList"
      " -s '/cmd/msg/VideoPolling[1]/UserList' -t elem -n UserID -i '/cmd/msg/VideoPolling[1]/UserList/UserID'"
      " -t attr -n val -v 5"
      " -s '/cmd/msg/VideoPolling[1]/UserList' -t elem -n UserID"
      " -i '/cmd/msg/VideoPolling[1]/UserList/UserID[2]' -t attr -n val -v 6"
      " -s /cmd/msg -t elem -n Settings -i '/cmd/msg/Settings' -t attr -n val -v 7"
      " -s /cmd/msg -t elem -n VideoPollingEnd");
  EXPECT_EQ(CallsOf(xml), std::vector<std::string>{"OnVideoPolling(2)"}) << xml;
  ASSERT_EQ(recorder.polls.size(), 2u);
  VideoPollingInfo first;
  first.bPollingNum = 2;
  first.bScreen = 1;
  first.dwInterval = 30;
  first.lsUserID = {5, 6};
  EXPECT_EQ(recorder.polls[0], first);
  // Every later sibling with a value is a polling too; the one before the first is not.
  EXPECT_EQ(recorder.polls[1].bPollingNum, 7);
}

}  // namespace
