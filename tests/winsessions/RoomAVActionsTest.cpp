// The room's video and audio actions over a meeting joined through the start-up road,
// against the fake front and room server: what they send, what the room server's and
// other members' messages make them tell their observers, and which interpretation
// channels a member hears. The meeting has no AV share component here; the device and
// view paths are tested over the fake component kit (tests/winavdevices).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "gantrel/framework/iconfigcenter.h"
#include "tests/winsessions/MeetingRoomKit.h"
#include "windows/client/meetingcore/AppComponent.h"
#include "windows/client/meetingcore/KQApplication.h"
#include "windows/client/meetingcore/MeetingActions.h"
#include "windows/client/meetingcore/MeetingConfig.h"
#include "windows/client/meetingcore/MeetingLocalVideoPolling.h"
#include "windows/client/meetingcore/MeetingRoomActions.h"
#include "windows/client/meetingcore/TranslateEngine.h"

namespace sessiontest {
namespace avactions {

using meetingcore::MeetingRoom;

bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
std::string Num(uint64_t value) { return std::to_string(value); }

// A member's record for a 6602 message. The tests inject it first so that the room knows the user
// whom later messages name as their source.
std::string MemberXml(uint32_t id) {
  return R"(<User><UserID val=")" + Num(id) + R"("/><UserLevel val="0"/><DisplayName val="u)" + Num(id) +
         R"("/><Role val="attendee"/><DataState val="0"/><VNCState val="0"/><TerminalType val="1"/></User>)";
}

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Writes each notification as one line of text, so that a test can compare calls and their
// arguments as strings. Only what a line prints can be checked: a value left out of it may change
// without failing a test.
class VideoRecorder final : public meetingcore::IMeetingVideoShareNotify, public CallLines {
 public:
  void OnVideoChannelOpen(uint32_t user, uint32_t channel) override { Add("Open(" + Num(user) + "," + Num(channel) + ")"); }
  void OnVideoChannelClose(uint32_t user, uint32_t channel) override {
    Add("Close(" + Num(user) + "," + Num(channel) + ")");
  }
  void OnVideoChannelChange(uint32_t user, uint32_t channel) override {
    Add("Change(" + Num(user) + "," + Num(channel) + ")");
  }
  // Each device name is put behind a space, and the width is the message's maximum, not that of a
  // device: a report with maximum 1920 and two cameras reads RecvParam(21,1920 Cam A Cam B).
  void OnRecvVideoParam(uint32_t src, const meetingcore::RemoteVideoParam& p) override {
    std::string names;
    for (const auto& device : p.lsDevice) names += " " + Narrow(device.strCapDevice);
    Add("RecvParam(" + Num(src) + "," + Num(p.nMaxVideoWidth) + names + ")");
  }
  void OnSetVideoParam(uint32_t src, const meetingcore::RemoteConfigVideoParam& s) override {
    const auto& p = s.param;
    Add("SetParam(" + Num(src) + ",cam " + std::to_string(p.nCapDevId) + "," + std::to_string(p.nWidth) + "x" +
        std::to_string(p.nHeight) + ",bps " + std::to_string(p.nBitrate) + ",fps " + std::to_string(p.nFrameRate) +
        ",denoise " + std::to_string(p.nDenoise) + ")");
  }
  void OnOperateVideoPollingRights(int32_t result, const meetingcore::OperateRightsData& d) override {
    Add("PollingRights(" + std::to_string(result) + "," + std::to_string(d.nRightType) + ")");
  }
  void OnVideoPollingList(bool fromServer, const std::list<meetingcore::VideoPollingParam>& list, bool ok) override {
    std::string ids;
    for (const auto& p : list) ids += " " + Num(p.bPollingID);
    Add(std::string("List(") + (fromServer ? "server" : "local") + ids + (ok ? ",ok)" : ",not ok)"));
  }
  void OnVideoPollingState(bool fromServer, const meetingcore::VideoPollingState& s) override {
    Add(std::string("State(") + (fromServer ? "server" : "local") + "," + Num(s.bPollingID) + ")");
  }
};

class AudioRecorder final : public meetingcore::IMeetingAudioShareNotify, public CallLines {
 public:
  void OnUserAudioOn(uint32_t user) override { Add("On(" + Num(user) + ")"); }
  void OnUserAudioOff(uint32_t user) override { Add("Off(" + Num(user) + ")"); }
  void OnUserAudioWait(uint32_t user) override { Add("Wait(" + Num(user) + ")"); }
  void OnRecvAudioParam(uint32_t src, const meetingcore::RemoteAudioParam& p) override {
    std::string names;
    for (const auto& name : p.lsCapDevice) names += " " + Narrow(name);
    Add("RecvParam(" + Num(src) + ",cap " + std::to_string(p.param.nCapVolume) + names + ")");
  }
  void OnSetAudioParam(uint32_t src, const meetingcore::AudioParam& p) override {
    Add("SetParam(" + Num(src) + ",play " + std::to_string(p.nPlayVolume) + ")");
  }
};

