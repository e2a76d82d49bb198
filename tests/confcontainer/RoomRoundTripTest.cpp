// Round trips through the fake room: the core writes a request on one session, the fake
// broadcasts the notice to the room, and each session's own reader calls its callback.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/ConfMsgParser.h"
#include "clientcommon/meetingcore/ConfRecords.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "gantrel/sessionmanager/SessionTypes.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "tests/confcontainer/ContainerFixture.h"
#include "tests/support/FakeConfServer.h"
#include "tests/support/FakeRoomSessions.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextLogRecorder.h"

namespace roomroundtrip {

constexpr uint16_t kRoundTripRoomApp = 21;
constexpr uint32_t kRoundTripWaitMs = 10000;

std::string Decimal(uint32_t v) { return std::to_string(v); }

// Records each call as text; waited on from the test thread.
struct RoundTripRecorder final : IConfEventCallback {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> calls;
  std::vector<RoomUserInfo> entered;  // every user of every OnUserEnter, in order

  void Add(const std::string& call) {
    std::lock_guard<std::mutex> hold(mutex);
    calls.push_back(call);
    changed.notify_all();
  }
  bool WaitFor(const std::string& call) {
    std::unique_lock<std::mutex> hold(mutex);
    return changed.wait_for(hold, std::chrono::milliseconds(kRoundTripWaitMs),
                            [&] { return std::find(calls.begin(), calls.end(), call) != calls.end(); });
  }
  // The user with this id as last entered; a default record when none did.
  RoomUserInfo Entered(uint32_t id) {
    std::lock_guard<std::mutex> hold(mutex);
    for (auto it = entered.rbegin(); it != entered.rend(); ++it)
      if (it->dwUserID == id) return *it;
    return RoomUserInfo();
  }
  void OnUserEnter(const std::vector<RoomUserInfo>& users) override {
    std::set<uint32_t> sorted;
    for (const RoomUserInfo& u : users) sorted.insert(u.dwUserID);
    std::string ids;
    for (uint32_t id : sorted) ids += (ids.empty() ? "" : ",") + Decimal(id);
    {
      std::lock_guard<std::mutex> hold(mutex);
      entered.insert(entered.end(), users.begin(), users.end());
    }
    Add("OnUserEnter(" + ids + ")");
  }
  void OnUserLeave(uint32_t id) override { Add("OnUserLeave(" + Decimal(id) + ")"); }
  void OnCloseRoom(int32_t r) override { Add("OnCloseRoom(" + std::to_string(r) + ")"); }
  void OnUserAVInfoState(uint32_t id, bool a, bool v, bool d, const AudioChannel& audio, int32_t def,
                         const VideoChannelMap& videos) override {
    Add("OnUserAVInfoState(" + Decimal(id) + "," + Decimal(a) + "," + Decimal(v) + "," + Decimal(d) + "," + audio.strName + "," +
        std::to_string(def) + "," + Decimal(uint32_t(videos.size())) + ")");
  }
  void OnUserPrivateTalkState(uint32_t o, uint32_t id, uint32_t d, uint8_t st) override {
    Add("OnUserPrivateTalkState(" + Decimal(o) + "," + Decimal(id) + "," + Decimal(d) + "," + Decimal(st) + ")");
  }
  void OnSetRoomLock(uint8_t v) override { Add("OnSetRoomLock(" + Decimal(v) + ")"); }
  void OnSilentNotify() override { Add("OnSilentNotify"); }
  void OnAVMixOSDParam(const AVMixOSDParam& o) override {
    Add("OnAVMixOSDParam(" + std::to_string(o.DateTime.Pos) + "," + std::to_string(o.UserName.Color) + ")");
  }
  void OnGroupRoomName(const char* n) override { Add(std::string("OnGroupRoomName(") + n + ")"); }
  void OnRolePermissionNotify(const char* r, const char* p, bool s) override {
    Add(std::string("OnRolePermissionNotify(") + r + "," + p + "," + Decimal(s) + ")");
  }
  void OnUserPermissionNotify(uint32_t id, const char* p, int32_t v) override {
    Add("OnUserPermissionNotify(" + Decimal(id) + "," + p + "," + std::to_string(v) + ")");
  }
  void OnReceiveLanguage(uint32_t s, uint32_t id, const char* l) override {
    Add("OnReceiveLanguage(" + Decimal(s) + "," + Decimal(id) + "," + l + ")");
  }
  void OnMeetingCharClose() override { Add("OnMeetingCharClose"); }
  void OnUserAudioState(uint32_t id, uint8_t media, uint8_t state) override {
    Add("OnUserAudioState(" + Decimal(id) + "," + Decimal(media) + "," + Decimal(state) + ")");
  }
  void OnUserVideoState(uint32_t id, const VideoChannelMap& videos) override {
    for (const auto& [media, channel] : videos)
      Add("OnUserVideoState(" + Decimal(id) + "," + Decimal(media) + "," + Decimal(channel.bState) + ")");
  }
};

// Two sessions in the fake room, each read by its own reader; the writer aims at A.
// The writer is the real container's, started for each test.
class RoomRoundTrip : public containertest::ContainerFixture {
 protected:
  void SetUp() override {
    ContainerFixture::SetUp();
    meetingcore::SetCoreLog(&log);
    Start();
    container = m_container.get();
    room = std::make_unique<testsupport::FakeRoomSessions>(container->GetComponentFactory(),
                                                            container->GetSessionManager(), kRoundTripWaitMs);
    ASSERT_TRUE(room->Start(kRoundTripRoomApp));
    // A holds the administrator right: the room lets it lock and set permissions.
    room->Server().SetRoomUser(7, "<User><UserID val=\"7\" /><Right val=\"3\" /><UserLevel val=\"0\" />"
                                  "<Name val=\"alice\" /><DisplayName val=\"alice\" /><Role val=\"host\" />"
                                  "<DataState val=\"0\" /><VNCState val=\"0\" /></User>");
    sessionA = room->Open(&readerA);
    sessionB = room->Open(&readerB);
    ASSERT_NE(sessionA, 0);
    ASSERT_NE(sessionB, 0);
    Login(sessionA, 7, "alice");
    ASSERT_TRUE(readerA.WaitFor("OnUserEnter()"));
    Login(sessionB, 8, "bob");
    ASSERT_TRUE(readerB.WaitFor("OnUserEnter(7)"));
    ASSERT_TRUE(readerA.WaitFor("OnUserEnter(8)"));
    container->GetConfMsgProcessor()->SetSessionID(sessionA);
  }
  void TearDown() override {
    if (room) room->CloseAll();
    room.reset();
    ContainerFixture::TearDown();
    meetingcore::SetCoreLog(nullptr);
  }

