// User-to-user messages and the room's chat, layout, caption and file offer through the
// fake room: the core writes on A's session, the room relays, and B's own reader hands
// on records equal to those written.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/CVoteInfo.h"
#include "clientcommon/meetingcore/ConfMsgParser.h"
#include "clientcommon/meetingcore/ConfRecords.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/DeviceParams.h"
#include "clientcommon/meetingcore/WndStateInfo.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "gantrel/sessionmanager/SessionTypes.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "tests/meetingcore/CoreFramework.h"
#include "tests/support/ConfDataContainerStandIn.h"
#include "tests/support/FakeConfServer.h"
#include "tests/support/FakeRoomSessions.h"
#include "tests/support/TextLogRecorder.h"

namespace {

constexpr uint16_t kRelayApp = 23;
constexpr uint32_t kRelayWaitMs = 10000;
constexpr uint32_t kA = 7, kB = 8, kC = 9;

std::string N(uint32_t v) { return std::to_string(v); }

// Keeps every call's name and the records of the last call of each kind.
struct RelayRecorder final : IConfEventCallback {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> calls;
  // The records, written on the pump's thread, read after WaitFor.
  uint32_t src = 0, dst = 0;
  int32_t value = 0;
  GUID guid{};
  VideoParam video;
  RemoteAudioParam audio;
  RemoteVideoCapability capability;
  std::vector<RemoteCameraParam> cameras;
  RemoteCameraParam camera;
  CVoteInfo vote;
  std::vector<VoteAnswer> answers;
  std::vector<WndStateInfo> screens;
  ChatMsgInfo chat;
  bool hasFont = false;
  ChatFontInfo font;
  std::string text, link;

  void Add(const std::string& call) {
    calls.push_back(call);
    changed.notify_all();
  }
  bool WaitFor(const std::string& call) {
    std::unique_lock<std::mutex> hold(mutex);
    return changed.wait_for(hold, std::chrono::milliseconds(kRelayWaitMs),
                            [&] { return std::find(calls.begin(), calls.end(), call) != calls.end(); });
  }
  size_t Count(const std::string& call) {
    std::lock_guard<std::mutex> hold(mutex);
    return size_t(std::count(calls.begin(), calls.end(), call));
  }