class RoomAVActions : public RoomNotices {
 protected:
  void SetUp() override {
    RoomNotices::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so without this check the
    // code would go on with a room that may not exist.
    if (HasFatalFailure()) return;
    // The numbers select the action, and the cast checks the choice: an action of another type
    // gives null and stops the test at the assertions below.
    video = dynamic_cast<MeetingRoom::MeetingVideoShare*>(room->GetAction(16));
    audio = dynamic_cast<MeetingRoom::MeetingAudioShare*>(room->GetAction(15));
    ASSERT_NE(video, nullptr);
    ASSERT_NE(audio, nullptr);
    video->AddNotify(&videoCalls);
    audio->AddNotify(&audioCalls);
  }
  void TearDown() override {
    // m_center stays null unless a test asked for it. The switch is removed because a setting left
    // behind could reach the next test, and the reference taken in Center is given back before the
    // base class takes the room down.
    if (m_center) {
      m_center->Remove(MeetingRoom::MeetingVideoShare::kSvcSwitch);
      m_center->Release();
    }
    RoomNotices::TearDown();
  }
  // The framework's configuration centre (one reference, kept for the test).
  IConfigCenter* Center() {
    // Asks once and keeps the pointer, so repeated calls do not add references. It stays null
    // without a component factory or when the interface is not found, so a caller has to check the
    // result.
    if (!m_center && data->ComponentFactory())
      data->ComponentFactory()->QueryInterface(IID_IConfigCenter, reinterpret_cast<void**>(&m_center));
    return m_center;
  }
  // A 6700 from src to the local user carrying sub-message id with its fields.
  void FromMember(uint32_t src, uint32_t id, const std::string& fields) {
    InjectAndSettle(R"(<cmd id="6700"><SrcUserID val=")" + Num(src) + R"("/><DstUserID val="5001"/><msg id=")" + Num(id) +
                    R"(">)" + fields + "</msg></cmd>");
  }
  // The 6700s sent with this sub-message id.
  std::vector<std::string> SentSub(uint32_t id) {
    // The sub-messages share the command id 6700, so they are told apart by their text. The
    // closing quote belongs to the pattern: without it, 670 would also match 6705.
    std::vector<std::string> found;
    for (const std::string& text : Sent(6700))
      if (Holds(text, R"(<msg id=")" + Num(id) + R"(")")) found.push_back(text);
    return found;
  }

  MeetingRoom::MeetingVideoShare* video = nullptr;
  MeetingRoom::MeetingAudioShare* audio = nullptr;
  VideoRecorder videoCalls;
  AudioRecorder audioCalls;

 private:
  IConfigCenter* m_center = nullptr;
};

// ---- polling ----

TEST_F(RoomAVActions, APollingPlanGoesToTheServerOnlyWhenItDoesNotRunLocally) {
  meetingcore::VideoPollingParam local;
  local.bPollingID = 4;
  local.nType = 0;
  local.dwInterval = 5;
  local.lsUserID = {21, 22};
  // Without the local service (no share components here) it goes nowhere.
  ASSERT_EQ(data->GetLocalVideoPolling(), nullptr);
  EXPECT_FALSE(video->OperateVideoPolling(1, local));
  // Copies the local plan, so the interval of 5 and the users 21 and 22 carry over; only the id,
  // the type and the name differ. The interval is expected in the message as 5 times 1000 = 5000.
  meetingcore::VideoPollingParam onServer = local;
  onServer.bPollingID = 3;
  onServer.nType = 1;
  onServer.strName = L"Hall";
  ASSERT_TRUE(video->OperateVideoPolling(1, onServer));

  ASSERT_TRUE(WaitSent(6533));
  // One more message is injected and settled so that a late second 6533 has time to show up before
  // the count. The id 3 in the text then proves that the one sent is not the local plan, which has
  // id 4.
  InjectAndSettle(R"(<cmd id="6650"/>)");
  ASSERT_EQ(Sent(6533).size(), 1u) << "the local plan went to the server too";
  const std::string sent = Sent(6533)[0];
  EXPECT_TRUE(Holds(sent, R"(<VideoPolling val="3")")) << sent;
  EXPECT_TRUE(Holds(sent, R"(<Interval val="5000")")) << "seconds go out as milliseconds: " << sent;
  EXPECT_TRUE(Holds(sent, R"(<UserID val="22")")) << sent;
}