  void Login(uint16_t session, uint32_t userId, const char* name) {
    CConfMsgProcessor* writer = container->GetConfMsgProcessor();
    writer->SetSessionID(session);
    writer->WriteLoginReq(1, 1, "srv", 812, userId, 0, name, 1, "", 0, "", {0, 0}, 0, "");
  }

  testsupport::TextLogRecorder log;
  CConfDataContainer* container = nullptr;
  RoundTripRecorder readerA, readerB, readerC;
  std::unique_ptr<testsupport::FakeRoomSessions> room;
  uint16_t sessionA = 0, sessionB = 0, sessionC = 0;
};

TEST_F(RoomRoundTrip, EachRequestComesBackAsItsNoticeToEverySessionOfTheRoom) {
  AudioChannel mic;
  mic.bHasAudio = 1;
  mic.strName = "mic";
  VideoChannel cam;
  cam.bID = 2;
  cam.strName = "cam";
  const struct {
    std::function<void(CConfMsgProcessor&)> write;
    std::string call;
  } cases[] = {
      {[](CConfMsgProcessor& w) { w.WriteCloseRoom(3, "bye"); }, "OnCloseRoom(3)"},
      {[&](CConfMsgProcessor& w) { w.WriteUserAvInfo(7, mic, 2, {{2, cam}}); },
       "OnUserAVInfoState(7,1,1,1,mic,2,1)"},
      {[](CConfMsgProcessor& w) { w.WriteUserPrivateTalkState(7, 8, 1); }, "OnUserPrivateTalkState(7,7,8,1)"},
      {[](CConfMsgProcessor& w) { w.WriteRoomLock(1); }, "OnSetRoomLock(1)"},
      {[](CConfMsgProcessor& w) { w.WriteCmdSilent(); }, "OnSilentNotify"},
      {[](CConfMsgProcessor& w) { w.WriteAVMixOSDParam({{4, 0, 0}, {0, 0, 9}}); }, "OnAVMixOSDParam(4,9)"},
      {[](CConfMsgProcessor& w) { w.WriteGroupRoomName("G&1"); }, "OnGroupRoomName(G&1)"},
      {[](CConfMsgProcessor& w) { w.WriteSetRolePermission({"host"}, {"Chat"}, {}); },
       "OnRolePermissionNotify(host,Chat,1)"},
      {[](CConfMsgProcessor& w) { w.WriteSetUserPermission(8, {}, {"Audio"}); }, "OnUserPermissionNotify(8,Audio,0)"},
      {[](CConfMsgProcessor& w) { w.WriteReceiveLanguage(8, "en"); }, "OnReceiveLanguage(7,8,en)"},
      {[](CConfMsgProcessor& w) { w.WriteMeetingCharClose(); }, "OnMeetingCharClose"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    c.write(*container->GetConfMsgProcessor());
    EXPECT_TRUE(readerA.WaitFor(c.call));
    EXPECT_TRUE(readerB.WaitFor(c.call));
  }
}

TEST_F(RoomRoundTrip, MembershipNoticesCarryEachUsersFieldsFromTheScript) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "room.script",
                         "user <User><UserID val=\"9\"/><Right val=\"3\"/><UserLevel val=\"2\"/>"
                         "<Name val=\"carol\"/><DisplayName val=\"Carol C.\"/><Role val=\"host\"/>"
                         "<DataState val=\"1\"/><VNCState val=\"0\"/><Tel val=\"555\"/>"
                         "<Audio><ID val=\"4\"/><Name val=\"mic\"/><State val=\"2\"/></Audio></User>\n");
  std::string error;
  ASSERT_TRUE(room->Server().LoadScript(dir / "room.script", &error)) << error;
  sessionC = room->Open(&readerC);
  ASSERT_NE(sessionC, 0);
  Login(sessionC, 9, "carol-login");
  // The newcomer learns who is there; the others learn of the newcomer, as scripted.
  ASSERT_TRUE(readerC.WaitFor("OnUserEnter(7,8)"));
  for (RoundTripRecorder* reader : {&readerA, &readerB}) {
    ASSERT_TRUE(reader->WaitFor("OnUserEnter(9)"));
    const RoomUserInfo carol = reader->Entered(9);
    EXPECT_EQ(carol.strNickName, "Carol C.");
    EXPECT_EQ(carol.strUserName, "carol");
    EXPECT_EQ(carol.bUserRight, 3);
    EXPECT_EQ(carol.bUserLevel, 2);
    EXPECT_EQ(carol.strRole, "host");
    EXPECT_EQ(carol.bDataState, 1);
    EXPECT_EQ(carol.strTel, "555");
    EXPECT_EQ(carol.audioChannel.bID, 4);
    EXPECT_EQ(carol.audioChannel.bState, 2);
  }
  // Users the script does not name enter with their login's name.
  EXPECT_EQ(readerC.Entered(8).strNickName, "bob");
  EXPECT_EQ(readerC.Entered(8).strRole, "attendee");
}

