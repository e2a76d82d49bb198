// The room's video and audio actions over a meeting's AV share component on the fake
// component kit: what they do when the program's cameras and sound devices come and
// go, how a member's settings of one of this terminal's cameras are answered, the
// members waiting for this terminal's parameters, local polling and the audio test's
// results. Nothing is sent here (the meeting has no server session); what the actions
// send is tested against the fake room server (tests/winsessions).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gantrel/framework/componentfactory.h"
#include "gantrel/framework/iconfigcenter.h"
#include "tests/winavdevices/AVDeviceKit.h"
#include "tests/support/TempDir.h"
#include "tests/winavdevices/AVShareMeeting.h"
#include "windows/client/meetingcore/MediaStreamManager.h"
#include "windows/client/meetingcore/AVShareComponent.h"
#include "windows/client/meetingcore/MeetingConfig.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingLocalVideoPolling.h"
#include "windows/client/meetingcore/MeetingRoom.h"
#include "windows/client/meetingcore/MeetingRoomActions.h"
#include "windows/client/meetingcore/MeetingUserManager.h"
#include "windows/client/meetingcore/TranslateEngine.h"
#include "windows/client/meetingcore/UserMsgProtocol.h"

namespace avdevicestest {
namespace avactions {

using meetingcore::MeetingRoom;

std::string Num(int64_t value) { return std::to_string(value); }
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

struct VideoCalls final : meetingcore::IMeetingVideoShareNotify {
  void OnVideoChannelClose(uint32_t user, uint32_t channel) override {
    calls.push_back("Close(" + Num(user) + "," + Num(channel) + ")");
  }
  void OnVideoChannelFlagClear(uint32_t user, uint32_t channel) override {
    calls.push_back("FlagClear(" + Num(user) + "," + Num(channel) + ")");
  }
  void OnSetVideoParam(uint32_t src, const meetingcore::RemoteConfigVideoParam& s) override {
    const auto& p = s.param;
    calls.push_back("SetParam(" + Num(src) + ",cam " + Num(p.nCapDevId) + "," + Num(p.nWidth) + "x" + Num(p.nHeight) +
                    ",bps " + Num(p.nBitrate) + ",fps " + Num(p.nFrameRate) + ",denoise " + Num(p.nDenoise) + ")");
  }
  void OnVideoPollingList(bool fromServer, const std::list<meetingcore::VideoPollingParam>& list, bool ok) override {
    std::string ids;
    for (const auto& p : list) ids += " " + Num(p.bPollingID);
    calls.push_back(std::string("List(") + (fromServer ? "server" : "local") + ids + (ok ? ",ok)" : ",not ok)"));
  }
  void OnVideoDeviceChange(const std::list<meetingcore::VideoCaptureDeviceInfo>& added,
                           const std::list<meetingcore::VideoCaptureDeviceInfo>& removed) override {
    calls.push_back("DeviceChange(+" + Num(int64_t(added.size())) + ",-" + Num(int64_t(removed.size())) + ")");
  }
  bool Saw(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }
  std::string All() const {
    std::string all;
    for (const auto& call : calls) all += call + "\n";
    return all;
  }
  std::vector<std::string> calls;
};

struct AudioCalls final : meetingcore::IMeetingAudioShareNotify {
  void OnUserAudioOn(uint32_t user) override { calls.push_back("On(" + Num(user) + ")"); }
  void OnUserAudioOff(uint32_t user) override { calls.push_back("Off(" + Num(user) + ")"); }
  void OnUserAudioWait(uint32_t user) override { calls.push_back("Wait(" + Num(user) + ")"); }
  void OnCapDeviceChange(const std::list<std::wstring>& added, const std::list<std::wstring>& removed) override {
    calls.push_back("Cap(+" + Num(int64_t(added.size())) + ",-" + Num(int64_t(removed.size())) + ")");
  }
  void OnPlayDeviceChange(const std::list<std::wstring>& added, const std::list<std::wstring>& removed) override {
    calls.push_back("Play(+" + Num(int64_t(added.size())) + ",-" + Num(int64_t(removed.size())) + ")");
  }
  void OnRecordPausedNoPlayDevice() override { calls.push_back("RecordPaused"); }
  void OnPlayingResult(int32_t result) override { calls.push_back("Playing(" + Num(result) + ")"); }
  void OnHowlChanged(uint32_t result) override { calls.push_back("Howl(" + Num(result) + ")"); }
  bool Saw(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }
  std::vector<std::string> calls;
};

// The program's cameras and sound devices as the kit's components report them, put back
// when the test is done.
struct ProgramDevices {
  ProgramDevices() : lister(Kit().Videos().front()), devices(Components().GetAppAVDevice()) {}
  ~ProgramDevices() {
    SetCameras({L"Front Camera", L"Side Camera"}, {3, 7});
    SetSound({L"Desk Mic", L"USB Mic"}, {L"Desk Speaker", L"USB Speaker"});
  }
  void SetCameras(const std::vector<std::wstring>& names, const std::vector<int32_t>& ids) {
    lister->SetCameras(names);
    lister->SetCameraIds(ids);
    devices->OnDeviceChange(true);
    Pump();
  }
  void SetSound(const std::vector<std::wstring>& microphones, const std::vector<std::wstring>& speakers) {
    auto* audio = static_cast<testsupport::FakeAudioDevice*>(Components().GetAVDevice()->GetAudioDevice());
    audio->SetMicrophones(microphones);
    audio->SetSpeakers(speakers);
    devices->OnDeviceChange(false);
    Pump();
  }
  testsupport::FakeVideoDevice* lister;
  meetingcore::AppAVDevice* devices;
};

// A meeting whose room has its actions, the local user an attendee who may broadcast
// sound and pictures, without multi-video.
struct RoomMeeting {
  RoomMeeting() {
    room = m.application->Room();
    data = room ? room->GetObj() : nullptr;
    if (!data || !m.av) return;
    meetingcore::RoleInfo attendee;
    attendee.strRoleCode = L"attendee";
    attendee.setPermission = {L"AudioCanBeBroadcasted", L"VideoCanBeBroadcasted"};
    data->InitRolePermission(std::make_shared<meetingcore::RoleList>(meetingcore::RoleList{attendee}),
                             std::make_shared<meetingcore::RolePermissionTable>());
    meetingcore::RoomConfig config =
        data->GetMeetingConfig()->ReadRoomConfig() ? *data->GetMeetingConfig()->ReadRoomConfig() : meetingcore::RoomConfig{};
    config.bEnableVideo = 1;
    config.bEnableMultiVideo = 0;
    data->GetMeetingConfig()->WriteRoomConfig(config);
    meetingcore::RoomUserInfo local = Local();
    local.strRole = L"attendee";
    Users()->UpdateUser(local);
    room->InitMeeting();
    video = dynamic_cast<MeetingRoom::MeetingVideoShare*>(room->GetAction(16));
    audio = dynamic_cast<MeetingRoom::MeetingAudioShare*>(room->GetAction(15));
    if (video) video->AddNotify(&videoCalls);
    if (audio) audio->AddNotify(&audioCalls);
  }
  ~RoomMeeting() {
    if (m_center) {
      m_center->Remove(MeetingRoom::MeetingVideoShare::kSvcSwitch);
      m_center->Release();
    }
    if (room) room->ReleaseData();
  }
  meetingcore::MeetingUserManager* Users() { return data->GetUserManager(); }
  meetingcore::RoomUserInfo Local() {
    meetingcore::RoomUserInfo local;
    EXPECT_TRUE(Users()->CopyUser(0, &local));
    return local;
  }
  uint32_t LocalId() { return Users()->GetLocalUserID(); }
  IConfigCenter* Center() {
    if (!m_center && data->ComponentFactory())
      data->ComponentFactory()->QueryInterface(IID_IConfigCenter, reinterpret_cast<void**>(&m_center));
    return m_center;
  }
  // A member's 6737 (with or without the SVC mark) or 6705 addressed to this terminal.
  void Query(uint32_t src, bool svc) {
    video->OnUserMessage(6737, src, LocalId(), std::make_shared<meetingcore::VideoParamReqMsg>(svc));
  }
  void Setting(uint32_t src, const meetingcore::VideoParam& param) {
    auto msg = std::make_shared<meetingcore::SetVideoParamMsg>();
    msg->data.param = param;
    video->OnUserMessage(6705, src, LocalId(), msg);
  }