TEST_F(RoomAVActions, TheServersPollingReportsAreToldAsTheServers) {
  InjectAndSettle(R"(<cmd id="6633"><VideoPolling val="3"><Operation val="1"/><CurrentUserID val="70"/>)"
                  R"(<NextUserID val="71"/></VideoPolling></cmd>)");
  InjectAndSettle(R"(<cmd id="6634"><VideoPolling val="2"><Name val="Hall"/><Interval val="5000"/><Status val="2"/>)"
                  R"(<UserList><UserID val="5"/></UserList></VideoPolling><VideoPollingEnd/></cmd>)");
  EXPECT_TRUE(videoCalls.Saw("State(server,3)")) << videoCalls.All();
  EXPECT_TRUE(videoCalls.Saw("List(server 2,ok)")) << videoCalls.All();
  
  ASSERT_TRUE(video->QueryVideoPollingList(true));
  EXPECT_TRUE(WaitSent(6534)) << CommandIds();
  ASSERT_TRUE(video->QueryOperateBroadcastVideoPolling(true));
  InjectAndSettle(R"(<cmd id="6630"><Result val="0"/><Operation val="1"/><RightType val="2"/>)"
                  R"(<OccupiedUserID val="5001"/></cmd>)");
  EXPECT_TRUE(videoCalls.Saw("PollingRights(0,2)")) << videoCalls.All();
}

// ---- broadcast states ----

TEST_F(RoomAVActions, BroadcastFalseWaitsAndOnlyTheStopTurnsOff) {
  struct Case {
    const char* what;
    std::function<void()> call;
    std::string element;
  };
  // State 2 stands for on, 1 for waiting and 0 for off. Passing false gives 1, so a caller that
  // wants the broadcast to end has to use the stop call. Video carries the camera id it was given,
  // here 1, and audio goes out under id 0.
  const Case cases[] = {
      {"video on", [&] { video->BroadUserVideo(5001, 1, true); }, R"(<Video><ID val="1" /><State val="2" />)"},
      {"video off", [&] { video->BroadUserVideo(5001, 1, false); }, R"(<Video><ID val="1" /><State val="1" />)"},
      {"video stop", [&] { video->StopBroadUserVideo(5001, 1); }, R"(<Video><ID val="1" /><State val="0" />)"},
      {"audio on", [&] { audio->BroadUserAudio(5001, true); }, R"(<Audio><ID val="0" /><State val="2" />)"},
      {"audio off", [&] { audio->BroadUserAudio(5001, false); }, R"(<Audio><ID val="0" /><State val="1" />)"},
      {"audio stop", [&] { audio->StopBroadUserAudio(5001); }, R"(<Audio><ID val="0" /><State val="0" />)"},
  };
  // Earlier 6509 messages may exist, so each case waits for one more than before and then reads
  // the newest. With 3 already sent, the first case waits for the fourth.
  size_t count = Sent(6509).size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.call();
    ASSERT_TRUE(WaitSent(6509, ++count)) << CommandIds();
    const std::string sent = Sent(6509).back();
    std::string flat;
    for (char ch : sent)
      if (ch != '\n' && ch != '\t' && ch != '\r') flat += ch;
    // Drops a space that stands directly before an opening bracket, so that a single space between
    // two elements does not spoil the match. The space before a closing slash stays, because the
    // expected texts contain it too.
    std::string squeezed;
    for (size_t i = 0; i < flat.size(); ++i)
      if (!(flat[i] == ' ' && i + 1 < flat.size() && flat[i + 1] == '<')) squeezed += flat[i];
    EXPECT_TRUE(Holds(squeezed, c.element)) << sent;
  }
}

// ---- remote settings ----