TEST_F(RoomRoundTrip, LogoutTellsTheOthers) {
  container->GetConfMsgProcessor()->SetSessionID(sessionB);
  container->GetConfMsgProcessor()->WriteLogoutReq(8, 812, "srv");
  EXPECT_TRUE(readerA.WaitFor("OnUserLeave(8)"));
  // The one who left is told nothing, and a notice written after the logout reaches only A.
  container->GetConfMsgProcessor()->SetSessionID(sessionA);
  container->GetConfMsgProcessor()->WriteRoomLock(1);
  ASSERT_TRUE(readerA.WaitFor("OnSetRoomLock(1)"));
  // The fake sends the others' copies before the sender's: a marker sent to B now
  // arrives after anything the room still sent it.
  uint16_t serverSideB = 0;
  for (const auto& command : room->Server().Commands())
    if (command.commandId == 6505) serverSideB = command.sessionId;
  ASSERT_NE(serverSideB, 0);
  ASSERT_TRUE(SUCCEEDED(room->Server().Send(serverSideB, "<cmd id=\"6650\" />", testsupport::ConfPacking::kStored)));
  ASSERT_TRUE(readerB.WaitFor("OnMeetingCharClose"));
  std::lock_guard<std::mutex> hold(readerB.mutex);
  EXPECT_EQ(std::count(readerB.calls.begin(), readerB.calls.end(), "OnUserLeave(8)"), 0);
  EXPECT_EQ(std::count(readerB.calls.begin(), readerB.calls.end(), "OnSetRoomLock(1)"), 0);
}

