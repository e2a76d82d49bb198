// The application's audio device over the kit's fake "AudioDevice": the name lists
// (cut names, a refused name keeping its place), choosing devices by stored names,
// starting both devices, the parameters sent and sharing the component with a copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <string>
#include <vector>

#include "tests/winavdevices/AVDeviceKit.h"
#include "windows/client/meetingcore/LocalAudioDevice.h"

namespace avdevicestest {
namespace {

using meetingcore::AudioParam;
using meetingcore::LocalAudioDevice;

// Forty characters, none of them ASCII letters.
const std::wstring kLongName = L"Микрофон конференц-зала, шумоподавление!";

// Matches a whole traced call, arguments included, so StartPlay(1) is not satisfied by
// StartPlay(10).
bool AudioTraced(const std::string& call) {
  const std::vector<std::string> calls = Kit().Trace().Calls();
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// Searches only the lines logged since the caller noted the log's size in from. The min keeps the
// start inside the vector should the log have become shorter than that.
bool AudioLogged(size_t from, const std::string& text) {
  const std::vector<std::string> lines = Log().Lines();
  return std::any_of(lines.begin() + long(std::min(from, lines.size())), lines.end(),
                     [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// Four microphones, the second refusing its name query; two speakers.
struct AudioUnderTest {
  AudioUnderTest() {
    Config().SetDefaultDevices(AVDeviceNameRecord{});
    local.SetConfig(&Config());
    EXPECT_EQ(local.Init(Components().GetComponentFactory()), S_OK);
    // The cast relies on the kit's factory having made the component, which is then a
    // FakeAudioDevice. The pointer is borrowed: the fixture takes no reference of its own.
    fake = static_cast<testsupport::FakeAudioDevice*>(local.Component());
    fake->SetMicrophones({L"Desk Mic", L"Refused", kLongName, L"USB Mic"});
    fake->RefuseMicrophoneName(1);
    fake->SetSpeakers({L"Speaker A", L"Speaker B"});
    // Init ran before the fake had these devices, so the name lists are read again. The trace is
    // cleared after that, which leaves only the calls of the test itself.
    local.LoadAudioDevice();
    Kit().Trace().Clear();
  }
  ~AudioUnderTest() { local.Release(); }

  LocalAudioDevice local;
  testsupport::FakeAudioDevice* fake = nullptr;
};

AudioParam Stored(int32_t cap, const std::wstring& capName, int32_t play, const std::wstring& playName) {
  AudioParam param;
  param.nCapDevId = cap;
  param.strCapDevName = capName;
  param.nPlayDevId = play;
  param.strPlayDevName = playName;
  return param;
}

TEST(LocalAudioDevice, NamesAreCutTo30CharactersAndARefusedNameKeepsItsPlace) {
  AudioUnderTest audio;
  // The cut name is the listed one: looking up all 40 characters finds nothing, while the first 30
  // give index 2.
  const std::wstring cut = kLongName.substr(0, 30);
  ASSERT_EQ(kLongName.size(), 40u);
  const std::vector<std::wstring> expected{L"Desk Mic", L"", cut, L"USB Mic"};
  EXPECT_EQ(audio.local.CapNames(), expected);
  EXPECT_EQ(audio.local.GetCapDeviceIndex(cut), 2) << "the device after the refused one keeps index 2";
  EXPECT_EQ(audio.local.GetCapDeviceIndex(L"USB Mic"), 3);
  EXPECT_EQ(audio.local.GetCapDeviceIndex(kLongName), -1) << "only the cut name is listed";
  std::wstring name;
  ASSERT_TRUE(audio.local.GetCapDeviceName(2, &name));
  EXPECT_EQ(name, cut);
  // The refused microphone stays in the list as an empty name, and asking for the name at its
  // index answers false.
  EXPECT_FALSE(audio.local.GetCapDeviceName(1, &name));
}

// The stored name outweighs the stored index: index 0 with USB Mic gives 3, where that name sits
// now. A name found nowhere, or an empty one, falls back to device 0, and -1 is left for the case
// where there is no device at all.
TEST(LocalAudioDevice, ResolveDeviceIndexFollowsTheStoredName) {
  struct Case {
    const char* behaviour;
    AudioParam stored;
    bool play;
    int32_t expected;
  };
  const Case cases[] = {
      {"the name at the stored index is unchanged", Stored(3, L"USB Mic", 0, L""), false, 3},
      {"the stored name now sits at another index", Stored(0, L"USB Mic", 0, L""), false, 3},
      {"a long stored name is compared by its first 30 characters", Stored(0, kLongName, 0, L""), false, 2},
      {"a vanished name takes the first device", Stored(3, L"Gone Mic", 0, L""), false, 0},
      {"an empty name where a named device sits takes the first", Stored(0, L"", 1, L""), true, 0},
      {"the index past the end whose query fails, no name", Stored(4, L"", 0, L""), false, 0},
      {"a negative index with an unknown name", Stored(-1, L"Nobody", 0, L""), false, 0},
  };
  AudioUnderTest audio;
  for (const Case& c : cases)
    EXPECT_EQ(meetingcore::ResolveDeviceIndex(&audio.local, c.stored, c.play), c.expected) << c.behaviour;
  audio.fake->SetMicrophones({});
  // The fake's new list is not seen until it is loaded again; without this call the old names
  // would still resolve.
  audio.local.LoadAudioDevice();
  EXPECT_EQ(meetingcore::ResolveDeviceIndex(&audio.local, Stored(0, L"Desk Mic", 0, L""), false), -1)
      << "no devices";
  // A device that was never initialised has empty lists, and a null pointer is accepted too. Both
  // answer -1 like a machine without microphones.
  LocalAudioDevice empty;
  EXPECT_EQ(meetingcore::ResolveDeviceIndex(&empty, Stored(0, L"Desk Mic", 0, L""), false), -1);
  EXPECT_EQ(meetingcore::ResolveDeviceIndex(nullptr, Stored(0, L"Desk Mic", 0, L""), false), -1);
}

TEST(LocalAudioDevice, AnEncoderAbove7IsSentAs6) {
  struct Case {
    int32_t encoder, sent;
  } const cases[] = {{8, 6}, {7, 7}, {-1, -1}};
  AudioUnderTest audio;
  for (const Case& c : cases) {
    // Without this a call traced for an earlier row could satisfy the check for a later one.
    Kit().Trace().Clear();
    AudioParam param;
    param.nEncoderID = c.encoder;
    param.nHowlDetect = 1;
    EXPECT_EQ(audio.local.ApplyAudioParam(&param), 1);
    // The replaced value is also written back into the caller's record: 8 comes back as 6, while 7
    // and -1 stay as they were.
    EXPECT_EQ(param.nEncoderID, c.sent);
    EXPECT_TRUE(AudioTraced("AudioDevice.SetParam(4102," + std::to_string(c.sent) + ",4)")) << c.encoder;
    EXPECT_TRUE(AudioTraced("AudioDevice.SetParam(4130,1,4)"));
  }
}

TEST(LocalAudioDevice, FollowingTheSystemCaptureStartsAndLogsDevice255) {
  AudioUnderTest audio;
  AVDeviceNameRecord names;
  names.followSystemCapture = true;
  Config().SetDefaultDevices(names);
  // Marks the end of the log, so that a line from an earlier start cannot pass for this one.
  const size_t from = Log().Lines().size();
  EXPECT_EQ(audio.local.StartCapture(3), S_OK);
  EXPECT_TRUE(AudioTraced("AudioDevice.StartCapture(255)"));
  EXPECT_TRUE(AudioLogged(from, "LocalAudioDevice::StartCapture Start Audio Capture Device 255 Successed."));
  EXPECT_EQ(audio.local.StartPlay(1), S_OK);
  EXPECT_TRUE(AudioTraced("AudioDevice.StartPlay(1)")) << "playback does not follow";
  // The configuration outlives this test, so the flag is taken back for the tests that follow.
  Config().SetDefaultDevices(AVDeviceNameRecord{});
}

TEST(LocalAudioDevice, StartAudioDeviceAppliesTheRecordWhenEitherDeviceStarted) {
  struct Case {
    const char* behaviour;
    // Success follows the HRESULT rule that a value of zero or more is a success. That is why a
    // capture start answering 1 counts as started.
    HRESULT capture, play;
    bool applied;
  } const cases[] = {
      {"both answer 0", S_OK, S_OK, true},
      {"a start answering 1 is a start, the other failing", 1, E_FAIL, true},
      {"capture fails, playback starts", E_FAIL, S_OK, true},
      {"two failures are only logged", E_FAIL, HRESULT(0x80070005u), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.behaviour);
    AudioUnderTest audio;
    audio.fake->SetResult("StartCapture", c.capture);
    audio.fake->SetResult("StartPlay", c.play);
    // Both stored indexes are out of date. USB Mic is at 3, not 0, and Speaker B is at 1, not 5;
    // the record must come back with the indexes found, even in the row where both starts fail.
    AudioParam param = Stored(0, L"USB Mic", 5, L"Speaker B");
    // An encoder of 8 is sent as 6, which makes the SetParam call below a clear sign that the
    // record was applied.
    param.nEncoderID = 8;
    const size_t from = Log().Lines().size();
    meetingcore::StartAudioDevice(&audio.local, &param);
    EXPECT_EQ(param.nCapDevId, 3);
    EXPECT_EQ(param.strCapDevName, L"USB Mic");
    EXPECT_EQ(param.nPlayDevId, 1);
    EXPECT_TRUE(AudioTraced("AudioDevice.StartCapture(3)"));
    EXPECT_TRUE(AudioTraced("AudioDevice.StartPlay(1)"));
    EXPECT_EQ(AudioTraced("AudioDevice.SetParam(4102,6,4)"), c.applied);
    // The failure line is expected exactly when nothing was applied, so one failing device alone
    // must not log it.
    EXPECT_EQ(AudioLogged(from, "StartAudioDevice: cap_dev_index：3 ,play_dev_index：1 failure"), !c.applied);
  }
}

TEST(LocalAudioDevice, AnUnchangedDeviceSetGivesFourEmptyListsWhateverTheyHeld) {
  AudioUnderTest audio;
  // Each list starts with a stray entry, so a call that only appended would leave it behind and
  // fail.
  std::list<std::wstring> capAdded{L"x"}, capRemoved{L"x"}, playAdded{L"x"}, playRemoved{L"x"};
  const std::vector<std::wstring> before = audio.local.CapNames();
  audio.local.GetDeviceLists(&capAdded, &capRemoved, &playAdded, &playRemoved);
  EXPECT_TRUE(capAdded.empty() && capRemoved.empty() && playAdded.empty() && playRemoved.empty());
  EXPECT_EQ(audio.local.CapNames(), before);
  // The second microphone is still refused and stays an empty name, so it counts as neither added
  // nor removed. USB Mic and the long name are gone and New Mic is there. GetDeviceLists reads the
  // devices itself; no reload is needed before it.
  audio.fake->SetMicrophones({L"Desk Mic", L"Refused", L"New Mic"});
  audio.local.GetDeviceLists(&capAdded, &capRemoved, &playAdded, &playRemoved);
  EXPECT_EQ(capAdded, (std::list<std::wstring>{L"New Mic"}));
  // The order is checked as well: USB Mic comes first although it stood after the long name in the
  // device list. The removed name is the cut one, as it was listed.
  EXPECT_EQ(capRemoved, (std::list<std::wstring>{L"USB Mic", kLongName.substr(0, 30)}));
}

TEST(LocalAudioDevice, ACopySharesTheComponentWithAReferenceOfItsOwn) {
  AudioUnderTest audio;
  const uint32_t before = audio.fake->RefCount();
  {
    // The inner block destroys the copy before the last check, which then sees the reference count
    // back at its starting value.
    LocalAudioDevice copy;
    int32_t changed = -1;
    audio.local.CopyTo(&copy, &changed);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(copy.Component(), audio.local.Component());
    EXPECT_EQ(audio.fake->RefCount(), before + 1);
    EXPECT_EQ(copy.CapNames(), audio.local.CapNames());
    EXPECT_EQ(copy.PlayNames(), audio.local.PlayNames());
    // Copying again to an object that already holds the same component reports 0 and adds no
    // second reference, which would otherwise never be let go.
    audio.local.CopyTo(&copy, &changed);
    EXPECT_EQ(changed, 0) << "already shared";
    EXPECT_EQ(audio.fake->RefCount(), before + 1);
  }
  EXPECT_EQ(audio.fake->RefCount(), before) << "the copy let its reference go";
}

}  // namespace
}  // namespace avdevicestest