TEST_F(RoomAVActions, RemoteSettingsGoOutAsTheirSubMessages) {
  meetingcore::VideoParam setting;
  setting.nWidth = 640;
  meetingcore::AudioParam audioSetting;
  audioSetting.nPlayVolume = 33;
  const struct {
    uint32_t sub;
    std::function<bool()> call;
    std::string part;
  } cases[] = {
      {6737, [&] { return video->QueryVideoParam(5001, 21); }, R"(<SVC val="1")"},
      {6705, [&] { return video->SetVideoParam(5001, 21, setting, true); }, R"(<Width val="640")"},
      {6718, [&] { return audio->QueryUserAudioParam(5001, 21); }, R"(<DstUserID val="21")"},
      {6735, [&] { return audio->SetAudioParam(5001, 21, audioSetting); }, R"(<PlayVolume val="33")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sub);
    ASSERT_TRUE(c.call());
    // Waiting for 6700 alone could end on a message with another sub-message id. The predicate
    // never holds, so Pump just runs for its slice, and the loop ends at the first match or after
    // 200 slices.
    for (int slice = 0; slice < 200 && SentSub(c.sub).empty(); ++slice) Pump([] { return false; }, 20);
    ASSERT_EQ(SentSub(c.sub).size(), 1u) << CommandIds();
    EXPECT_TRUE(Holds(SentSub(c.sub)[0], c.part)) << SentSub(c.sub)[0];
  }
}

TEST_F(RoomAVActions, AMembersReportsAndSettingsReachTheObservers) {
  InjectAndSettle("<cmd id=\"6602\">" + MemberXml(21) + "</cmd>");
  // 1280 belongs to one camera and must not appear in the recorded call, which shows the maximum
  // of 1920. The second item carries only a name and still has to be listed.
  FromMember(21, 6720,
             R"(<MaxVideoWidth val="1920"/><paramitem><CapDevice val="Cam A"/><Width val="1280"/></paramitem>)"
             R"(<paramitem><CapDevice val="Cam B"/></paramitem>)");
  FromMember(21, 6719, R"(<PlayDevice val="Spk"/><CapDevice val="Mic A"/><CapDevice val="Mic B"/><CapVolume val="70"/>)");
  FromMember(21, 6735, R"(<PlayVolume val="44"/>)");
  EXPECT_TRUE(videoCalls.Saw("RecvParam(21,1920 Cam A Cam B)")) << videoCalls.All();
  EXPECT_TRUE(audioCalls.Saw("RecvParam(21,cap 70 Mic A Mic B)")) << audioCalls.All();
  EXPECT_TRUE(audioCalls.Saw("SetParam(21,play 44)")) << audioCalls.All();
}

// A member that asked without the SVC mark and then sets the parameters of a camera this
// terminal does not have: with the switch on it is told (6518, SysMsgID 6) and its
// values stay, even where the configuration holds a record under that id.
TEST_F(RoomAVActions, ASettingWithoutSvcIsAnsweredAndKeepsItsValuesForACameraNotHere) {
  InjectAndSettle("<cmd id=\"6602\">" + MemberXml(21) + MemberXml(22) + "</cmd>");
  // Each value differs from the setting sent below, for instance 1920 against 640 for the width,
  // so a value taken from this record under id 9 would show in the recorded call.
  meetingcore::VideoParam stale;
  stale.nWidth = 1920;
  stale.nHeight = 1080;
  stale.nBitrate = 2048;
  stale.nFrameRate = 30;
  stale.nDenoise = 1;
  data->GetMeetingConfig()->StoreVideoParam(9, stale);
  // The height travels in an element spelled Heigth; the 360 in the expected call depends on that
  // exact name.
  const std::string setting = R"(<CapDevId val="9"/><Width val="640"/><Heigth val="360"/><Bitrate val="512"/>)"
                              R"(<FrameRate val="15"/><Denoise val="0"/>)";

  FromMember(22, 6705, setting);
  EXPECT_TRUE(videoCalls.Saw("SetParam(22,cam 9,640x360,bps 512,fps 15,denoise 0)")) << videoCalls.All();
  EXPECT_TRUE(Sent(6518).empty()) << "the switch is off";

  IConfigCenter* center = Center();
  ASSERT_NE(center, nullptr);
  ASSERT_TRUE(center->Set(MeetingRoom::MeetingVideoShare::kSvcSwitch, "TRUE"));
  // This query must come before the setting: it tells the room that member 21 asks without the SVC
  // element, which the video action's own query carries.
  FromMember(21, 6737, "<SupportSettings/>");
  FromMember(21, 6705, setting);
  ASSERT_TRUE(WaitSent(6518)) << CommandIds();
  EXPECT_TRUE(Holds(Sent(6518)[0], R"(<DstUserID val="21")")) << Sent(6518)[0];
  EXPECT_TRUE(Holds(Sent(6518)[0], R"(<SysMsgID val="6")")) << Sent(6518)[0];
  // The count must be exactly 1, so a missing call, a changed value and a repeated call all fail.
  EXPECT_EQ(std::count(videoCalls.calls.begin(), videoCalls.calls.end(), "SetParam(21,cam 9,640x360,bps 512,fps 15,denoise 0)"), 1)
      << videoCalls.All();
}

// ---- audio states ----

TEST_F(RoomAVActions, AMembersAudioStateReachesItsObserverCall) {
  InjectAndSettle("<cmd id=\"6602\">" + MemberXml(22) + "</cmd>");
  // Each row changes the state left by the one before, so none can pass as a repeat, and the last
  // one shows that the audio comes on again after it was off.
  const struct {
    int state;
    std::string call;
  } cases[] = {{2, "On(22)"}, {1, "Wait(22)"}, {0, "Off(22)"}, {2, "On(22)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    audioCalls.calls.clear();
    InjectAndSettle(R"(<cmd id="6609"><UserID val="22"/><SrcUserID val="22"/><Audio><ID val="0"/><State val=")" +
                    Num(c.state) + R"("/></Audio></cmd>)");
    EXPECT_EQ(audioCalls.All(), c.call + "\n");
  }
}

// ---- interpretation ----

// Which channels a member hears in a multi-language room: the speakers of its own
// receive language (letter case aside) and, as a listener, the interpreters into it; an
// interpreter hears no other interpreter.
TEST_F(RoomAVActions, InterpretationChannelsFollowTheReceiveLanguages) {
  meetingcore::RoomInfo info = *data->GetMeetingConfig()->ReadRoomInfo();
  info.bEnableMultiLanguage = 1;
  data->GetMeetingConfig()->WriteRoomInfo(info);
  meetingcore::TranslateEngine* engine = data->GetTranslateEngine();
  ASSERT_NE(engine, nullptr);

  struct Case {
    const char* what;
    bool localInterprets;
    uint32_t user;
    bool interpreter;
    std::wstring local, other;  // receive languages; an interpreter's is its target
    bool paused;
  };
  // The listener rows have to come first. Once user 5001 is made an interpreter nothing in the
  // loop undoes it, and a listener row after that would stop at the assertion on IsTranslateUser.
  const Case cases[] = {
      {"listener, speaker, equal", false, 31, false, L"en", L"en", false},
      {"listener, speaker, case only", false, 32, false, L"en", L"EN", false},
      {"listener, speaker, different", false, 33, false, L"en", L"de", true},
      {"listener, interpreter, equal", false, 34, true, L"fr", L"fr", false},
      {"listener, interpreter, different", false, 35, true, L"en", L"fr", true},
      {"interpreter, interpreter, equal", true, 36, true, L"fr", L"fr", true},
      {"interpreter, speaker, equal", true, 37, false, L"en", L"en", false},
      {"interpreter, speaker, different", true, 38, false, L"en", L"de", true},
  };
  std::string entering;
  for (const Case& c : cases) entering += MemberXml(c.user);
  InjectAndSettle("<cmd id=\"6602\">" + entering + "</cmd>");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.localInterprets && !engine->IsTranslateUser(5001)) {
      meetingcore::TranslateInfo self;
      self.dwUserID = 5001;
      self.dstLanguage.strCode = L"fr";
      engine->SetTranslateMap({{5001, self}}, true);
    }
    ASSERT_EQ(engine->IsTranslateUser(5001), c.localInterprets);
    meetingcore::RoomUserInfo local = User(0);
    local.strLanguage = c.local;
    ASSERT_TRUE(Users()->UpdateUser(local));
    meetingcore::RoomUserInfo other = User(c.user);
    // An interpreter's own receive language is set to one that no row uses, so only the target
    // language can bring a match.
    other.strLanguage = c.interpreter ? L"xx" : c.other;
    ASSERT_TRUE(Users()->UpdateUser(other));
    if (c.interpreter) {
      // Adding user 36 must leave 5001 in the engine as an interpreter. If it were dropped, the
      // local user would count as a listener, fr would equal fr and the channel would be heard,
      // while the row expects it paused.
      meetingcore::TranslateInfo interprets;
      interprets.dwUserID = c.user;
      interprets.dstLanguage.strCode = c.other;
      engine->SetTranslateMap({{c.user, interprets}}, true);
    }
    // It starts the other way round, so that every case must change it.
    engine->AddAudio({c.user, uint8_t(c.interpreter ? 1 : 0), 0, uint8_t(c.paused ? 0 : 1)});
    // For user 32 the channel is added with pause 1; en and EN count as equal, so this call must
    // turn pause to 0. For user 33, with en against de, it starts at 0 and must become 1.
    audio->OnUpdateReceiveAudio();
    const auto table = engine->GetTranslateAudioMap();
    ASSERT_EQ(table.count(c.user), 1u);
    EXPECT_EQ(table.at(c.user).pause != 0, c.paused);
    // Takes the channel out again so that the next row starts without it.
    engine->RemoveAudio(c.user);
  }
}

}  // namespace avactions
}  // namespace sessiontest