// What a member said of its microphone and camera reaches those who enter after: in the
// room's list at their login, and, once their meeting has started, what changed while they
// were still starting (a client may not take notices then). A channel the list named is
// not added again at the start: a client stops receiving a channel that is added anew.
TEST_F(RoomRoundTrip, AMembersMicrophoneAndCameraReachThoseWhoEnterAfter) {
  AudioChannel mic;
  mic.bHasAudio = 1;
  mic.strName = "mic";
  mic.nOperation = 1;  // added, as the client tells it
  VideoChannel cam;
  cam.bID = 0;
  cam.strName = "cam";
  cam.nOperation = 1;
  CConfMsgProcessor* writer = container->GetConfMsgProcessor();
  writer->WriteUserAvInfo(7, mic, 0, {{0, cam}});
  writer->WriteUserVideoState(7, 0, 2);
  writer->WriteUserAudioState(7, 0, 2);
  ASSERT_TRUE(readerB.WaitFor("OnUserAudioState(7,0,2)"));
  sessionC = room->Open(&readerC);
  ASSERT_NE(sessionC, 0);
  Login(sessionC, 9, "carol");
  ASSERT_TRUE(readerC.WaitFor("OnUserEnter(7,8)"));
  const RoomUserInfo alice = readerC.Entered(7);
  EXPECT_EQ(alice.audioChannel.bState, 2);
  ASSERT_EQ(alice.vclMgr.m_mapChannel.count(0), 1u);
  EXPECT_EQ(alice.vclMgr.m_mapChannel.at(0).bState, 2);
  EXPECT_EQ(alice.vclMgr.m_mapChannel.at(0).strName, "cam");
  // B said nothing: nothing is told of it.
  EXPECT_TRUE(readerC.Entered(8).vclMgr.m_mapChannel.empty());
  // While C starts, A stops its camera.
  writer->SetSessionID(sessionA);
  writer->WriteUserVideoState(7, 0, 0);
  ASSERT_TRUE(readerC.WaitFor("OnUserVideoState(7,0,0)"));
  size_t before = 0;
  {
    std::lock_guard<std::mutex> hold(readerC.mutex);
    before = readerC.calls.size();
  }
  writer->SetSessionID(sessionC);
  writer->WriteInitComplete();
  // The camera's change is told again (the microphone's notices would come first).
  std::unique_lock<std::mutex> hold(readerC.mutex);
  ASSERT_TRUE(readerC.changed.wait_for(hold, std::chrono::milliseconds(kRoundTripWaitMs), [&] {
    return std::find(readerC.calls.begin() + long(before), readerC.calls.end(), "OnUserVideoState(7,0,0)") !=
           readerC.calls.end();
  }));
  for (size_t at = before; at < readerC.calls.size(); ++at) {
    EXPECT_EQ(readerC.calls[at].find("OnUserAVInfoState(7,"), std::string::npos) << "added again: " << readerC.calls[at];
    EXPECT_EQ(readerC.calls[at].find("OnUserAudioState(7,"), std::string::npos) << "unchanged: " << readerC.calls[at];
  }
  for (const std::string& call : readerC.calls) EXPECT_EQ(call.find("(8,"), std::string::npos) << call;
}

// A member that sets another's microphone (a 6509 naming that user) changes that user's
// record, not its own: one entering after reads it in the room's list.
TEST_F(RoomRoundTrip, AStateSetForAnotherMemberIsThatMembersInTheList) {
  AudioChannel mic;
  mic.bHasAudio = 1;
  mic.strName = "mic";
  mic.nOperation = 1;
  CConfMsgProcessor* writer = container->GetConfMsgProcessor();
  writer->WriteUserAvInfo(7, mic, 0, {});
  writer->WriteUserAudioState(7, 0, 2);
  ASSERT_TRUE(readerB.WaitFor("OnUserAudioState(7,0,2)"));
  writer->SetSessionID(sessionB);
  writer->WriteUserAvInfo(8, mic, 0, {});
  writer->WriteUserAudioState(8, 0, 2);
  ASSERT_TRUE(readerA.WaitFor("OnUserAudioState(8,0,2)"));
  writer->WriteUserAudioState(7, 0, 0);  // B sets A's microphone
  ASSERT_TRUE(readerA.WaitFor("OnUserAudioState(7,0,0)"));
  sessionC = room->Open(&readerC);
  ASSERT_NE(sessionC, 0);
  Login(sessionC, 9, "carol");
  ASSERT_TRUE(readerC.WaitFor("OnUserEnter(7,8)"));
  EXPECT_EQ(readerC.Entered(7).audioChannel.bState, 0);
  EXPECT_EQ(readerC.Entered(8).audioChannel.bState, 2);
}

}  // namespace