  Meeting m;
  MeetingRoom* room = nullptr;
  meetingcore::MeetingDataContainer* data = nullptr;
  MeetingRoom::MeetingVideoShare* video = nullptr;
  MeetingRoom::MeetingAudioShare* audio = nullptr;
  VideoCalls videoCalls;
  AudioCalls audioCalls;

 private:
  IConfigCenter* m_center = nullptr;
};

size_t LinesFrom(size_t from, const std::string& part) {
  const std::vector<std::string> lines = Log().Lines();
  size_t count = 0;
  for (size_t i = from; i < lines.size(); ++i)
    if (lines[i].find(part) != std::string::npos) ++count;
  return count;
}

// ---- cameras ----

// The broadcast camera unplugged: its channel goes (operation 3, closed for the
// observers) and, without multi-video, the next camera without a channel becomes the
// only one and the default.
TEST(AVShareActions, AnUnpluggedCameraClosesItsChannelAndTheNextOneBecomesTheDefault) {
  ProgramDevices program;
  RoomMeeting r;
  ASSERT_NE(r.video, nullptr);
  std::vector<uint32_t> ids;
  r.m.av->GetVideoDeviceIndexList(&ids);
  ASSERT_EQ(ids, (std::vector<uint32_t>{3, 7}));
  meetingcore::RoomUserInfo local = r.Local();
  local.mapVideoChannel.clear();
  local.mapVideoChannel[3].bID = 3;
  local.mapVideoChannel[3].bState = 2;
  local.nDefVideoDevID = 3;
  ASSERT_TRUE(r.Users()->UpdateUser(local));

  const size_t from = Log().Lines().size();
  program.SetCameras({L"Side Camera"}, {7});
  EXPECT_TRUE(r.videoCalls.Saw("Close(" + Num(r.LocalId()) + ",3)")) << r.videoCalls.All();
  EXPECT_TRUE(r.videoCalls.Saw("DeviceChange(+0,-1)")) << r.videoCalls.All();
  local = r.Local();
  EXPECT_EQ(local.mapVideoChannel.count(3), 0u);
  ASSERT_EQ(local.mapVideoChannel.count(7), 1u);
  EXPECT_EQ(local.mapVideoChannel[7].strName, L"Side Camera");
  EXPECT_EQ(local.mapVideoChannel[7].dwOperation, 1u);
  EXPECT_EQ(local.nDefVideoDevID, 7);
  EXPECT_GE(LinesFrom(from, "meetingcore::MeetingRoom::SetUserAVInfo()"), 2u) << "the removal and the new channel";
}

// Members waiting for this terminal's parameters: a member that asked twice and set once
// still waits, and is sent them again once per entry after each camera change; one that
// leaves waits no more.
TEST(AVShareActions, AMemberWaitingForTheParametersGetsThemAfterEachCameraChange) {
  ProgramDevices program;
  RoomMeeting r;
  ASSERT_NE(r.video, nullptr);
  r.Query(21, true);
  r.Query(21, true);
  r.Query(22, false);
  meetingcore::VideoParam setting;
  setting.nCapDevId = 3;
  r.Setting(21, setting);
  EXPECT_EQ(r.video->SettingPeers(), (std::vector<uint32_t>{21, 22}));
  EXPECT_EQ(r.video->PeerSvc(), (std::map<uint32_t, bool>{{21, true}, {22, false}}));

  const size_t from = Log().Lines().size();
  program.SetCameras({L"Side Camera"}, {7});
  EXPECT_EQ(LinesFrom(from, "MeetingVideoShare::SendVideoParam()"), 2u) << "one per waiting entry";

  r.video->RemoveUser(21);
  EXPECT_EQ(r.video->SettingPeers(), (std::vector<uint32_t>{22}));
  EXPECT_EQ(r.video->PeerSvc().count(21), 0u);
}

// A member that asks again and again without setting is kept waiting only up to eight
// times, for pictures and sound alike: after a device change it is sent the parameters
// eight times, not once per query.
TEST(AVShareActions, AMembersWaitingQueriesAreKeptOnlyUpToEight) {
  const struct {
    const char* what;
    bool video;
  } cases[] = {{"video", true}, {"audio", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramDevices program;
    RoomMeeting r;
    ASSERT_NE(r.video, nullptr);
    ASSERT_NE(r.audio, nullptr);
    for (int query = 0; query < 20; ++query) {
      if (c.video) r.Query(21, true);
      else r.audio->OnUserMessage(6718, 21, r.LocalId(), nullptr);
    }
    r.Query(22, true);
    r.audio->OnUserMessage(6718, 22, r.LocalId(), nullptr);
    const std::vector<uint32_t>& waiting = c.video ? r.video->SettingPeers() : r.audio->AudioSettingPeers();
    EXPECT_EQ(std::count(waiting.begin(), waiting.end(), 21u), 8);
    EXPECT_EQ(std::count(waiting.begin(), waiting.end(), 22u), 1);

    const size_t from = Log().Lines().size();
    if (c.video) program.SetCameras({L"Side Camera"}, {7});
    else program.SetSound({L"Desk Mic"}, {L"Desk Speaker", L"USB Speaker"});
    const char* sent = c.video ? "MeetingVideoShare::SendVideoParam()" : "MeetingAudioShare::SendAudioParam()";
    EXPECT_EQ(LinesFrom(from, sent), 9u) << "one per waiting entry";
  }
}

// A setting from a member that did not say it speaks SVC, with the switch on: for one of
// this terminal's cameras the observers get this terminal's own values of it; for an id
// no camera here has, the request's, even where the configuration keeps a record.
TEST(AVShareActions, ASettingWithoutSvcTakesTheOwnValuesOnlyOfAnOwnCamera) {
  ProgramDevices program;
  RoomMeeting r;
  ASSERT_NE(r.video, nullptr);
  IConfigCenter* center = r.Center();
  ASSERT_NE(center, nullptr);
  ASSERT_TRUE(center->Set(MeetingRoom::MeetingVideoShare::kSvcSwitch, "TRUE"));
  meetingcore::VideoParam own;
  own.nWidth = 1280;
  own.nHeight = 720;
  own.nBitrate = 1024;
  own.nFrameRate = 25;
  own.nDenoise = 1;
  r.data->GetMeetingConfig()->StoreVideoParam(7, own);
  r.data->GetMeetingConfig()->StoreVideoParam(9, own);
  struct Case {
    int32_t camera;
    std::string seen;
  };
  const Case cases[] = {
      {7, "SetParam(21,cam 7,1280x720,bps 1024,fps 25,denoise 1)"},
      {9, "SetParam(21,cam 9,640x360,bps 512,fps 15,denoise 0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.camera);
    r.videoCalls.calls.clear();
    meetingcore::VideoParam request;
    request.nCapDevId = c.camera;
    request.nWidth = 640;
    request.nHeight = 360;
    request.nBitrate = 512;
    request.nFrameRate = 15;
    r.Query(21, false);
    r.Setting(21, request);
    EXPECT_EQ(r.videoCalls.calls, std::vector<std::string>{c.seen});
  }
}

TEST(AVShareActions, TheLocalPollingServicesReportsAreToldAsLocal) {
  RoomMeeting r;
  ASSERT_NE(r.video, nullptr);
  ASSERT_NE(r.data->GetLocalVideoPolling(), nullptr);
  meetingcore::VideoPollingParam plan;
  plan.bPollingID = 6;
  plan.nType = 0;
  plan.bStatus = 2;
  plan.dwInterval = 5;
  plan.lsUserID = {21};
  ASSERT_TRUE(r.video->OperateVideoPolling(1, plan));
  EXPECT_EQ(r.data->GetLocalVideoPolling()->CopyPollings().count(6), 1u) << "the plan runs here";
  ASSERT_TRUE(r.video->QueryVideoPollingList(false));
  Pump();
  EXPECT_TRUE(r.videoCalls.Saw("List(local 6,ok)")) << r.videoCalls.All();
}

// ---- sound devices ----

// A microphone plugged in while the local user's sound has a device only re-reports the
// entry; without one the new microphone is taken.
TEST(AVShareActions, ANewMicrophoneIsTakenOnlyWhenNoneIsInUse) {
  const struct {
    const char* what;
    uint8_t hasAudio;
    bool switched;
  } cases[] = {{"one in use", 1, false}, {"none in use", 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramDevices program;
    RoomMeeting r;
    ASSERT_NE(r.audio, nullptr);
    meetingcore::RoomUserInfo local = r.Local();
    local.audioChannel.bHasAudio = c.hasAudio;
    local.audioChannel.strName = L"Desk Mic";
    ASSERT_TRUE(r.Users()->UpdateUser(local));
    meetingcore::AudioParam stored =
        r.data->GetMeetingConfig()->ReadAudioParam() ? *r.data->GetMeetingConfig()->ReadAudioParam() : meetingcore::AudioParam{};
    stored.strCapDevName = L"Desk Mic";
    r.data->GetMeetingConfig()->WriteAudioParam(stored);

    const size_t from = Log().Lines().size();
    program.SetSound({L"Desk Mic", L"USB Mic", L"Headset Mic"}, {L"Desk Speaker", L"USB Speaker"});
    EXPECT_TRUE(r.audioCalls.Saw("Cap(+1,-0)"));
    EXPECT_EQ(LinesFrom(from, "AudioCapDeviceChange Start Audio Capture Device") > 0, c.switched);
    EXPECT_EQ(r.data->GetMeetingConfig()->ReadAudioParam()->strCapDevName, c.switched ? L"Headset Mic" : L"Desk Mic");
    EXPECT_EQ(r.Local().audioChannel.strName, c.switched ? L"Headset Mic" : L"Desk Mic");
  }
}

// The speaker in use unplugged, others left: one of them is played to.
TEST(AVShareActions, TheSpeakerInUseUnpluggedGivesWayToTheFirstOneLeft) {
  ProgramDevices program;
  RoomMeeting r;
  ASSERT_NE(r.audio, nullptr);
  meetingcore::AudioParam stored =
      r.data->GetMeetingConfig()->ReadAudioParam() ? *r.data->GetMeetingConfig()->ReadAudioParam() : meetingcore::AudioParam{};
  stored.strPlayDevName = L"Desk Speaker";
  r.data->GetMeetingConfig()->WriteAudioParam(stored);
  program.SetSound({L"Desk Mic", L"USB Mic"}, {L"USB Speaker"});
  EXPECT_TRUE(r.audioCalls.Saw("Play(+0,-1)"));
  EXPECT_FALSE(r.audioCalls.Saw("RecordPaused")) << "nothing was recorded";
  EXPECT_EQ(r.data->GetMeetingConfig()->ReadAudioParam()->strPlayDevName, L"USB Speaker");
}

// The last speaker unplugged while the meeting records pauses the recording and says so;
// a speaker plugged in again resumes it.
TEST(AVShareActions, TheLastSpeakerGoneDuringARecordingPausesItAndOneBackResumesIt) {
  ProgramDevices program;
  RoomMeeting r;
  ASSERT_NE(r.audio, nullptr);
  LoginRecorder login;
  r.m.LogIn(&login, 1);
  meetingcore::MeetingConfig* config = r.data->GetMeetingConfig();
  meetingcore::AudioParam stored = config->ReadAudioParam() ? *config->ReadAudioParam() : meetingcore::AudioParam{};
  stored.strPlayDevName = L"Desk Speaker";
  config->WriteAudioParam(stored);
  testsupport::TempDir dir;
  meetingcore::LocalRecordParam record;
  record.values[0] = 4;
  record.values[1] = 1;
  record.values[3] = 1;
  record.strRecordFolder = Wide(dir.path());
  config->WriteLocalRecordParam(record);
  ASSERT_EQ(r.m.av->StartRecord(), meetingcore::MediaStreamManager::kRecordStarted);
  ASSERT_EQ(r.m.av->GetRecordState(), 2);

  program.SetSound({L"Desk Mic", L"USB Mic"}, {});
  EXPECT_TRUE(r.audioCalls.Saw("RecordPaused"));
  EXPECT_EQ(r.m.av->GetRecordState(), 1);
  EXPECT_TRUE(config->ReadAudioParam()->strPlayDevName.empty());

  r.audioCalls.calls.clear();
  program.SetSound({L"Desk Mic", L"USB Mic"}, {L"USB Speaker"});
  EXPECT_TRUE(r.audioCalls.Saw("Play(+1,-0)"));
  EXPECT_FALSE(r.audioCalls.Saw("RecordPaused"));
  EXPECT_EQ(r.m.av->GetRecordState(), 2) << "resumed";
  EXPECT_EQ(config->ReadAudioParam()->strPlayDevName, L"USB Speaker");
  r.m.av->StopRecord();
}

// ---- receiving members' sound ----

// A meeting logged in to the kit's media processor, with multi-language set as asked and
// members who broadcast on their main audio channel.
struct ReceivingMeeting : RoomMeeting {
  explicit ReceivingMeeting(bool multiLanguage) {
    m.LogIn(&login, 1);
    meetingcore::MeetingConfig* config = data->GetMeetingConfig();
    meetingcore::RoomInfo info = config->ReadRoomInfo() ? *config->ReadRoomInfo() : meetingcore::RoomInfo{};
    info.bEnableMultiLanguage = multiLanguage ? 1 : 0;
    config->WriteRoomInfo(info);
  }
  void AddMember(uint32_t id, const std::wstring& language) {
    meetingcore::RoomUserInfo user;
    user.dwUserID = id;
    user.strLanguage = language;
    user.audioChannel.bID = 0;
    Users()->AddUser(user);
  }
  meetingcore::RoomUserInfo Member(uint32_t id) {
    meetingcore::RoomUserInfo user;
    EXPECT_TRUE(Users()->CopyUser(id, &user));
    return user;
  }
  // The member's main audio received, as the media processor was told.
  void Receive(uint32_t id) {
    const meetingcore::RoomUserInfo user = Member(id);
    ASSERT_NE(m.av->RecvAudio(id, &user, 2, 0, false), 0u);
  }
  // What the media processor was told about audio since the trace was cleared, the
  // source id of a start left out.
  static std::vector<std::string> AudioCalls() {
    std::vector<std::string> out;
    for (std::string call : Kit().Trace().CallsOf("MultiAVMP.")) {
      const size_t media = call.find(',');
      if (media == std::string::npos || call.compare(media, 3, ",1,") != 0) continue;
      if (call.rfind("MultiAVMP.StartRecvMedia(", 0) == 0) call = call.substr(0, call.rfind(',', call.rfind(',') - 1)) + ")";
      out.push_back(call);
    }
    return out;
  }
  LoginRecorder login;
};

// A member's audio state reaches its observer call and the matching reception: 2 starts
// it, 1 and 0 stop it and leave that state in the member's record.
TEST(AVShareActions, AMembersAudioStateIsReceivedAsItsObserverCallSays) {
  const struct {
    uint8_t state;
    bool receiving;  // before the state arrives
    std::string call;
    std::vector<std::string> media;
  } cases[] = {
      {2, false, "On(22)", {"MultiAVMP.StartRecvMedia(22,1,0)"}},
      {1, true, "Wait(22)", {"MultiAVMP.StopRecvMedia(22,1,0)"}},
      {0, true, "Off(22)", {"MultiAVMP.StopRecvMedia(22,1,0)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.state));
    ReceivingMeeting r(false);
    ASSERT_NE(r.audio, nullptr);
    r.AddMember(22, L"en");
    if (c.receiving) r.Receive(22);
    Kit().Trace().Clear();
    r.audioCalls.calls.clear();
    r.audio->OnUserAudioState(r.Member(22), c.state);
    EXPECT_EQ(r.audioCalls.calls, std::vector<std::string>{c.call});
    EXPECT_EQ(ReceivingMeeting::AudioCalls(), c.media);
    EXPECT_EQ(r.Member(22).audioChannel.bState, c.state);
  }
}

// Which members' sound the media processor receives in a multi-language room: the
// speakers of the local member's receive language (letter case aside) and, for a
// listener, the interpreters into it; an interpreter hears no other interpreter. Each
// case starts the other way round, so that the choice must call the media processor.
TEST(AVShareActions, InterpretationChannelsAreReceivedAsTheReceiveLanguagesSay) {
  struct Case {
    const char* what;
    bool localInterprets;
    bool interpreter;
    std::wstring local, other;  // receive languages; an interpreter's is its target
    bool paused;
  };
  const Case cases[] = {
      {"listener, speaker, equal", false, false, L"en", L"en", false},
      {"listener, speaker, case only", false, false, L"en", L"EN", false},
      {"listener, speaker, different", false, false, L"en", L"de", true},
      {"listener, interpreter, equal", false, true, L"fr", L"fr", false},
      {"listener, interpreter, different", false, true, L"en", L"fr", true},
      {"interpreter, interpreter, equal", true, true, L"fr", L"fr", true},
      {"interpreter, speaker, equal", true, false, L"en", L"en", false},
      {"interpreter, speaker, different", true, false, L"en", L"de", true},
  };
  constexpr uint32_t kOther = 31;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReceivingMeeting r(true);
    ASSERT_NE(r.audio, nullptr);
    meetingcore::TranslateEngine* engine = r.data->GetTranslateEngine();
    ASSERT_NE(engine, nullptr);
    meetingcore::RoomUserInfo local = r.Local();
    local.strLanguage = c.local;
    ASSERT_TRUE(r.Users()->UpdateUser(local));
    r.AddMember(kOther, c.interpreter ? L"xx" : c.other);
    std::map<uint32_t, meetingcore::TranslateInfo> interpreters;
    if (c.localInterprets) {
      interpreters[local.dwUserID].dwUserID = local.dwUserID;
      interpreters[local.dwUserID].dstLanguage.strCode = L"fr";
    }
    if (c.interpreter) {
      interpreters[kOther].dwUserID = kOther;
      interpreters[kOther].dstLanguage.strCode = c.other;
    }
    engine->SetTranslateMap(interpreters, true);
    ASSERT_EQ(engine->IsTranslateUser(local.dwUserID), c.localInterprets);
    if (c.paused) r.Receive(kOther);
    engine->AddAudio({kOther, uint8_t(c.interpreter ? 1 : 0), 0, uint8_t(c.paused ? 0 : 1)});
    Kit().Trace().Clear();
    r.audio->OnUpdateReceiveAudio();
    const std::string media = c.paused ? "MultiAVMP.StopRecvMedia(31,1,0)" : "MultiAVMP.StartRecvMedia(31,1,0)";
    EXPECT_EQ(ReceivingMeeting::AudioCalls(), std::vector<std::string>{media});
    EXPECT_EQ(engine->GetTranslateAudioMap().at(kOther).pause != 0, c.paused);
    engine->RemoveAudio(kOther);
  }
}

// ---- audio test ----

TEST(AVShareActions, TheAudioTestsResultsReachTheObservers) {
  RoomMeeting r;
  ASSERT_NE(r.audio, nullptr);
  meetingcore::AudioTestImpl* test = Components().GetAudioTest();
  ASSERT_NE(test, nullptr);
  test->EnableHowlDetect(true);
  IAudioDeviceCallback* callback = test;
  callback->OnDelayDetect(2, 120);
  callback->OnHowlChanged(1);
  Pump();
  EXPECT_EQ(r.audioCalls.calls, (std::vector<std::string>{"Playing(2)", "Howl(1)"}));
  test->EnableHowlDetect(false);
}

}  // namespace avactions
}  // namespace avdevicestest
