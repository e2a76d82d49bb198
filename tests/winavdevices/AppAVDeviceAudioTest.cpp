// The audio half of the application's AV devices over the kit's fake audio device:
// applying a parameter record, selecting and following devices, volumes and mutes, and
// the operations before a device exists.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/winavdevices/AVDeviceKit.h"
#include "windows/client/meetingcore/AVShareComponent.h"
#include "windows/client/meetingcore/MeetingApplication.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"

namespace avdevicestest {
namespace {

using meetingcore::AudioParam;

std::vector<std::string> StartsOf(testsupport::FakeAudioDevice* audio) {
  std::vector<std::string> out;
  for (const std::string& call : Kit().Trace().Calls())
    if (call.rfind("AudioDevice.Start", 0) == 0) out.push_back(call);
  (void)audio;
  return out;
}

void StoreAudio(int cap, const std::wstring& capName, int play, const std::wstring& playName) {
  AudioParam stored;
  stored.nCapDevId = cap;
  stored.strCapDevName = capName;
  stored.nPlayDevId = play;
  stored.strPlayDevName = playName;
  stored.nCapVolume = 40;
  stored.nPlayVolume = 60;
  Config().SetAudioParam(stored);
}

class Recorder final : public meetingcore::IAudioDeviceChangeNotify {
 public:
  void OnAudioDeviceChange(const std::list<std::wstring>& capAdded, const std::list<std::wstring>& capRemoved,
                           const std::list<std::wstring>& playAdded, const std::list<std::wstring>& playRemoved) override {
    ++calls;
    lastCapAdded = capAdded;
    lastCapRemoved = capRemoved;
    (void)playAdded;
    (void)playRemoved;
  }
  int calls = 0;
  std::list<std::wstring> lastCapAdded, lastCapRemoved;
};

TEST(AppAVDeviceAudio, ApplyAudioParamStartsOnlyWhatChangedAndStoresTheRecord) {
  struct Case {
    const char* behaviour;
    int cap, play, encoder;
    bool capMuted;
    std::vector<std::string> starts;
    int storedCap, storedPlay, storedEncoder, storedCapVolume;
    const char* line;
  };
  const Case cases[] = {
      {"both indexes -1 start nothing and keep the devices", -1, -1, 3, false, {}, 0, 1, 3, 75, nullptr},
      {"the current capture device is not restarted", 0, -1, 3, false, {}, 0, 1, 3, 75,
       "Start Audio Capture Device Select Same Capture Device. 0 : Desk Mic ."},
      {"a new capture device is started, the play device kept", 1, -1, 3, false, {"AudioDevice.StartCapture(1)"}, 1,
       1, 3, 75, nullptr},
      {"a new play device is started", -1, 0, 3, false, {"AudioDevice.StartPlay(0)"}, 0, 0, 3, 75, nullptr},
      {"an encoder above 7 is stored as 6", -1, -1, 9, false, {}, 0, 1, 6, 75, nullptr},
      {"while capture is muted the previous capture volume stays", -1, -1, 3, true, {}, 0, 1, 3, 40, nullptr},
      {"a device that is not there starts nothing", 5, -1, 3, false, {}, 5, 1, 3, 75,
       "Start Audio Capture Device - Not Find. 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.behaviour);
    DeviceUnderTest dut;
    StoreAudio(0, L"Desk Mic", 1, L"USB Speaker");
    Config().SetDefaultDevices(AVDeviceNameRecord{});
    dut.device->SetEnableCapDevice(!c.capMuted);
    Kit().Trace().Clear();
    const size_t logged = Log().Lines().size();
    AudioParam next;
    next.nCapDevId = c.cap;
    next.nPlayDevId = c.play;
    next.nEncoderID = c.encoder;
    next.nCapVolume = 75;
    next.nPlayVolume = 65;
    next.nAEC = 1;
    ASSERT_TRUE(dut.device->ApplyAudioParam(next));
    EXPECT_EQ(StartsOf(dut.Audio()), c.starts);
    const AudioParam* stored = Config().GetAudioParamRef();
    EXPECT_EQ(stored->nCapDevId, c.storedCap);
    EXPECT_EQ(stored->nPlayDevId, c.storedPlay);
    EXPECT_EQ(stored->nEncoderID, c.storedEncoder);
    EXPECT_EQ(stored->nCapVolume, c.storedCapVolume);
    EXPECT_EQ(stored->nAEC, 1) << "the other fields are applied and stored";
    const std::vector<std::string> calls = Kit().Trace().Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "AudioDevice.SetParam(4102," + std::to_string(c.storedEncoder) + ",4)"),
              calls.end());
    if (c.line) {
      const std::vector<std::string> lines = Log().Lines();
      EXPECT_TRUE(std::any_of(lines.begin() + long(logged), lines.end(),
                              [&](const std::string& l) { return l.find(c.line) != std::string::npos; }))
          << c.line;
    }
  }
}

TEST(AppAVDeviceAudio, AppliedRecordReachesEveryMeetingsShareComponent) {
  meetingcore::KQApplication* app = meetingcore::KQApplication::GetInstance();
  meetingcore::IMeetingApplication* first = nullptr;
  meetingcore::IMeetingApplication* second = nullptr;
  ASSERT_TRUE(app->CreateMeeting(5, nullptr, &first));
  ASSERT_TRUE(app->CreateMeeting(6, nullptr, &second));
  std::vector<meetingcore::AVShareComponent*> shares;
  for (meetingcore::IMeetingApplication* meeting : {first, second}) {
    auto* application = static_cast<meetingcore::MeetingApplication*>(meeting);
    ASSERT_TRUE(application->InitComponents());
    ASSERT_NE(application->GetDataContainer()->GetAVShareComponent(), nullptr);
    shares.push_back(application->GetDataContainer()->GetAVShareComponent());
  }
  DeviceUnderTest dut;
  StoreAudio(0, L"Desk Mic", 1, L"USB Speaker");
  AudioParam next;
  next.nCapDevId = -1;
  next.nPlayDevId = -1;
  next.nCapVolume = 33;
  next.nAGC = 1;
  ASSERT_TRUE(dut.device->ApplyAudioParam(next));
  for (meetingcore::AVShareComponent* share : shares) {
    EXPECT_EQ(share->GetAudioParam().nCapVolume, 33);
    EXPECT_EQ(share->GetAudioParam().nAGC, 1);
    EXPECT_EQ(share->GetAudioParam().strCapDevName, L"Desk Mic");
  }
  app->DestoryMeeting(second);
  app->DestoryMeeting(first);
}

TEST(AppAVDeviceAudio, SelectCapDeviceClearsTheFollowFlagOnlyForAUserChoice) {
  for (const bool userChoice : {true, false}) {
    SCOPED_TRACE(userChoice);
    DeviceUnderTest dut;
    AVDeviceNameRecord names;
    names.followSystemCapture = true;
    Config().SetDefaultDevices(names);
    Kit().Trace().Clear();
    dut.device->SelectCapDevice(1, userChoice);
    EXPECT_EQ(Config().GetDefaultDevicesRef()->followSystemCapture, !userChoice);
    EXPECT_EQ(Config().GetDefaultDevicesRef()->audioCapture, L"USB Mic");
    EXPECT_EQ(Config().GetAudioParamRef()->nCapDevId, 1);
    EXPECT_EQ(Config().GetAudioParamRef()->strCapDevName, L"USB Mic");
    // A device that follows the system starts on its default, 255.
    EXPECT_EQ(StartsOf(dut.Audio()),
              std::vector<std::string>{userChoice ? "AudioDevice.StartCapture(1)" : "AudioDevice.StartCapture(255)"});
  }
}

TEST(AppAVDeviceAudio, AStoredCaptureDeviceComingBackIsSelectedUnlessCaptureFollowsTheSystem) {
  struct Case {
    int follow;
    bool selected;
  };
  for (const Case c : {Case{0, true}, Case{2, true}, Case{1, false}, Case{3, false}}) {
    SCOPED_TRACE(c.follow);
    Sql("DELETE FROM settings WHERE key LIKE 'User.%';"
        "INSERT INTO settings(key, text_value) VALUES ('User.Default.Audio.Capture', 'Headset Mic');"
        "INSERT INTO settings(key, int_value) VALUES ('User.Last.Audio.Follow.System', " +
        std::to_string(c.follow) + ");");
    Config().SetDefaultDevices(AVDeviceNameRecord{});
    DeviceUnderTest dut;
    Recorder observer;
    dut.device->AddAudioDeviceChangeNotify(&observer);
    dut.Audio()->SetMicrophones({L"Desk Mic", L"USB Mic", L"Headset Mic"});
    Kit().Trace().Clear();
    EXPECT_TRUE(dut.device->OnDeviceChange(false));
    EXPECT_EQ(observer.calls, 1);
    EXPECT_EQ(observer.lastCapAdded, std::list<std::wstring>{L"Headset Mic"});
    const std::vector<std::string> starts = StartsOf(dut.Audio());
    if (c.selected) {
      EXPECT_EQ(starts, std::vector<std::string>{"AudioDevice.StartCapture(2)"});
      EXPECT_EQ(Config().GetAudioParamRef()->strCapDevName, L"Headset Mic");
    } else {
      EXPECT_TRUE(starts.empty());
    }
    dut.device->RemoveAudioDeviceChangeNotify(&observer);
  }
  Sql("DELETE FROM settings WHERE key LIKE 'User.%';");
}

TEST(AppAVDeviceAudio, ADeviceChangeWithNothingAddedOrRemovedCallsNoObserver) {
  DeviceUnderTest dut;
  Recorder observer;
  dut.device->AddAudioDeviceChangeNotify(&observer);
  Kit().Trace().Clear();
  EXPECT_FALSE(dut.device->OnDeviceChange(false));
  EXPECT_EQ(observer.calls, 0);
  EXPECT_TRUE(Kit().Trace().CallsOf("VideoDevice").empty()) << "no video check without its flag";
  EXPECT_EQ(Kit().Trace().CallsOf("AudioDevice.NotifyAudioDeviceChange").size(), 1u);
  dut.Audio()->SetMicrophones({L"Desk Mic"});
  EXPECT_TRUE(dut.device->OnDeviceChange(false));
  EXPECT_EQ(observer.lastCapRemoved, std::list<std::wstring>{L"USB Mic"});
  dut.device->RemoveAudioDeviceChangeNotify(&observer);
}

TEST(AppAVDeviceAudio, AFollowedDeviceRestartsOnTheSystemDefault) {
  DeviceUnderTest dut;
  AVDeviceNameRecord names;
  names.followSystemCapture = true;
  names.followSystemPlay = true;
  Config().SetDefaultDevices(names);
  StoreAudio(1, L"USB Mic", 1, L"USB Speaker");
  Kit().Trace().Clear();
  // What the shell does when the system's default endpoint changed.
  dut.device->OnSystemDefaultDeviceChange();
  dut.device->SelectPlayDevice(dut.device->GetCurPlayDeviceIndex(), false);
  dut.device->SelectCapDevice(dut.device->GetCurCapDeviceIndex(), false);
  EXPECT_EQ(StartsOf(dut.Audio()),
            (std::vector<std::string>{"AudioDevice.StartPlay(255)", "AudioDevice.StartCapture(255)"}));
  EXPECT_TRUE(Config().GetDefaultDevicesRef()->followSystemCapture);
}

TEST(AppAVDeviceAudio, DisablingPlayZeroesTheDeviceAndKeepsTheStoredVolume) {
  DeviceUnderTest dut;
  StoreAudio(0, L"Desk Mic", 0, L"Desk Speaker");
  Kit().Trace().Clear();
  dut.device->SetEnablePlayDevice(false);
  EXPECT_EQ(Kit().Trace().CallsOf("AudioDevice.SetPlay"),
            (std::vector<std::string>{"AudioDevice.SetPlayMute(1)", "AudioDevice.SetPlayVolume(0)"}));
  EXPECT_EQ(Config().GetAudioParamRef()->nPlayVolume, 60);
  EXPECT_FALSE(dut.device->GetEnablePlayDevice());
  Kit().Trace().Clear();
  dut.device->SetEnablePlayDevice(true);
  EXPECT_EQ(Kit().Trace().CallsOf("AudioDevice.SetPlay"),
            (std::vector<std::string>{"AudioDevice.SetPlayMute(0)", "AudioDevice.SetPlayVolume(60)"}));
  EXPECT_TRUE(dut.device->GetEnablePlayDevice());
}

TEST(AppAVDeviceAudio, AVolumeTheDeviceReportsIsStored) {
  DeviceUnderTest dut;
  StoreAudio(0, L"Desk Mic", 0, L"Desk Speaker");
  struct Case {
    bool play;
    int deviceVolume;
  };
  for (const Case c : {Case{true, 70}, Case{false, 20}}) {
    (c.play ? dut.Audio()->SetDevicePlayVolume(c.deviceVolume) : dut.Audio()->SetDeviceCapVolume(c.deviceVolume));
    int volume = 0;
    ASSERT_TRUE(c.play ? dut.device->GetPlayVolume(&volume, nullptr, nullptr)
                       : dut.device->GetCapVolume(&volume, nullptr, nullptr));
    EXPECT_EQ(volume, c.deviceVolume);
    const meetingcore::AudioParam* stored = Config().GetAudioParamRef();
    EXPECT_EQ(c.play ? stored->nPlayVolume : stored->nCapVolume, c.deviceVolume);
  }
}

TEST(AppAVDeviceAudio, EveryAudioOperationBeforeInitIsInert) {
  meetingcore::AppAVDevice device(&Components(), &Config());
  Kit().Trace().Clear();
  wchar_t name[8] = {L'x', L'x'};
  int volume = 5, level = 0;
  EXPECT_EQ(device.GetCapDeviceCount(), 0);
  EXPECT_EQ(device.GetPlayDeviceCount(), 0);
  device.GetCapDeviceInfo(0, name, 8);
  EXPECT_EQ(name[0], L'x');
  EXPECT_FALSE(device.GetEnableCapDevice());
  EXPECT_FALSE(device.GetEnablePlayDevice());
  EXPECT_FALSE(device.GetCapVolume(&volume, nullptr, nullptr));
  EXPECT_FALSE(device.GetPlayVolume(&volume, nullptr, nullptr));
  EXPECT_FALSE(device.GetCapEnergy(&level, nullptr, nullptr));
  EXPECT_FALSE(device.GetSourceEnergy(1, &level, nullptr, nullptr));
  EXPECT_FALSE(device.ApplyAudioParam(AudioParam{}));
  device.SetCapVolume(9);
  device.SetPlayVolume(9);
  device.SetEnableCapDevice(false);
  device.SetEnablePlayDevice(false);
  device.SelectCapDevice(1, true);
  device.SelectPlayDevice(1, true);
  EXPECT_EQ(device.GetAudioDevice(), nullptr);
  EXPECT_EQ(device.GetProviderDeviceList(nullptr, nullptr), -2);
  EXPECT_EQ(device.GetVideoDeviceCount(), 0);
  EXPECT_EQ(device.GetVideoDeviceIDByIndex(0), -1);
  EXPECT_FALSE(device.SetDefaultVideoDevice(3));
  EXPECT_TRUE(Kit().Trace().Calls().empty()) << Kit().Trace().Calls().front();
}

}  // namespace
}  // namespace avdevicestest