  void OnUserEnter(const std::vector<RoomUserInfo>&) override {
    std::lock_guard<std::mutex> hold(mutex);
    Add("OnUserEnter");
  }
  void OnVNCControlState(uint32_t s, uint32_t d, uint8_t st) override {
    std::lock_guard<std::mutex> hold(mutex);
    Add("OnVNCControlState(" + N(s) + "," + N(d) + "," + N(st) + ")");
  }
  void OnControlCamera(uint32_t s, uint32_t d, uint8_t c, uint8_t id) override {
    std::lock_guard<std::mutex> hold(mutex);
    Add("OnControlCamera(" + N(s) + "," + N(d) + "," + N(c) + "," + N(id) + ")");
  }
  void OnSetVideoParam(uint32_t s, uint32_t d, uint8_t qos, const VideoParam& p) override {
    std::lock_guard<std::mutex> hold(mutex);
    video = p;
    Add("OnSetVideoParam(" + N(s) + "," + N(d) + "," + N(qos) + ")");
  }
  void OnRecvFileState(uint32_t s, uint32_t d, const GUID& g, uint8_t st) override {
    std::lock_guard<std::mutex> hold(mutex);
    guid = g;
    Add("OnRecvFileState(" + N(s) + "," + N(d) + "," + N(st) + ")");
  }
  void OnSetVVDev(uint32_t s, uint32_t d, int32_t dev) override {
    std::lock_guard<std::mutex> hold(mutex);
    Add("OnSetVVDev(" + N(s) + "," + N(d) + "," + std::to_string(dev) + ")");
  }
  void OnCameraParamReq(uint32_t s, uint32_t d) override {
    std::lock_guard<std::mutex> hold(mutex);
    Add("OnCameraParamReq(" + N(s) + "," + N(d) + ")");
  }
  void OnCameraParamRep(uint32_t s, uint32_t d, const std::vector<RemoteCameraParam>& p) override {
    std::lock_guard<std::mutex> hold(mutex);
    cameras = p;
    Add("OnCameraParamRep(" + N(s) + "," + N(d) + ")");
  }
  void OnSetCameraParam(uint32_t s, uint32_t d, const RemoteCameraParam& p) override {
    std::lock_guard<std::mutex> hold(mutex);
    camera = p;
    Add("OnSetCameraParam(" + N(s) + "," + N(d) + ")");
  }
  void OnAudioParamReq(uint32_t s, uint32_t d) override {
    std::lock_guard<std::mutex> hold(mutex);
    Add("OnAudioParamReq(" + N(s) + "," + N(d) + ")");
  }
  void OnAudioParamRep(uint32_t s, uint32_t d, const RemoteAudioParam& p) override {
    std::lock_guard<std::mutex> hold(mutex);
    audio = p;
    Add("OnAudioParamRep(" + N(s) + "," + N(d) + ")");
  }
  void OnSetAudioParam(uint32_t s, uint32_t d, const RemoteAudioParam& p) override {
    std::lock_guard<std::mutex> hold(mutex);
    audio = p;
    Add("OnSetAudioParam(" + N(s) + "," + N(d) + ")");
  }
  void OnVideoParamReq(uint32_t s, uint32_t d, uint32_t flags) override {
    std::lock_guard<std::mutex> hold(mutex);
    Add("OnVideoParamReq(" + N(s) + "," + N(d) + "," + N(flags) + ")");
  }
  void OnVideoParamRep(uint32_t s, uint32_t d, const RemoteVideoCapability& c) override {
    std::lock_guard<std::mutex> hold(mutex);
    capability = c;
    Add("OnVideoParamRep(" + N(s) + "," + N(d) + ")");
  }
  void OnStartQuickRollCall(uint32_t s, const GUID& g, int32_t duration) override {
    std::lock_guard<std::mutex> hold(mutex);
    guid = g;
    Add("OnStartQuickRollCall(" + N(s) + "," + std::to_string(duration) + ")");
  }
  void OnStopQuickRollCall(uint32_t s, const GUID& g) override {
    std::lock_guard<std::mutex> hold(mutex);
    guid = g;
    Add("OnStopQuickRollCall(" + N(s) + ")");
  }
  void OnAckQuickRollCall(uint32_t s, uint32_t d, const GUID& g) override {
    std::lock_guard<std::mutex> hold(mutex);
    guid = g;
    Add("OnAckQuickRollCall(" + N(s) + "," + N(d) + ")");
  }
  void OnVideoPollPreNotify(uint32_t s, uint32_t user, uint8_t media, int32_t remain) override {
    std::lock_guard<std::mutex> hold(mutex);
    Add("OnVideoPollPreNotify(" + N(s) + "," + N(user) + "," + N(media) + "," + std::to_string(remain) + ")");
  }
  void OnStartVote(uint32_t s, const CVoteInfo& v) override {
    std::lock_guard<std::mutex> hold(mutex);
    vote = v;
    Add("OnStartVote(" + N(s) + ")");
  }
  void OnStopVote(uint32_t s, uint32_t id) override {
    std::lock_guard<std::mutex> hold(mutex);
    Add("OnStopVote(" + N(s) + "," + N(id) + ")");
  }
  void OnCloseVote(uint32_t s, uint32_t id) override {
    std::lock_guard<std::mutex> hold(mutex);
    Add("OnCloseVote(" + N(s) + "," + N(id) + ")");
  }
  void OnBrdVoteResult(uint32_t s, const CVoteInfo& v) override {
    std::lock_guard<std::mutex> hold(mutex);
    vote = v;
    Add("OnBrdVoteResult(" + N(s) + ")");
  }
  void OnVoteResult(uint32_t s, uint32_t id, uint8_t giveUp, const std::vector<VoteAnswer>& a) override {
    std::lock_guard<std::mutex> hold(mutex);
    answers = a;
    Add("OnVoteResult(" + N(s) + "," + N(id) + "," + N(giveUp) + ")");
  }
  void OnUserCmd6748(uint32_t s) override {
    std::lock_guard<std::mutex> hold(mutex);
    Add("OnUserCmd6748(" + N(s) + ")");
  }
  void OnUserCmd6749(uint32_t s) override {
    std::lock_guard<std::mutex> hold(mutex);
    Add("OnUserCmd6749(" + N(s) + ")");
  }
  void OnWndState(const std::vector<WndStateInfo>& s, uint8_t valid, uint8_t form) override {
    std::lock_guard<std::mutex> hold(mutex);
    screens = s;
    Add("OnWndState(" + N(uint32_t(s.size())) + "," + N(valid) + "," + N(form) + ")");
  }
  void OnChatMsg(const ChatMsgInfo& c, const ChatFontInfo* f) override {
    std::lock_guard<std::mutex> hold(mutex);
    chat = c;
    hasFont = f != nullptr;
    if (f) font = *f;
    Add("OnChatMsg(" + c.strText + ")");
  }
  void OnMeetingCharNotify(int32_t type, int32_t align, const char* content, int32_t roll, int32_t color,
                           int32_t size) override {
    std::lock_guard<std::mutex> hold(mutex);
    Add("OnMeetingCharNotify(" + std::to_string(type) + "," + std::to_string(align) + "," + content + "," +
        std::to_string(roll) + "," + std::to_string(color) + "," + std::to_string(size) + ")");
  }
  void OnSendFile(uint32_t s, const GUID& g, const char* name, uint32_t size, uint32_t check, uint16_t app,
                  const char* l) override {
    std::lock_guard<std::mutex> hold(mutex);
    guid = g;
    link = l;
    Add("OnSendFile(" + N(s) + "," + name + "," + N(size) + "," + N(check) + "," + N(app) + ")");
  }
};

class UserMsgRelay : public ::testing::Test {
 protected:
  void SetUp() override {
    meetingcore::SetCoreLog(&log);
    container.Start(coretest::ClientManager());
    ASSERT_TRUE(room.Start(kRelayApp));
    for (uint32_t i = 0; i < 3; ++i) {
      sessions[i] = room.Open(readers[i]);
      ASSERT_NE(sessions[i], 0);
      CConfMsgProcessor* writer = container.GetConfMsgProcessor();
      writer->SetSessionID(sessions[i]);
      writer->WriteLoginReq(1, 1, "srv", 812, kA + i, 0, "user", 1, "", 0, "", {0, 0}, 0, "");
      // The room has taken the login once the newcomer hears of those present.
      ASSERT_TRUE(readers[i]->WaitFor("OnUserEnter"));
    }
    container.GetConfMsgProcessor()->SetSessionID(sessions[0]);
  }
  void TearDown() override {
    room.CloseAll();
    meetingcore::SetCoreLog(nullptr);
  }

