// A meeting's AV share component over the application's AV devices and the kit's media
// processor: set-up and its refusals, the media processor's login result and later
// state messages on the meeting pump, device messages posted from other threads,
// logout and release, and the room's lifecycle steps that drive them.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/WVncMP/VncHostConfig.h"
#include "gantrel/framework/iconfigcenter.h"
#include "tests/support/FakeComponents.h"
#include "tests/support/ScriptedAssistant.h"
#include "tests/winavdevices/AVDeviceKit.h"
#include "tests/winavdevices/AVShareMeeting.h"
#include "windows/client/base/AppMsgPump.h"
#include "windows/client/meetingcore/AVShareComponent.h"
#include "windows/client/meetingcore/AVShareUtil.h"
#include "windows/client/meetingcore/AppShareComponent.h"
#include "windows/client/meetingcore/MeetingApplication.h"
#include "windows/client/meetingcore/MeetingConfig.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingRoom.h"
#include "windows/client/meetingcore/MeetingRoomActions.h"
#include "windows/client/meetingcore/RolePermissionEngine.h"
#include "windows/client/meetingcore/StreamMsgProcessor.h"

namespace avdevicestest {
namespace {

using meetingcore::AVShareComponent;

// Each test builds a Meeting over the shared kit, drives its component m.av, and runs Pump() so
// that posted messages are handled on the test's thread. The outcome is then read from three
// records: the listeners below, the kit's call trace and the log. Trace and log belong to the
// whole program, so a test clears the trace or notes the log's length just before the step it
// judges. A login goes through StartLogin or LogIn, whose scripted processor reports a value that
// counts only once the pump has run. Tests that change the microphones, the cameras or the stored
// default camera put them back for the tests after them.
class AudioListener final : public meetingcore::IAudioDeviceChangeNotify {
 public:
  // Counts the calls and keeps only the added microphones of the latest one, so a burst can be
  // checked both for its number and for its last content. Plain members are enough: the component
  // makes these calls from the pump, which the tests run on their own thread.
  void OnAudioDeviceChange(const std::list<std::wstring>& capAdded, const std::list<std::wstring>&,
                           const std::list<std::wstring>&, const std::list<std::wstring>&) override {
    ++calls;
    lastCapAdded = capAdded;
  }
  int calls = 0;
  std::list<std::wstring> lastCapAdded;
};

// Takes both video interfaces so that one object can be set as both listeners. The defaults are
// kept as a list in order of arrival, because a repeated or unexpected default would be hidden if
// only the last id were stored.
class VideoListener final : public meetingcore::IVideoDeviceChangeNotify,
                            public meetingcore::IDefaultVideoDeviceChangeNotify {
 public:
  void OnVideoDeviceChange(const std::list<meetingcore::VideoCaptureDeviceInfo>& added,
                           const std::list<meetingcore::VideoCaptureDeviceInfo>&) override {
    ++changes;
    lastAdded = added.size();
  }
  void OnDefaultVideoDeviceChange(int32_t deviceId) override { defaults.push_back(deviceId); }
  int changes = 0;
  size_t lastAdded = 0;
  std::vector<int32_t> defaults;
};

// The cast holds only because the kit supplies the application's audio device. It opens the fake's
// setters and its softMute field to the tests, which release nothing for the pointer they get.
testsupport::FakeAudioDevice* AppAudio() {
  return static_cast<testsupport::FakeAudioDevice*>(Components().GetAVDevice()->GetAudioDevice());
}

// rfind with position 0 can match only at the start of a call. "AudioDevice.Stop" therefore covers
// StopPlay and StopCapture, while "MultiAVMP.Initialize(connection,AudioDevice" is not taken for a
// call of the audio device.
bool Traced(const std::string& prefix) {
  const std::vector<std::string> calls = Kit().Trace().Calls();
  return std::any_of(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
}

// The index of the first matching call, or the number of calls when there is none, so an absent
// call sorts after all that were made. EXPECT_LT(a, b) thus proves that a was made, but says
// nothing about b being there; where that matters, b needs a check of its own. Two indexes compare
// only while the trace is not cleared between them.
size_t TraceIndex(const std::string& prefix) {
  const std::vector<std::string> calls = Kit().Trace().Calls();
  for (size_t i = 0; i < calls.size(); ++i)
    if (calls[i].rfind(prefix, 0) == 0) return i;
  return calls.size();
}

size_t LogIndex(const std::string& part, size_t from = 0) {
  const std::vector<std::string> lines = Log().Lines();
  for (size_t i = from; i < lines.size(); ++i)
    if (lines[i].find(part) != std::string::npos) return i;
  return lines.size();
}

// The same text serves as unique id and as name, so a test can choose by one word whether the
// camera matches a stored default.
meetingcore::VideoCaptureDeviceInfo Camera(int32_t id, const wchar_t* uniqueId) {
  meetingcore::VideoCaptureDeviceInfo info;
  info.nDevIndex = id;
  // wcsncpy writes no terminator when the source fills the whole count, so one element is left
  // over for it; a shorter text such as "cam-x" is padded with zeros.
  std::wcsncpy(info.szUniqueId, uniqueId, kVideoDeviceTextChars - 1);
  std::wcsncpy(info.szName, uniqueId, kVideoDeviceTextChars - 1);
  return info;
}

// Each case takes one precondition away and leaves the other argument valid, so the refusal can
// only come from that one. The third case passes a wrapper that is not null itself, which a test
// of the pointer alone would let through.
TEST(AVShareComponent, InitRefusesWhatItCannotWorkWith) {
  Meeting m;
  ASSERT_NE(m.av, nullptr) << "the meeting's own component was set up";
  commonutil::AppMsgPump detached;  // holds no pump
  struct Case {
    const char* behaviour;
    commonutil::AppMsgPump* pump;
    meetingcore::IMeetingDataContainer* container;
  };
  const Case cases[] = {
      {"no pump", nullptr, m.application->GetDataContainer()},
      {"no container", Components().GetAppMsgPump(), nullptr},
      {"a pump wrapper without a pump", &detached, m.application->GetDataContainer()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.behaviour);
    const size_t logged = Log().Lines().size();
    auto component = std::make_unique<AVShareComponent>();
    EXPECT_EQ(component->Init(c.pump, c.container), E_FAIL);
    EXPECT_EQ(Log().Lines().size(), logged) << "nothing is logged";
    // Destroyed before the device change is raised: if a refused Init had left the component in
    // the application's observer lists, the change would now call into a dead object.
    component.reset();
    // Device changes after the refused component went reach no one and crash nothing.
    Components().GetAppAVDevice()->OnSystemDefaultDeviceChange();
    Pump();
  }
}

// The notify gets the resulting state and not the reported value: a report of 2 must give
// {kLoggedIn}. The audio source and the video set-up follow the same decision, so a single flag
// per case covers both.
TEST(AVShareComponent, FirstLoginResultDecidesTheStateAndTheMediaSetUp) {
  struct Case {
    const char* behaviour;
    uint64_t value;
    int32_t state;
    bool audioSource;
  };
  const Case cases[] = {
      {"0 is a failed login: nothing is set up", 0, AVShareComponent::kLoginFailed, false},
      {"1 is success", 1, AVShareComponent::kLoggedIn, true},
      {"any other non-zero value is success too", 2, AVShareComponent::kLoggedIn, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.behaviour);
    Meeting m;
    ASSERT_NE(m.av, nullptr);
    LoginRecorder notify;
    auto scripted = m.StartLogin(&notify);
    EXPECT_EQ(m.av->GetLoginState(), AVShareComponent::kNotLoggedIn) << "pending until the result arrives";
    // Cleared between the start of the login and its result, so the calls checked below come from
    // handling the result and not from creating the processor.
    Kit().Trace().Clear();
    const size_t logged = Log().Lines().size();
    scripted->Report(c.value);
    Pump();
    EXPECT_EQ(m.av->GetLoginState(), c.state);
    EXPECT_EQ(notify.results, std::vector<int32_t>{c.state});
    EXPECT_EQ(Traced("MultiAVMP.AddSource(1,0,AudioDevice"), c.audioSource);
    EXPECT_EQ(LogIndex("Finished initialize video device.", logged) < Log().Lines().size(), c.audioSource);
    EXPECT_LT(LogIndex("AVShareComponent::HandleProcess:MEETING_MSG_AVMP_NOTIFY " + std::to_string(c.value) + ".",
                       logged),
              Log().Lines().size());
  }
}

// The steps run on one meeting, so the expected changes are running totals: the first 2 makes 1,
// then 3, 0 and 1 leave it there, and the last 2 makes 2. Even 0, which as a first result is a
// failed login, no longer alters the state.
TEST(AVShareComponent, AfterTheFirstResultOnlyValueTwoReachesTheNotify) {
  Meeting m;
  ASSERT_NE(m.av, nullptr);
  LoginRecorder notify;
  auto scripted = m.LogIn(&notify, 1);
  struct Step {
    uint64_t value;
    int changes;
  };
  const Step steps[] = {{2, 1}, {3, 1}, {0, 1}, {1, 1}, {2, 2}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.value);
    scripted->Report(s.value);
    Pump();
    EXPECT_EQ(notify.changes, s.changes);
    EXPECT_EQ(notify.results, std::vector<int32_t>{AVShareComponent::kLoggedIn}) << "no second result";
    EXPECT_EQ(m.av->GetLoginState(), AVShareComponent::kLoggedIn);
  }
}

// The processor rides the connection it was given: the utility's login reports success
// through the pump, and the component sets its audio source up on it.
TEST(AVShareComponent, TheUtilityLoginReportsSuccessThroughThePump) {
  Meeting m;
  ASSERT_NE(m.av, nullptr);
  LoginRecorder notify;
  Kit().Trace().Clear();
  const size_t logged = Log().Lines().size();
  // True means only that the login was started. Initialize has already been called when this
  // returns, which is why it is checked before Pump(), while the state, the notify and the audio
  // source wait for the result message.
  ASSERT_TRUE(m.av->LoginMultiAVMP(&m.connection, &notify));
  EXPECT_TRUE(Traced("MultiAVMP.Initialize(connection,AudioDevice,VideoRenderManager"));
  EXPECT_TRUE(notify.results.empty()) << "the result comes as a message";
  Pump();
  EXPECT_EQ(notify.results, std::vector<int32_t>{AVShareComponent::kLoggedIn});
  EXPECT_EQ(m.av->GetLoginState(), AVShareComponent::kLoggedIn);
  EXPECT_LT(LogIndex("AVShareComponent::HandleProcess:MEETING_MSG_AVMP_NOTIFY 1.", logged), Log().Lines().size());
  EXPECT_TRUE(Traced("MultiAVMP.AddSource(1,0,AudioDevice"));
  ASSERT_NE(m.av->GetMultiAVMP(), nullptr);
  EXPECT_TRUE(Traced("Kit.Create(MultiAVMP)"));
}

// With the room's screen share over the media connection, the processor gets the screen
// share's render manager, which answers only its own interface id.
TEST(AVShareComponent, TheProcessorGetsTheScreenShareRenderManagerWhenTheRoomSharesOverIt) {
  // QueryInterface hands over a reference, which the Release at the end gives back.
  IConfigCenter* center = nullptr;
  ASSERT_TRUE(SUCCEEDED(
      Components().GetComponentFactory()->QueryInterface(IID_IConfigCenter, reinterpret_cast<void**>(&center))));
  // The switch holds for the whole program, so it is set back to "false" at the end. The meeting
  // lives in an inner block so that it has gone by then.
  ASSERT_TRUE(center->Set("jwp.ss2.enable", "true"));
  {
    Meeting m;
    ASSERT_NE(m.av, nullptr);
    meetingcore::RoomSrvInfo servers;
    servers.bSupportJWP = 1;
    // Written before the login, because the render manager is an argument of the processor's
    // Initialize and so has to be chosen by the time of that call.
    m.application->GetDataContainer()->GetMeetingConfig()->WriteRoomSrvInfo(servers);
    LoginRecorder notify;
    Kit().Trace().Clear();
    ASSERT_TRUE(m.av->LoginMultiAVMP(&m.connection, &notify));
    // The comma at the end makes VNCRenderManager a complete fourth argument. A prefix that
    // stopped after VideoRenderManager would match with or without the screen share's manager.
    EXPECT_TRUE(Traced("MultiAVMP.Initialize(connection,AudioDevice,VideoRenderManager,VNCRenderManager,"))
        << ::testing::PrintToString(Kit().Trace().CallsOf("MultiAVMP."));
    Pump();
  }
  center->Set("jwp.ss2.enable", "false");
  center->Release();
}

// The first login is there to have a processor made; the logout keeps it. The second login
// therefore gets as far as the utility's own check of the connection, whose log line is expected,
// instead of ending earlier. The pump still runs after the refusal, so that a result posted by
// mistake would show.
TEST(AVShareComponent, NullConnectionWithAProcessorAlreadyMadeIsRefused) {
  Meeting m;
  ASSERT_NE(m.av, nullptr);
  LoginRecorder first;
  ASSERT_TRUE(m.av->LoginMultiAVMP(&m.connection, &first));
  Pump();
  m.av->LogoutMultiAVMP();
  const size_t logged = Log().Lines().size();
  LoginRecorder second;
  EXPECT_FALSE(m.av->LoginMultiAVMP(nullptr, &second));
  Pump();
  EXPECT_EQ(m.av->GetLoginState(), AVShareComponent::kNotLoggedIn);
  EXPECT_TRUE(second.results.empty()) << "no result message follows";
  EXPECT_LT(LogIndex("AVShareUtil::Login() error, jwp = nullptr.", logged), Log().Lines().size());
}

TEST(AVShareComponent, RoomWithoutAudioAndVideoLogsInNothing) {
  Meeting m;
  ASSERT_NE(m.av, nullptr);
  meetingcore::MeetingConfig* config = m.application->GetDataContainer()->GetMeetingConfig();
  // Changes a copy of the stored configuration and writes it back, so the room's other settings
  // stay as they were. Both flags have to be off for this refusal: with either one on, the
  // condition in the expected log line does not hold.
  meetingcore::RoomConfig room = *config->ReadRoomConfig();
  room.bEnableAudio = 0;
  room.bEnableVideo = 0;
  config->WriteRoomConfig(room);
  Kit().Trace().Clear();
  const size_t logged = Log().Lines().size();
  LoginRecorder notify;
  EXPECT_FALSE(m.av->LoginMultiAVMP(&m.connection, &notify));
  Pump();
  // The refusal comes before a processor is created, so nothing has to be undone and no result can
  // arrive later.
  EXPECT_FALSE(Traced("Kit.Create(MultiAVMP)"));
  EXPECT_TRUE(notify.results.empty());
  EXPECT_LT(LogIndex("AVShareComponent::LoginMultiAVMP !roomCfg->enable_audio && !roomCfg->enable_video .", logged),
            Log().Lines().size());
}

TEST(AVShareComponent, RenderManagerFailureEndsTheLoginWithBothLines) {
  Meeting m;
  ASSERT_NE(m.av, nullptr);
  Kit().FailCreation("VideoRenderManager");
  const size_t logged = Log().Lines().size();
  LoginRecorder notify;
  // The answer is kept in a variable so that the kit's failure can be lifted at once, before
  // anything else asks the kit for a component.
  const bool loggedIn = m.av->LoginMultiAVMP(&m.connection, &notify);
  Kit().ClearFailures();
  EXPECT_FALSE(loggedIn);
  Pump();
  EXPECT_TRUE(notify.results.empty());
  EXPECT_EQ(m.av->GetRemoteRenderManager(), nullptr);
  // The step that failed logs first and the login that called it second. The two comparisons
  // together also prove that both lines exist, since an absent line would have the index of the
  // log's end.
  const size_t render = LogIndex("Create Remote VideoRenderManager Failed.", logged);
  const size_t multi = LogIndex("Initializing multiavmp CreateRemoteRenderComponent Fail.", logged);
  EXPECT_LT(render, multi);
  EXPECT_LT(multi, Log().Lines().size());
}

TEST(AVShareComponent, RestartCaptureRunsOnlyWhileLoggedIn) {
  Meeting m;
  ASSERT_NE(m.av, nullptr);
  LoginRecorder notify;
  auto scripted = m.StartLogin(&notify);
  // One restart request made from a foreign thread. The join before Pump() makes sure the message
  // is posted by the time the pump looks. The clearing keeps a capture started by the login itself
  // from counting, and the answer is true only if the message was handled and the capture really
  // started.
  auto restart = [&] {
    Kit().Trace().Clear();
    const size_t logged = Log().Lines().size();
    std::thread monitor([&] { m.av->OnRestartAudioCapture(); });
    monitor.join();
    Pump();
    return LogIndex("MEETING_MSG_RESTART_AUDIO_CAPTURE_NOTIFY.", logged) < Log().Lines().size() &&
           Traced("AudioDevice.StartCapture(");
  };
  EXPECT_FALSE(restart()) << "before the login result";
  scripted->Report(1);
  Pump();
  EXPECT_TRUE(restart()) << "logged in";
  m.av->LogoutMultiAVMP();
  EXPECT_FALSE(restart()) << "after the logout";
}

// Two kinds of messages are told apart: 1014, sent when the system's default device changes, and
// 1006, sent when the device lists change. Both make the component copy the program's lists again,
// but only the second registers the audio source anew and tells the listener.
TEST(AVShareComponent, DefaultDeviceChangeResyncsButOnlyADeviceChangeReAddsTheSource) {
  Meeting m;
  ASSERT_NE(m.av, nullptr);
  LoginRecorder notify;
  m.LogIn(&notify, 1);
  AudioListener listener;
  m.av->SetAudioDeviceChangeListener(&listener);
  meetingcore::AppAVDevice* devices = Components().GetAppAVDevice();
  const std::vector<std::wstring> before = m.av->CapDeviceNames();

  // The lists change without a device message reaching the component, then the
  // system's default device changes.
  devices->RemoveAudioDeviceChangeNotify(m.av);
  AppAudio()->SetMicrophones({L"Desk Mic", L"USB Mic", L"Headset Mic"});
  // The program reads the three microphones now, while the component is out of its observer list,
  // so the meeting still holds the old two. Subscribed again afterwards, it can learn of the third
  // only through the 1014 message that follows.
  devices->OnDeviceChange(false);
  devices->AddAudioDeviceChangeNotify(m.av);
  Kit().Trace().Clear();
  devices->OnSystemDefaultDeviceChange();
  Pump();
  EXPECT_NE(m.av->CapDeviceNames(), before) << "1014 takes the new lists";
  EXPECT_EQ(m.av->CapDeviceNames().size(), 3u);
  EXPECT_FALSE(Traced("MultiAVMP.AddSource(1")) << "1014 does not re-add the audio source";
  EXPECT_EQ(listener.calls, 0);

  AppAudio()->SetMicrophones({L"Desk Mic", L"USB Mic"});
  devices->OnDeviceChange(false);
  Pump();
  EXPECT_EQ(m.av->CapDeviceNames().size(), 2u);
  // The trace was last cleared before the 1014 message, and that message was shown to add no
  // source, so this AddSource belongs to the device change. The old source has to go before the
  // new one is registered under the same numbers.
  EXPECT_LT(TraceIndex("MultiAVMP.RemoveSource(1,0)"), TraceIndex("MultiAVMP.AddSource(1,0,AudioDevice"));
  EXPECT_TRUE(Traced("MultiAVMP.AddSource(1,0,AudioDevice")) << "1006 audio re-adds it";
  EXPECT_EQ(listener.calls, 1);
  // The listener is declared after the meeting and so is destroyed before it; the component must
  // not be left with its address.
  m.av->SetAudioDeviceChangeListener(nullptr);
}

// A microphone change before any login takes the new lists, registers nothing with a
// processor that is not there yet and reports no failure.
TEST(AVShareComponent, AMicrophoneChangeBeforeTheLoginRegistersNothingAndFailsNothing) {
  Meeting m;
  ASSERT_NE(m.av, nullptr);
  meetingcore::AppAVDevice* devices = Components().GetAppAVDevice();
  Kit().Trace().Clear();
  // A count instead of an index, because the log may already hold this line from earlier tests;
  // what matters is that the number does not grow.
  const size_t failures = Log().CountContaining("add audio device failed.");
  AppAudio()->SetMicrophones({L"Desk Mic", L"USB Mic", L"Headset Mic"});
  devices->OnDeviceChange(false);
  Pump();
  EXPECT_EQ(m.av->CapDeviceNames().size(), 3u) << "the change reached the meeting";
  EXPECT_FALSE(Traced("MultiAVMP.AddSource(1")) << "no processor to register with";
  EXPECT_FALSE(Traced("MultiAVMP.RemoveSource(1")) << "no processor to register with";
  EXPECT_EQ(Log().CountContaining("add audio device failed."), failures);
  // Gives the program its usual two microphones back, and lets this meeting handle the change
  // while it still exists.
  AppAudio()->SetMicrophones({L"Desk Mic", L"USB Mic"});
  devices->OnDeviceChange(false);
  Pump();
}

// Ids are given from 41 on in the order of the list. With cam-a and cam-x added, cam-x is 42 and
// becomes the default; with cam-x twice, 41 is taken and 42 is not reported as well. The
// comparison with the stored text is exact, so CAM-X is ignored.
TEST(AVShareComponent, AddedCamerasMatchingTheStoredDefaultPickOnlyTheFirst) {
  struct Case {
    const char* behaviour;
    std::vector<const wchar_t*> added;
    std::vector<int32_t> defaults;
  };
  const Case cases[] = {
      {"neither matches", {L"cam-a", L"cam-b"}, {}},
      {"both match: only the first becomes default", {L"cam-x", L"cam-x"}, {41}},
      {"the second matches", {L"cam-a", L"cam-x"}, {42}},
      {"a case difference is no match", {L"CAM-X"}, {}},
  };
  meetingcore::ISettingsStore* settings = Components().GetLocalSettings();
  ASSERT_NE(settings, nullptr);
  // The setting is shared by all meetings of the program, so it is written once for all the cases
  // and emptied again after the loop.
  ASSERT_TRUE(settings->SetString(L"User.Default.Video.Capture", L"cam-x"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.behaviour);
    Meeting m;
    ASSERT_NE(m.av, nullptr);
    VideoListener listener;
    m.av->SetVideoDeviceChangeListener(&listener);
    m.av->SetDefaultVideoDeviceListener(&listener);
    std::list<meetingcore::VideoCaptureDeviceInfo> added;
    int32_t id = 41;
    for (const wchar_t* unique : c.added) added.push_back(Camera(id++, unique));
    std::thread watcher([&] { m.av->OnVideoDeviceChange(added, {}); });
    watcher.join();
    Pump();
    EXPECT_EQ(listener.defaults, c.defaults);
    // One message is one change however many cameras it carries: two added cameras give changes 1
    // and lastAdded 2.
    EXPECT_EQ(listener.changes, 1);
    EXPECT_EQ(listener.lastAdded, c.added.size());
    if (!c.defaults.empty()) {
      EXPECT_EQ(m.av->GetCurrentVideoDevice(), c.defaults.front());
    }
  }
  settings->SetString(L"User.Default.Video.Capture", L"");
}

// After a camera change the meeting's camera takes the meeting's parameters again, once:
// the meetings told of them apply nothing more.
TEST(AVShareComponent, ACameraChangeGivesTheMeetingsCameraItsParametersOnce) {
  Meeting m;
  ASSERT_NE(m.av, nullptr);
  meetingcore::AppAVDevice* devices = Components().GetAppAVDevice();
  ASSERT_NE(devices, nullptr);
  // Takes the id from the program's list, since the ids are the kit's own and need not start at 0.
  // A negative answer would mean that there is no camera to test with.
  const int camera = devices->GetVideoDeviceIDByIndex(0);
  ASSERT_GE(camera, 0);
  m.av->OnSetDefaultVideoDevice(camera);
  ASSERT_EQ(m.av->GetCurrentVideoDevice(), camera);
  meetingcore::MeetingConfig* config = m.application->GetDataContainer()->GetMeetingConfig();
  ASSERT_NE(config, nullptr);
  meetingcore::VideoParam param;
  param.nCapDevId = camera;
  param.nWidth = 640;
  param.nHeight = 480;
  param.nFrameRate = 15;
  config->WriteVideoParam(uint8_t(camera), param);
  Kit().Trace().Clear();
  // Both lists are empty, so no camera comes or goes and no stored default can match; whatever is
  // applied now is due to the change message itself.
  std::thread watcher([&] { m.av->OnVideoDeviceChange({}, {}); });
  watcher.join();
  Pump();
  // The clear above leaves out the parameters applied when the camera was chosen. A count of 0
  // would mean that the camera kept its old settings after the change, and 2 that a second path
  // applies them again.
  size_t taken = 0;
  for (const std::string& call : Kit().Trace().CallsOf("VideoDevice"))
    if (call.find(".SetParam(") != std::string::npos) ++taken;
  EXPECT_EQ(taken, 1u);
  config->RemoveVideoParam(uint8_t(camera));
}

// The playback device is shared with the rest of the program, so a logout must not leave it
// silent. A soft mute or a volume of 0 is answered with 80, even where the muted volume was 40; a
// volume that can already be heard is kept.
TEST(AVShareComponent, LogoutLeavesAnAudiblePlayBehind) {
  struct Case {
    const char* behaviour;
    bool softMuted;
    int32_t volume;
    bool mutedAfter;
    int32_t volumeAfter;
  };
  const Case cases[] = {
      {"soft-muted at 40: un-muted at 80", true, 40, false, 80},
      {"un-muted at 0: set to 80", false, 0, false, 80},
      {"un-muted at 40: left alone", false, 40, false, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.behaviour);
    Meeting m;
    ASSERT_NE(m.av, nullptr);
    LoginRecorder notify;
    m.LogIn(&notify, 1);
    testsupport::FakeAudioDevice* audio = AppAudio();
    // Set after the login, so that nothing the login does to the playback can alter the starting
    // values of the case.
    audio->softMute = c.softMuted;
    audio->SetDevicePlayVolume(c.volume);
    Kit().Trace().Clear();
    m.av->LogoutMultiAVMP();
    EXPECT_EQ(audio->softMute, c.mutedAfter);
    uint32_t volume = 0;
    audio->GetPlayVolume(&volume, nullptr, nullptr);
    EXPECT_EQ(int32_t(volume), c.volumeAfter);
    const size_t stop = TraceIndex("AudioDevice.StopPlay");
    // The order at the end is capture, then playback. The volume is corrected before the playback
    // stops, and the third case expects no such call, so it is left out of that comparison.
    EXPECT_LT(TraceIndex("AudioDevice.StopCapture"), stop);
    if (c.volumeAfter != c.volume) {
      EXPECT_LT(TraceIndex("AudioDevice.SetPlayVolume(80)"), stop);
    }
    EXPECT_EQ(m.av->GetLoginState(), AVShareComponent::kNotLoggedIn);
  }
}

TEST(AVShareComponent, LogoutStopsTheRecordingBeforeTheDevices) {
  Meeting m;
  LoginRecorder notify;
  m.LogIn(&notify, 1);
  ASSERT_EQ(m.av->GetLoginState(), AVShareComponent::kLoggedIn);
  testsupport::TempDir dir;
  meetingcore::LocalRecordParam record;
  record.values[0] = 4;  // sound only, recorded here
  record.values[1] = 1;
  record.values[3] = 1;
  record.strRecordFolder = Wide(dir.path());
  m.application->GetDataContainer()->GetMeetingConfig()->WriteLocalRecordParam(record);
  ASSERT_EQ(m.av->StreamManager().StartRecord(), meetingcore::MediaStreamManager::kRecordStarted);
  Kit().Trace().Clear();
  m.av->LogoutMultiAVMP();
  const size_t stopped = TraceIndex("ScreenRecorder.StopRecord");
  // Without this, an index equal to the number of calls would only appear as a wrong order below;
  // here it says plainly that the recorder was never stopped.
  ASSERT_LT(stopped, Kit().Trace().Calls().size());
  EXPECT_LT(stopped, TraceIndex("AudioDevice.StopCapture"));
  EXPECT_EQ(m.av->StreamManager().GetRecordState(), 0u);
}

// Pumps the main loop until `done`, for five seconds at the most; done's last answer.
bool PumpUntil(const std::function<bool()>& done) {
  // The condition is asked before each round, so one that is already true costs no wait. The sleep
  // gives other threads time to post their work between two pumps. The condition is asked once
  // more on return, so it has to bear repeated calls.
  for (int i = 0; i < 500 && !done(); ++i) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

// A meeting logged in to its media processor whose stream link has a session of a
// scripted assistant, which answers the push's context request: what a live push needs.
struct LinkedMeeting {
  // The order matters: the meeting logs in before its stream link is fetched, and the assistant's
  // answer is prepared before it connects, so that the first context request already finds one. A
  // failed ASSERT leaves only this method, so callers wrap the call in ASSERT_NO_FATAL_FAILURE.
  void Connect() {
    m.LogIn(&notify, 1);
    ASSERT_EQ(m.av->GetLoginState(), AVShareComponent::kLoggedIn);
    link = m.av->StreamManager().Link();
    ASSERT_NE(link, nullptr);
    assistant.emplace(Components().GetComponentFactory());
    assistant->Answer(4100, {"<cmd id=\"4356\"><ContextID val=\"10001\" /><Result val=\"0\" /></cmd>"});
    // The session id from before the connection is kept, because a non-zero id alone could be an
    // older session's. If it was 0, any other id will do; if it was 5, the wait goes on until the
    // id is neither 0 nor 5.
    const uint16_t before = link->GetSessionId();
    ASSERT_TRUE(assistant->Connect(uint16_t(link->GetPort())));
    ASSERT_TRUE(PumpUntil([&] { return link->GetSessionId() != 0 && link->GetSessionId() != before; }));
  }
  // Looks at the push's bit alone, so another active stream does not count as a push.
  bool Pushing() const {
    return (m.av->StreamManager().GetActiveFlags() & meetingcore::MediaStreamManager::kPushBit) != 0;
  }

  // Members are destroyed in reverse order: first the assistant, then this reference to the link,
  // then the notify, and the meeting last. Nothing that works with the meeting is left when it
  // goes.
  Meeting m;
  LoginRecorder notify;
  std::shared_ptr<meetingcore::StreamMsgProcessor> link;
  std::optional<testsupport::ScriptedAssistant> assistant;  // made once logged in
};

// Stopping the push tells the picture listeners; each notes whether the microphone had
// already stopped, which the push still reads.
class PushSinkOrder final : public meetingcore::IWBDataSinkNotify, public meetingcore::IVNCDataSinkNotify {
 public:
  void OnWBDataSink(int32_t on) override { Note(on); }
  void OnVNCDataSink(int32_t on) override { Note(on); }
  // Atomic, because the push may report its stop from a thread other than the test's.
  std::atomic<int> stopped{0}, stoppedAfterTheDevices{0};

 private:
  // Starts are ignored. On a stop the trace is read at that very moment, so the answer is right
  // only if the trace was cleared after the push began and before the logout.
  void Note(int32_t on) {
    if (on) return;
    ++stopped;
    if (Traced("AudioDevice.StopCapture")) ++stoppedAfterTheDevices;
  }
};

TEST(AVShareComponent, LogoutStopsThePushBeforeTheDevices) {
  PushSinkOrder sinks;  // outlives the meeting that calls it
  LinkedMeeting linked;
  ASSERT_NO_FATAL_FAILURE(linked.Connect());
  Meeting& m = linked.m;
  m.av->SetWBDataSinkListener(&sinks);
  m.av->SetVNCDataSinkListener(&sinks);
  ASSERT_TRUE(m.av->StartPushLive());
  ASSERT_TRUE(PumpUntil([&] { return linked.Pushing(); }));
  Kit().Trace().Clear();
  m.av->LogoutMultiAVMP();
  EXPECT_FALSE(linked.Pushing());
  // One stop from the whiteboard picture and one from the desktop picture make 2. The zero in the
  // next check means something only because the capture is then shown to have stopped at all.
  EXPECT_EQ(sinks.stopped.load(), 2) << "both pictures stop with the push";
  EXPECT_EQ(sinks.stoppedAfterTheDevices.load(), 0) << "the push stopped after the microphone";
  ASSERT_TRUE(Traced("AudioDevice.StopCapture"));
  // The assistant's context goes too.
  EXPECT_TRUE(linked.assistant->WaitForReceived(4104, 1, 5000));
}

// A picture listener whose stop takes a while, as an action tearing its frames down does.
class SlowPictureSink final : public meetingcore::IVNCDataSinkNotify {
 public:
  void OnVNCDataSink(int32_t on) override {
    if (on) return;
    inside.store(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    // Set before inside is taken back. A thread that waits for either flag can therefore never
    // find both at 0 once the call has begun, even if it looks only after the call has ended.
    done.store(1);
    inside.store(0);
  }
  std::atomic<int> inside{0}, done{0};
};

// Clearing a listener has to be a barrier and not just a change of pointer: once it returns, the
// owner may destroy the listener. The test clears it from the main thread while another thread is
// inside the callback.
TEST(AVShareComponent, ClearingAPictureListenerWaitsForThePushsCallIntoIt) {
  SlowPictureSink sink;
  LinkedMeeting linked;
  ASSERT_NO_FATAL_FAILURE(linked.Connect());
  Meeting& m = linked.m;
  m.av->SetVNCDataSinkListener(&sink);
  ASSERT_TRUE(m.av->StartPushLive());
  ASSERT_TRUE(PumpUntil([&] { return linked.Pushing(); }));
  // The push stops on another thread while the room lets its action go.
  std::thread stopper([&] { m.av->StopPushLive(); });
  while (sink.inside.load() == 0 && sink.done.load() == 0) std::this_thread::yield();
  // The loop above has seen the callback begin, and it takes about 150 ms. A setter that did not
  // wait would return within that time and find done still at 0.
  m.av->SetVNCDataSinkListener(nullptr);
  EXPECT_EQ(sink.done.load(), 1) << "the listener was cleared while the push still called it";
  stopper.join();
}

// The host's thread hands desktop frames to the room's desktop share while the push stops
// on another thread (its callback removing the frame callback) and the room goes: no
// call reaches the action once it is gone (run under ThreadSanitizer too).
TEST(AVShareComponent, HostFramesWhileThePushStopsAndTheRoomGoes) {
  LinkedMeeting linked;
  ASSERT_NO_FATAL_FAILURE(linked.Connect());
  Meeting& m = linked.m;
  meetingcore::MeetingDataContainer* data = m.application->GetDataContainer();
  meetingcore::AppShareComponent* component = data->GetAppShareComponent();
  ASSERT_NE(component, nullptr);
  // A room of the test's own over the meeting's container, so that it can be ended at a chosen
  // moment while the meeting and the share component go on.
  auto room = std::make_unique<meetingcore::MeetingRoom>(data);
  ASSERT_TRUE(room->InitMeeting());
  auto* share = dynamic_cast<meetingcore::MeetingRoom::MeetingAppShare*>(room->GetAction(13));
  ASSERT_NE(share, nullptr);
  vnchost::VncHostConfig config;
  share->StartAppShareHost(&config, 0);
  auto* host = static_cast<testsupport::FakeVncHost*>(component->GetVncHost());
  ASSERT_NE(host, nullptr);
  ASSERT_TRUE(m.av->StartPushLive());
  ASSERT_TRUE(PumpUntil([&] { return linked.Pushing(); }));
  // Called directly instead of waiting for the push's own report; the next line confirms that the
  // frame callback is registered before any frame is sent.
  share->OnVNCDataSink(1);
  ASSERT_TRUE(component->HasFrameCallback(true));
  std::atomic<bool> stop{false};
  std::atomic<int> delivered{0};
  std::thread frames([&] {
    // The frame only points into this buffer, so the buffer lives in the sending thread for as
    // long as frames are delivered. A row is 64 * 4 = 256 bytes, and 36 rows make the size of
    // 9216.
    std::vector<uint8_t> pixels(64 * 36 * 4, 0x60);
    VncShareFrame frame;
    frame.width = 64;
    frame.height = 36;
    frame.stride = 64 * 4;
    frame.data = pixels.data();
    frame.size = uint32_t(pixels.size());
    while (!stop.load())
      if (host->DeliverFrame(frame)) delivered.fetch_add(1);
  });
  while (delivered.load() < 20) std::this_thread::yield();
  // Three threads meet here: one delivers frames, one stops the push and this one destroys the
  // room. The callback may be removed from either of the last two sides, and whichever comes
  // second must find nothing left to do.
  std::thread stopper([&] { m.av->StopPushLive(); });
  room.reset();
  stopper.join();
  EXPECT_FALSE(component->HasFrameCallback(true));
  EXPECT_FALSE(component->HasFrameCallback(false));
  // Twenty more accepted frames prove that the host's thread went on calling after the room had
  // gone. Without them the test could pass just because no frame happened to arrive in that time.
  const int after = delivered.load();
  while (delivered.load() < after + 20) std::this_thread::yield();
  // The sending thread uses the host's pointer, so it is stopped and joined before the host is.
  stop.store(true);
  frames.join();
  component->StopVncHost();
}

// The states follow from the calls: 0 is stopped, 2 recording and 1 paused. One method both pauses
// and resumes, taking 2 to 1 and 1 back to 2, and it leaves 0 alone, so it can never start a
// recording.
TEST(AVShareComponent, RecordingThroughTheComponentRestartsAStoredPlayAndPausesAndResumes) {
  struct Case {
    const char* behaviour;
    int32_t playDevice;
    bool playStarted;
  };
  const Case cases[] = {
      {"a stored play device is started again", 0, true},
      {"play device -1 leaves the playback alone", -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.behaviour);
    Meeting m;
    LoginRecorder notify;
    m.LogIn(&notify, 1);
    meetingcore::MeetingConfig* config = m.application->GetDataContainer()->GetMeetingConfig();
    meetingcore::AudioParam audio = *config->ReadAudioParam();
    audio.nPlayDevId = c.playDevice;
    config->WriteAudioParam(audio);
    testsupport::TempDir dir;
    meetingcore::LocalRecordParam record;
    record.values[0] = 4;
    record.values[1] = 1;
    record.values[3] = 1;
    record.strRecordFolder = Wide(dir.path());
    config->WriteLocalRecordParam(record);
    m.av->PauseRestoreRecord();
    EXPECT_EQ(m.av->GetRecordState(), 0) << "stopped: nothing to pause";
    // Cleared after the login, so that a playback started before the recording cannot be taken for
    // the one StartRecord begins.
    Kit().Trace().Clear();
    ASSERT_EQ(m.av->StartRecord(), meetingcore::MediaStreamManager::kRecordStarted);
    EXPECT_EQ(Traced("AudioDevice.StartPlay"), c.playStarted);
    EXPECT_EQ(m.av->GetRecordState(), 2);
    m.av->PauseRestoreRecord();
    EXPECT_EQ(m.av->GetRecordState(), 1);
    m.av->PauseRestoreRecord();
    EXPECT_EQ(m.av->GetRecordState(), 2);
    EXPECT_FALSE(m.av->GetRecordFileName().empty());
    m.av->StopRecord();
    EXPECT_EQ(m.av->GetRecordState(), 0);
  }
}

// The first logout has left the logged-in state, so the second must return before it logs or
// touches a device. The index found equals the log's size, which means that no such line was
// added.
TEST(AVShareComponent, ASecondLogoutDoesNothing) {
  Meeting m;
  ASSERT_NE(m.av, nullptr);
  LoginRecorder notify;
  m.LogIn(&notify, 1);
  m.av->LogoutMultiAVMP();
  Kit().Trace().Clear();
  const size_t logged = Log().Lines().size();
  m.av->LogoutMultiAVMP();
  EXPECT_FALSE(Traced("AudioDevice.Stop"));
  EXPECT_EQ(LogIndex("AVShareComponent::LogoutMultiAVMP", logged), Log().Lines().size());
}

// The watcher posts four messages in each of 50 rounds while the main thread is pumping, so
// posting and handling overlap. No two changes may be merged: each listener must count exactly 50.
TEST(AVShareComponent, DeviceNotificationsFromOtherThreadsArriveInOrderOnThePump) {
  Meeting m;
  ASSERT_NE(m.av, nullptr);
  AudioListener audio;
  VideoListener video;
  m.av->SetAudioDeviceChangeListener(&audio);
  m.av->SetVideoDeviceChangeListener(&video);
  constexpr int kRounds = 50;
  std::atomic<bool> done{false};
  std::thread watcher([&] {
    for (int i = 0; i < kRounds; ++i) {
      // The lists are temporaries that die when the call returns, while the message is handled
      // later on another thread, so the component has to post copies of its own.
      m.av->OnAudioDeviceChange({L"mic " + std::to_wstring(i)}, {}, {}, {});
      m.av->OnVideoDeviceChange({Camera(50 + i % 5, L"cam")}, {});
      m.av->OnSystemDefaultDeviceChange();
      m.av->OnRestartAudioCapture();
    }
    done = true;
  });
  while (!done) Pump();
  watcher.join();
  // Messages posted after the loop's last pump are still waiting, so the queue is emptied once
  // more when the watcher has ended. The last microphone seen must then be "mic 49".
  Pump();
  EXPECT_EQ(audio.calls, kRounds);
  EXPECT_EQ(video.changes, kRounds);
  EXPECT_EQ(audio.lastCapAdded, std::list<std::wstring>{L"mic " + std::to_wstring(kRounds - 1)});
  m.av->SetAudioDeviceChangeListener(nullptr);
  m.av->SetVideoDeviceChangeListener(nullptr);
}

// Both cases end in a logout with the processor still able to report. The value 2 is used because
// it would have an effect either way: as a first result it is a success, and after a login it is a
// change told to the notify.
TEST(AVShareComponent, AResultWithNoLoginWaitingSetsNothingUp) {
  struct Case {
    const char* behaviour;
    bool logInFirst;  // the result of a first login arrives before the logout
  };
  const Case cases[] = {
      {"a state change after a logout", true},
      {"the result of a login the meeting left before it came", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.behaviour);
    Meeting m;
    ASSERT_NE(m.av, nullptr);
    LoginRecorder notify;
    auto scripted = m.StartLogin(&notify);
    if (c.logInFirst) {
      scripted->Report(1);
      Pump();
      ASSERT_EQ(m.av->GetLoginState(), AVShareComponent::kLoggedIn);
    }
    m.av->LogoutMultiAVMP();
    Kit().Trace().Clear();
    // A copy, since the two cases start differently: one result after the completed login, none
    // where the meeting left first. In neither may the late report add one.
    const std::vector<int32_t> results = notify.results;
    scripted->Report(2);
    Pump();
    EXPECT_EQ(m.av->GetLoginState(), AVShareComponent::kNotLoggedIn);
    EXPECT_EQ(notify.results, results);
    EXPECT_EQ(notify.changes, 0);
    EXPECT_FALSE(Traced("MultiAVMP.AddSource(1")) << "no audio source without a login";
    EXPECT_FALSE(Traced("AudioDevice.StartCapture"));
  }
}

TEST(AVShareComponent, DeviceChangesStillQueuedWhenTheMeetingGoesAreFreed) {
  // Runs its worth under the leak checker: the copies posted here are never delivered.
  auto m = std::make_unique<Meeting>();
  ASSERT_NE(m->av, nullptr);
  std::thread watcher([&] {
    for (int i = 0; i < 4; ++i) {
      m->av->OnAudioDeviceChange({L"mic " + std::to_wstring(i)}, {L"old"}, {L"speaker"}, {});
      m->av->OnVideoDeviceChange({Camera(60 + i, L"cam")}, {Camera(70 + i, L"gone")});
    }
  });
  // The pump does not run between this join and the end of the meeting, so the four rounds of two
  // messages each are all still queued when their receiver goes.
  watcher.join();
  m.reset();
}

// The watcher keeps going through the observer lists while the meeting takes itself out of them.
// Two full passes come first, so that the watcher is certainly at work, and the twenty rounds let
// the end fall at different points of a pass.
TEST(AVShareComponent, DeviceWatcherRacingTheMeetingsEndTouchesNothingGone) {
  meetingcore::AppAVDevice* devices = Components().GetAppAVDevice();
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    auto m = std::make_unique<Meeting>();
    ASSERT_NE(m->av, nullptr);
    std::atomic<bool> stop{false};
    std::atomic<int> passes{0};
    // The application's watcher tells every meeting through its observer lists.
    std::thread watcher([&] {
      while (!stop.load()) {
        devices->OnSystemDefaultDeviceChange();
        devices->OnDeviceChange(false);
        passes.fetch_add(1);
      }
    });
    while (passes.load() < 2) Pump();
    // The meeting goes while the watcher is still running; stopping the watcher first would take
    // the race away.
    m.reset();
    stop = true;
    watcher.join();
    // Handles what was posted shortly before the end, which must no longer reach the meeting.
    Pump();
  }
}

// The valid indexes run from 0 to kActionCount - 1, and both neighbours of that range must answer
// null. An action added without raising the count makes the first check after the loop fail.
TEST(AVShareComponent, RoomActionCountCoversEveryIndexGetActionAnswers) {
  Meeting m;
  meetingcore::MeetingRoom* room = m.application->Room();
  ASSERT_NE(room, nullptr);
  ASSERT_TRUE(room->InitMeeting());
  for (int i = 0; i < meetingcore::MeetingRoom::kActionCount; ++i) EXPECT_NE(room->GetAction(i), nullptr) << i;
  EXPECT_EQ(room->GetAction(meetingcore::MeetingRoom::kActionCount), nullptr);
  EXPECT_EQ(room->GetAction(-1), nullptr);
}

TEST(AVShareComponent, RoomLifecycleSetsLogsOutAndReleasesTheComponent) {
  Meeting m;
  ASSERT_NE(m.av, nullptr);
  meetingcore::MeetingRoom* room = m.application->Room();
  ASSERT_NE(room, nullptr);
  ASSERT_TRUE(room->InitMeeting());
  // A cast to void* gives the address of the whole object. A listener and an action are different
  // base parts of the same object, so their own pointers need not be equal even when the object is
  // the same.
  auto actionAs = [&](int index) { return dynamic_cast<void*>(room->GetAction(index)); };
  // The six listeners are the new actions: audio share 15, video share 16, media
  // share 12, whiteboard share 11, application share 13.
  EXPECT_EQ(dynamic_cast<void*>(m.av->AudioDeviceChangeListener()), actionAs(15));
  EXPECT_EQ(dynamic_cast<void*>(m.av->VideoDeviceChangeListener()), actionAs(16));
  EXPECT_EQ(dynamic_cast<void*>(m.av->DefaultVideoDeviceListener()), actionAs(16));
  EXPECT_EQ(dynamic_cast<void*>(m.av->PlayVolumeChangeListener()), actionAs(12));
  EXPECT_EQ(dynamic_cast<void*>(m.av->WBDataSinkListener()), actionAs(11));
  EXPECT_EQ(dynamic_cast<void*>(m.av->VNCDataSinkListener()), actionAs(13));

  // The start turns the play's soft mute off, once the role permissions are there.
  testsupport::FakeAudioDevice* audio = AppAudio();
  // The soft mute serves as the sign of a start: the first StartMeeting must leave it on, and the
  // second, after the role permissions came, must turn it off.
  audio->softMute = true;
  room->StartMeeting();
  EXPECT_TRUE(audio->softMute) << "no start before the role permissions";
  m.application->GetDataContainer()->GetRolePermissionEngine()->UpdateInitCompleted(
      std::make_shared<meetingcore::RoleList>(), std::make_shared<meetingcore::RolePermissionTable>());
  room->StartMeeting();
  EXPECT_FALSE(audio->softMute);

  // A media processor whose login succeeds: the utility's own reports a failure.
  LoginRecorder notify;
  const auto scripted = m.LogIn(&notify, 1);
  ASSERT_EQ(m.av->GetLoginState(), AVShareComponent::kLoggedIn);
  // Kept to read the reference count after the component has released the processor. No reference
  // is taken, so a count of 1 at the end is the kit's own.
  auto* media = static_cast<testsupport::FakeMultiAVMP*>(m.av->GetMultiAVMP());
  ASSERT_NE(media, nullptr);

  Kit().Trace().Clear();
  room->LogoutMeeting();
  EXPECT_EQ(m.av->GetLoginState(), AVShareComponent::kNotLoggedIn);
  EXPECT_TRUE(Traced("AudioDevice.StopPlay"));
  EXPECT_EQ(m.av->AudioDeviceChangeListener(), nullptr);
  EXPECT_EQ(m.av->VideoDeviceChangeListener(), nullptr);
  EXPECT_EQ(m.av->DefaultVideoDeviceListener(), nullptr);
  EXPECT_EQ(m.av->PlayVolumeChangeListener(), nullptr);
  EXPECT_NE(m.av->WBDataSinkListener(), nullptr) << "logout leaves the data sinks";
  EXPECT_NE(m.av->VNCDataSinkListener(), nullptr);
  EXPECT_NE(m.av->GetAVShareUtil(), nullptr) << "logout keeps the media processor";

  // Log in again, then leave the meeting: logout, release, then the actions go.
  ASSERT_TRUE(m.av->LoginMultiAVMP(&m.connection, &notify));
  scripted->Report(1);
  Pump();
  ASSERT_EQ(m.av->GetLoginState(), AVShareComponent::kLoggedIn);
  const size_t logged = Log().Lines().size();
  // This one call has to log out first and release the data second, as the order of the two log
  // lines shows. The release is also what frees the media processor that the earlier logout had
  // kept.
  room->ExitMeeting();
  const size_t logout = LogIndex("AVShareComponent::LogoutMultiAVMP Logout.", logged);
  const size_t release = LogIndex("meetingcore::MeetingRoom::ReleaseData", logged);
  EXPECT_LT(logout, release);
  EXPECT_LT(release, Log().Lines().size());
  EXPECT_EQ(m.av->GetAVShareUtil(), nullptr);
  EXPECT_EQ(media->RefCount(), 1u) << "only the kit holds the media processor";
  // The component outlives the actions: none of its listeners may point at them.
  EXPECT_EQ(m.av->WBDataSinkListener(), nullptr);
  EXPECT_EQ(m.av->VNCDataSinkListener(), nullptr);
}


// The program's cameras as the kit's listing component reports them, restored when the
// test is done.
struct ProgramCameras {
  ProgramCameras() : lister(Kit().Videos().front()), devices(Components().GetAppAVDevice()) {}
  // Objects are destroyed in reverse order, so when this is declared first in a test, the meeting
  // has already gone by the time the cameras are restored. The stored default is emptied too,
  // because a later meeting would look for that camera.
  ~ProgramCameras() {
    Set({L"Front Camera", L"Side Camera"}, {3, 7});
    if (meetingcore::ISettingsStore* settings = Components().GetLocalSettings())
      settings->SetString(L"User.Default.Video.Capture", L"");
  }
  // Names and ids belong together by position, and both are set before the program is told to read
  // them. The pump then lets the meetings take the change, so their copies are current on return.
  void Set(const std::vector<std::wstring>& names, const std::vector<int32_t>& ids) {
    lister->SetCameras(names);
    lister->SetCameraIds(ids);
    devices->OnDeviceChange(true);
    Pump();
  }
  testsupport::FakeVideoDevice* lister;
  meetingcore::AppAVDevice* devices;
};

uint32_t RefsOf(IVideoDevice* device) { return static_cast<testsupport::FakeVideoDevice*>(device)->RefCount(); }
// A container's references: its device and its render interface, one object in the kit.
constexpr uint32_t kContainerRefs = 2;

// A meeting's devices are copies of the program's: the audio component shared with a
// reference of its own and its name lists, each camera's container with references of
// its own, so that a camera the program lets go stays alive until the meeting copies
// again, and the copies go with the meeting.
TEST(AVShareComponent, AMeetingsDeviceCopiesHoldReferencesOfTheirOwnUntilItGoes) {
  ProgramCameras cameras;
  ASSERT_NE(cameras.devices, nullptr);
  ASSERT_EQ(cameras.devices->GetVideoDeviceCount(), 2);
  testsupport::FakeAudioDevice* audio = AppAudio();
  ASSERT_NE(audio, nullptr);
  // The starting count, with no meeting yet; the meeting must add exactly one, and take it back at
  // the end.
  const uint32_t audioRefs = audio->RefCount();
  std::vector<meetingcore::VideoDeviceEntry> program;
  {
    // The probe is a copy too and holds references of its own. It ends with this block, before the
    // counts are read, so they are not part of the starting values.
    meetingcore::LocalVideoDevice probe;
    cameras.devices->CopyVideoInfo(&probe);
    program = probe.Entries();
  }
  ASSERT_EQ(program.size(), 2u);
  std::vector<uint32_t> cameraRefs;
  for (const meetingcore::VideoDeviceEntry& entry : program) cameraRefs.push_back(RefsOf(entry.videoDevice));
  IVideoDevice* side = program[1].videoDevice;
  {
    Meeting m;
    ASSERT_NE(m.av, nullptr);
    EXPECT_EQ(m.av->AudioDevice().Component(), cameras.devices->GetAudioDevice());
    EXPECT_EQ(audio->RefCount(), audioRefs + 1);
    EXPECT_EQ(m.av->CapDeviceNames(), (std::vector<std::wstring>{L"Desk Mic", L"USB Mic"}));
    EXPECT_EQ(m.av->PlayDeviceNames(), (std::vector<std::wstring>{L"Desk Speaker", L"USB Speaker"}));
    const std::vector<meetingcore::VideoDeviceEntry>& copies = m.av->VideoDevices().Entries();
    ASSERT_EQ(copies.size(), program.size());
    for (size_t i = 0; i < copies.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(copies[i].deviceId, program[i].deviceId);
      EXPECT_EQ(copies[i].videoDevice, program[i].videoDevice);
      ASSERT_NE(copies[i].videoDevice, nullptr);
      EXPECT_EQ(copies[i].renderManager, program[i].renderManager);
      EXPECT_EQ(RefsOf(copies[i].videoDevice), cameraRefs[i] + kContainerRefs) << "references of the meeting's own";
    }

    // The program lets the side camera go; until the meeting copies again, its
    // reference keeps the camera.
    side->AddRef();  // the test's, to read the count after everyone else let go
    // Done step by step instead of through Set(), which would pump at once. Without the pump the
    // program has already let the camera go while the meeting still holds its copy, and that
    // moment is what is checked.
    cameras.lister->SetCameras({L"Front Camera"});
    cameras.lister->SetCameraIds({3});
    cameras.devices->OnDeviceChange(true);
    // With a starting count of 5, for example, others is 3. The meeting made it 7 and the test's
    // own reference 8; the program's letting go leaves 6, which is 3 + 1 + 2. After the pump the
    // meeting's two are gone as well, and 4 remain.
    const uint32_t others = cameraRefs[1] - kContainerRefs;  // neither the program's nor the meeting's
    EXPECT_EQ(RefsOf(side), others + 1 + kContainerRefs) << "the meeting's still hold it";
    Pump();
    EXPECT_EQ(RefsOf(side), others + 1) << "the meeting's copy let it go";
    ASSERT_EQ(m.av->VideoDevices().Entries().size(), 1u);
    EXPECT_EQ(m.av->VideoDevices().Entries()[0].deviceId, 3);
    // Gives the test's reference back; the side camera may end here, so only the front camera is
    // looked at afterwards.
    side->Release();
  }
  EXPECT_EQ(audio->RefCount(), audioRefs) << "the meeting let the audio component go";
  EXPECT_EQ(RefsOf(program[0].videoDevice), cameraRefs[0]) << "and its camera copies";
}

// The camera the user chose is stored where every meeting looks for a returning camera:
// unplugged and plugged in again (with a new id), the meeting takes it again.
TEST(AVShareComponent, AChosenCameraUnpluggedAndPluggedInAgainIsTheMeetingsCameraAgain) {
  ProgramCameras cameras;
  ASSERT_NE(cameras.devices, nullptr);
  meetingcore::ISettingsStore* settings = Components().GetLocalSettings();
  ASSERT_NE(settings, nullptr);
  ASSERT_TRUE(settings->SetString(L"User.Default.Video.Capture", L""));
  Meeting m;
  ASSERT_NE(m.av, nullptr);
  VideoListener listener;
  m.av->SetVideoDeviceChangeListener(&listener);
  m.av->SetDefaultVideoDeviceListener(&listener);
  // The user chooses the side camera, then it is the only one left.
  ASSERT_TRUE(cameras.devices->SetDefaultVideoDevice(7));
  EXPECT_EQ(listener.defaults, std::vector<int32_t>{7}) << "the user's choice reaches the video share";
  cameras.Set({L"Side Camera"}, {7});
  EXPECT_EQ(cameras.devices->GetDefaultVideoDevice(), 7);
  // Unplugged: no camera is left to become the default.
  cameras.Set({}, {});
  ASSERT_EQ(cameras.devices->GetVideoDeviceCount(), 0);
  // Still only the user's choice: neither being the last camera left nor being unplugged may
  // report another default.
  EXPECT_EQ(listener.defaults, std::vector<int32_t>{7});
  // Plugged in again under another id.
  cameras.Set({L"Side Camera"}, {9});
  EXPECT_EQ(listener.defaults, (std::vector<int32_t>{7, 9}));
  // The id changed from 7 to 9, so the camera cannot have been found by its id. The text kept in
  // the settings is what connects the two, and the query shows that it is still "Side Camera".
  EXPECT_EQ(m.av->GetCurrentVideoDevice(), 9);
  EXPECT_EQ(cameras.devices->GetDefaultVideoDevice(), 9) << "the program finds it by the same setting";
  EXPECT_EQ(Sql("SELECT text_value FROM settings WHERE key='User.Default.Video.Capture';"), "Side Camera\n");
  m.av->SetVideoDeviceChangeListener(nullptr);
  m.av->SetDefaultVideoDeviceListener(nullptr);
}

}  // namespace
}  // namespace avdevicestest