  testsupport::TextLogRecorder log;
  testsupport::ConfDataContainerStandIn container;
  RelayRecorder readerA, readerB, readerC;
  RelayRecorder* readers[3] = {&readerA, &readerB, &readerC};
  testsupport::FakeRoomSessions room{coretest::Framework(), coretest::ClientManager(), kRelayWaitMs};
  uint16_t sessions[3] = {0, 0, 0};
};

WndStateInfo Screen(uint8_t screenId, int32_t mode, std::vector<uint8_t> full, std::vector<WndDataBlock> tab,
                    std::vector<WndDataBlock> split) {
  WndStateInfo s;
  s.bScreenID = screenId;
  s.nLayoutMode = mode;
  if (!full.empty()) s.fullArea = {3, 2, full};
  s.tabArea.dwUserData = 1;
  s.tabArea.lsBlock = std::move(tab);
  s.splitArea.dwUserData = 9;
  s.splitArea.lsBlock = std::move(split);
  s.fullDataBlock = {0, 6, 70, 1};
  return s;
}

TEST_F(UserMsgRelay, EveryMessageReachesTheOtherReaderAsTheRecordWritten) {
  const GUID guid{0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};
  VideoParam video;
  video.nEncoderID = 5;
  video.nHeigth = 1080;
  video.nWidth = 1920;
  video.bHFlip = 1;
  video.bDefCamera = 1;
  video.videoModal = 2;
  RemoteAudioParam audio;
  audio.lsPlayDevice = {L"Speaker \u00e9"};
  audio.lsCapDevice = {L"Mic", L"USB \u674e"};
  audio.param.nCapVolume = 33;
  audio.param.bCapVolumeAutoAdjust = -1;
  audio.param.bAudioEngine = 2;
  RemoteAudioParam audioSet;
  audioSet.param = audio.param;
  RemoteVideoCapability capability;
  capability.nMaxVideoWidth = 1920;
  capability.nMaxQulity = 4;
  capability.bEnableQos = 1;
  capability.bEnableSVC = 1;
  capability.lsCapDevice = {{L"Cam A", {L"HDMI", L"SDI"}, video}, {L"Cam B", {}, VideoParam()}};
  RemoteCameraParam camera{2, L"PTZ \u00e9", {1, 3, 4, 4800, 7}};
  const std::vector<RemoteCameraParam> cameras = {camera, {0, L"Front", CameraParam()}};
  CVoteInfo vote;
  vote.dwCreator = kA;
  vote.strName = "Lunch & more";
  vote.strDesc = "Choose \u674e";
  vote.dwDuration = 60;
  vote.bRemember = 1;
  vote.lsItem = {{1, "Where?", {{"Here", 0}, {"There", 0}, {"Anywhere", 0}}, {}}, {2, "When?", {{"Noon", 0}}, {}}};
  CVoteInfo result = vote;
  result.bRemember = 0;  // the broadcast result always writes 0
  result.dwUserCount = 5;
  result.dwVotedCount = 3;
  result.dwGiveupCount = 1;
  result.lsItem[0].lsOption[0].dwCount = 2;
  result.lsItem[0].lsOption[2].dwCount = 1;
  const std::vector<VoteAnswer> answers = {{0, {0, 2}}, {1, {0}}};
  const std::vector<WndStateInfo> one = {Screen(0, 2, {1}, {{0, 3, 55, 0}}, {{0, 6, 70, 1}, {1, 6, 71, 0}})};
  const std::vector<WndStateInfo> two = {Screen(0, 1, {}, {}, {{2, 6, 70, 1}}), Screen(1, 3, {2}, {}, {{0, 6, 80, 0}})};
  const std::vector<WndStateInfo> three = {Screen(0, 2, {1, 2}, {{1, 4, 9, 0}}, {}), Screen(1, 1, {}, {}, {}),
                                           Screen(2, 3, {2}, {}, {{5, 6, 90, 3}})};
  ChatMsgInfo chat;
  chat.dwSrcUserID = kA;
  chat.dwDstUserID = kB;
  chat.dwColor = 0xFF00;
  chat.strText = "hello <b>";
  chat.bSrcUserType = 2;
  chat.dwSrcLiveUserID = 70;
  chat.strSrcLiveUserName = "Zo\u00eb \u674e";
  chat.bDstUserType = 1;
  chat.dwDstLiveUserID = 80;
  ChatFontInfo font;
  font.lfHeight = -14;
  font.lfWidth = 6;
  font.lfWeight = 400;
  font.lfItalic = 1;
  font.lfUnderline = 1;
  font.lfStrikeOut = 0;
  font.lfCharSet = 134;
  std::strcpy(font.lfFaceName, "Noto Sans");

  RelayRecorder& b = readerB;
  const struct {
    const char* name;
    std::function<void(CConfMsgProcessor&)> write;
    std::string call;
    std::function<void()> check;
  } cases[] = {
      {"6701", [](CConfMsgProcessor& w) { w.WriteVNCControlState(kA, kB, 3); }, "OnVNCControlState(7,8,3)", nullptr},
      {"6702", [](CConfMsgProcessor& w) { w.WriteControlCamera(kA, kB, 4, 2); }, "OnControlCamera(7,8,4,2)", nullptr},
      {"6705", [&](CConfMsgProcessor& w) { w.WriteSetVideoParam(kA, kB, video, 0); }, "OnSetVideoParam(7,8,0)",
       [&] { EXPECT_EQ(b.video, video); }},
      {"6706", [&](CConfMsgProcessor& w) { w.WriteRecvFileState(kA, kB, guid, 2); }, "OnRecvFileState(7,8,2)",
       [&] { EXPECT_EQ(b.guid, guid); }},
      {"6707", [](CConfMsgProcessor& w) { w.WriteSetVVDev(kA, kB, 3); }, "OnSetVVDev(7,8,3)", nullptr},
      {"6708", [](CConfMsgProcessor& w) { w.WriteCameraParamReq(kA, kB); }, "OnCameraParamReq(7,8)", nullptr},
      {"6709", [&](CConfMsgProcessor& w) { w.WriteCameraParamRep(kA, kB, cameras); }, "OnCameraParamRep(7,8)",
       [&] { EXPECT_EQ(b.cameras, cameras); }},
      {"6710", [&](CConfMsgProcessor& w) { w.WriteSetCameraParam(kA, kB, camera); }, "OnSetCameraParam(7,8)",
       [&] { EXPECT_EQ(b.camera, camera); }},
      {"6718", [](CConfMsgProcessor& w) { w.WriteAudioParamReq(kA, kB); }, "OnAudioParamReq(7,8)", nullptr},
      {"6719", [&](CConfMsgProcessor& w) { w.WriteAudioParamRep(kA, kB, audio); }, "OnAudioParamRep(7,8)",
       [&] { EXPECT_EQ(b.audio, audio); }},
      {"6720", [&](CConfMsgProcessor& w) { w.WriteVideoParamRep(kA, kB, capability); }, "OnVideoParamRep(7,8)",
       [&] { EXPECT_EQ(b.capability, capability); }},
      {"6721", [&](CConfMsgProcessor& w) { w.WriteStartQuickRollCall(kA, {kB}, guid, 30); },
       "OnStartQuickRollCall(7,30)", [&] { EXPECT_EQ(b.guid, guid); }},
      {"6722", [&](CConfMsgProcessor& w) { w.WriteStopQuickRollCall(kA, {kB}, guid); }, "OnStopQuickRollCall(7)",
       [&] { EXPECT_EQ(b.guid, guid); }},
      {"6723", [&](CConfMsgProcessor& w) { w.WriteAckQuickRollCall(kA, kB, guid); }, "OnAckQuickRollCall(7,8)",
       [&] { EXPECT_EQ(b.guid, guid); }},
      {"6735", [&](CConfMsgProcessor& w) { w.WriteSetAudioParam(kA, kB, audio.param); }, "OnSetAudioParam(7,8)",
       [&] { EXPECT_EQ(b.audio, audioSet); }},
      {"6737", [](CConfMsgProcessor& w) { w.WriteVideoParamReq(kA, kB); }, "OnVideoParamReq(7,8,4)", nullptr},
      {"6738", [](CConfMsgProcessor& w) { w.WriteVideoPollPreNotify(kA, kC, 1, 12); }, "OnVideoPollPreNotify(7,9,1,12)",
       nullptr},
      {"6739", [&](CConfMsgProcessor& w) { w.WriteStartVote(kA, {kB}, vote); }, "OnStartVote(7)",
       [&] { EXPECT_EQ(b.vote, vote); }},
      {"6740", [&](CConfMsgProcessor& w) { w.WriteStopVote(kA, vote.dwVoteID); },
       "OnStopVote(7," + N(vote.dwVoteID) + ")", nullptr},
      {"6741", [&](CConfMsgProcessor& w) { w.WriteCloseVote(kA, vote.dwVoteID); },
       "OnCloseVote(7," + N(vote.dwVoteID) + ")", nullptr},
      {"6742", [&](CConfMsgProcessor& w) { w.WriteBrdVoteResult(kA, {kB}, result); }, "OnBrdVoteResult(7)",
       [&] { EXPECT_EQ(b.vote, result); }},
      {"6743", [&](CConfMsgProcessor& w) { w.WriteVoteResult(kA, kB, vote.dwVoteID, 0, answers); },
       "OnVoteResult(7," + N(vote.dwVoteID) + ",0)", [&] { EXPECT_EQ(b.answers, answers); }},
      {"6748", [](CConfMsgProcessor& w) { w.WriteUserCmd6748(kA); }, "OnUserCmd6748(7)", nullptr},
      {"6749", [](CConfMsgProcessor& w) { w.WriteUserCmd6749(kA, kB); }, "OnUserCmd6749(7)", nullptr},
      {"6513, one screen", [&](CConfMsgProcessor& w) { w.WriteWndStateList(one, 1); }, "OnWndState(1,1,1)",
       [&] { EXPECT_EQ(b.screens, one); }},
      {"6513, two screens", [&](CConfMsgProcessor& w) { w.WriteWndStateList(two, 0); }, "OnWndState(2,0,1)",
       [&] { EXPECT_EQ(b.screens, two); }},
      {"6513, three screens", [&](CConfMsgProcessor& w) { w.WriteWndStateList(three, 1); }, "OnWndState(3,1,1)",
       [&] { EXPECT_EQ(b.screens, three); }},
      {"6512", [&](CConfMsgProcessor& w) { w.WriteChatMsg(chat, &font); }, "OnChatMsg(hello <b>)",
       [&] {
         EXPECT_EQ(b.chat.nSerialNumber, -1);
         EXPECT_EQ(b.chat.dwSrcUserID, chat.dwSrcUserID);
         EXPECT_EQ(b.chat.dwDstUserID, chat.dwDstUserID);
         EXPECT_EQ(b.chat.dwColor, chat.dwColor);
         EXPECT_EQ(b.chat.bSrcUserType, chat.bSrcUserType);
         EXPECT_EQ(b.chat.dwSrcLiveUserID, chat.dwSrcLiveUserID);
         EXPECT_EQ(b.chat.strSrcLiveUserName, chat.strSrcLiveUserName);
         EXPECT_EQ(b.chat.bDstUserType, chat.bDstUserType);
         EXPECT_EQ(b.chat.dwDstLiveUserID, chat.dwDstLiveUserID);
         ASSERT_TRUE(b.hasFont);
         EXPECT_STREQ(b.font.lfFaceName, font.lfFaceName);
         EXPECT_EQ(b.font.lfHeight, font.lfHeight);
         EXPECT_EQ(b.font.lfWidth, font.lfWidth);
         EXPECT_EQ(b.font.lfWeight, font.lfWeight);
         EXPECT_EQ(b.font.lfItalic, font.lfItalic);
         EXPECT_EQ(b.font.lfUnderline, font.lfUnderline);
         EXPECT_EQ(b.font.lfStrikeOut, font.lfStrikeOut);
         EXPECT_EQ(b.font.lfCharSet, font.lfCharSet);
       }},
      {"6515", [](CConfMsgProcessor& w) { w.WriteMeetingChar({}, 1, 2, 30, "Break \u674e", 5, 255, 3); },
       "OnMeetingCharNotify(1,2,Break \u674e,5,255,3)", nullptr},
      {"6516", [&](CConfMsgProcessor& w) { w.WriteSendFile({kB}, guid, "a b.txt", 1234, 4242, 30, "TCP:h:1;"); },
       "OnSendFile(7,a b.txt,1234,4242,30)",
       [&] {
         EXPECT_EQ(b.guid, guid);
         EXPECT_EQ(b.link, "TCP:h:1;");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.write(*container.GetConfMsgProcessor());
    ASSERT_TRUE(b.WaitFor(c.call));
    if (c.check) {
      std::lock_guard<std::mutex> hold(b.mutex);
      c.check();
    }
  }
}

TEST_F(UserMsgRelay, TheRoomRoutesByDestination) {
  CConfMsgProcessor& w = *container.GetConfMsgProcessor();
  const GUID guid{};
  w.WriteUserCmd6748(kA);                            // DstUserID 0: every other session
  w.WriteVNCControlState(kA, kC, 1);                 // one user
  w.WriteStartQuickRollCall(kA, {kB, kA}, guid, 9);  // each listed user, the sender too
  w.WriteVNCControlState(kA, 42, 2);                 // nobody
  // A marker to each session last: what the room still sends it arrives before.
  for (uint32_t user : {kA, kB, kC}) w.WriteVNCControlState(kA, user, 5);
  for (RelayRecorder* r : readers)
    ASSERT_TRUE(r->WaitFor("OnVNCControlState(7," + N(r == &readerA ? kA : r == &readerB ? kB : kC) + ",5)"));
  EXPECT_EQ(readerA.Count("OnUserCmd6748(7)"), 0u);
  EXPECT_EQ(readerB.Count("OnUserCmd6748(7)"), 1u);
  EXPECT_EQ(readerC.Count("OnUserCmd6748(7)"), 1u);
  EXPECT_EQ(readerC.Count("OnVNCControlState(7,9,1)"), 1u);
  EXPECT_EQ(readerA.Count("OnVNCControlState(7,9,1)") + readerB.Count("OnVNCControlState(7,9,1)"), 0u);
  EXPECT_EQ(readerA.Count("OnStartQuickRollCall(7,9)"), 1u);
  EXPECT_EQ(readerB.Count("OnStartQuickRollCall(7,9)"), 1u);
  EXPECT_EQ(readerC.Count("OnStartQuickRollCall(7,9)"), 0u);
  for (RelayRecorder* r : readers) EXPECT_EQ(r->Count("OnVNCControlState(7,42,2)"), 0u);
}

TEST_F(UserMsgRelay, ChatReachesEverySessionWithTheSendersId) {
  ChatMsgInfo chat;
  chat.dwSrcUserID = 1234;  // the room sets the sender
  chat.strText = "to all";
  container.GetConfMsgProcessor()->WriteChatMsg(chat, nullptr);
  for (RelayRecorder* r : readers) {
    ASSERT_TRUE(r->WaitFor("OnChatMsg(to all)"));
    std::lock_guard<std::mutex> hold(r->mutex);
    EXPECT_EQ(r->chat.dwSrcUserID, kA);
    EXPECT_FALSE(r->hasFont);
  }
}

}  // namespace
