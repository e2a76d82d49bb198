// A meeting's local device and media-file share operations over the application's AV
// devices and the kit's components: each device choice reaches the application's
// devices (and is stored), stored device names are found again, the meeting's cameras
// as the video share reads them, and a media file's picture and sound registered at
// media id 240 for the kinds the file has.
#include <gtest/gtest.h>

#include <cwchar>
#include <functional>
#include <list>
#include <set>
#include <string>
#include <vector>

#include "Sonvix/WAVDevice/IAudioDevice.h"
#include "Sonvix/WAVDevice/IMediaGraber.h"
#include "tests/winavdevices/AVDeviceKit.h"
#include "tests/winavdevices/AVShareMeeting.h"
#include "windows/client/meetingcore/AVShareComponent.h"
#include "windows/client/meetingcore/KQApplication.h"
#include "windows/client/meetingcore/MeetingConfig.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingRecords.h"
#include "windows/client/meetingcore/MeetingUserManager.h"

namespace avdevicestest {
namespace {

using meetingcore::AudioParam;

// Goes through the kit's components and not through a meeting, so the small readers below check
// the application's device itself rather than what a meeting recorded about it.
IAudioDevice* AppAudioDevice() { return Components().GetAVDevice()->GetAudioDevice(); }

// A reference into the application's own configuration, not a copy: each call reads the value as
// it stands at that moment. This is a different record from the MeetingConfig that the later tests
// read and write.
const AudioParam& StoredAudio() { return *meetingcore::KQApplication::GetInstance()->GetAppConfig()->GetAudioParamRef(); }

// The volume starts at 0 and the call's result is not checked, so a read that wrote nothing would
// show up as volume 0. PlayVolume works the same way.
uint32_t CapVolume() {
  uint32_t v = 0;
  AppAudioDevice()->GetCapVolume(&v, nullptr, nullptr);
  return v;
}

uint32_t PlayVolume() {
  uint32_t v = 0;
  AppAudioDevice()->GetPlayVolume(&v, nullptr, nullptr);
  return v;
}

// Starts from false, so true can only come from the device. PlayMuted and SoftMuted follow the
// same pattern.
bool CapMuted() {
  bool m = false;
  AppAudioDevice()->GetCapMute(&m);
  return m;
}

bool PlayMuted() {
  bool m = false;
  AppAudioDevice()->GetPlayMute(&m);
  return m;
}

// The soft mute is read through its own getter and is checked apart from the play mute that
// SetEnablePlayDevice switches.
bool SoftMuted() {
  bool m = false;
  AppAudioDevice()->GetPlaySoftMute(&m);
  return m;
}

// Runs the slots one after another on a single meeting, so each case starts from the state the one
// before it left. A case passes when the device or the stored parameters show the change and the
// method's own name turns up in the log.
TEST(AVShareLocalParams, EachAudioSlotReachesTheApplicationsDevicesAndIsStored) {
  Meeting m;
  ASSERT_NE(m.av, nullptr);
  struct Case {
    // The part up to the first space must be the method's exact name, because the log check below
    // is built from it; what follows the space only tells cases apart.
    const char* slot;
    std::function<void(AVShareComponent*)> call;
    std::function<bool()> took;
  };
  // The order matters. Disabling play drops the read volume to 0, SetPlayVolume(44) then shows 44,
  // and enabling play must still find 44. The capture choice goes to device 1 and is then put back
  // to 0 by its own case.
  const Case cases[] = {
      {"SetEnableCapDevice false", [](AVShareComponent* av) { av->SetEnableCapDevice(false); }, [] { return CapMuted(); }},
      {"SetEnableCapDevice true", [](AVShareComponent* av) { av->SetEnableCapDevice(true); }, [] { return !CapMuted(); }},
      {"SetCapVolume", [](AVShareComponent* av) { av->SetCapVolume(37); },
       [] { return CapVolume() == 37 && StoredAudio().nCapVolume == 37; }},
      {"SetEnablePlayDevice false", [](AVShareComponent* av) { av->SetEnablePlayDevice(false); },
       [] { return PlayMuted() && PlayVolume() == 0; }},
      {"SetPlayVolume", [](AVShareComponent* av) { av->SetPlayVolume(44); },
       [] { return PlayVolume() == 44 && StoredAudio().nPlayVolume == 44; }},
      {"SetEnablePlayDevice true", [](AVShareComponent* av) { av->SetEnablePlayDevice(true); },
       [] { return !PlayMuted() && PlayVolume() == 44; }},
      {"SetPlaySoftMute true", [](AVShareComponent* av) { av->SetPlaySoftMute(true); }, [] { return SoftMuted(); }},
      {"SetPlaySoftMute false", [](AVShareComponent* av) { av->SetPlaySoftMute(false); }, [] { return !SoftMuted(); }},
      {"SelectCapDevice", [](AVShareComponent* av) { av->SelectCapDevice(1); },
       [] { return StoredAudio().nCapDevId == 1 && StoredAudio().strCapDevName == L"USB Mic"; }},
      {"SelectPlayDevice", [](AVShareComponent* av) { av->SelectPlayDevice(1); },
       [] { return StoredAudio().nPlayDevId == 1 && StoredAudio().strPlayDevName == L"USB Speaker"; }},
      {"SelectCapDevice back", [](AVShareComponent* av) { av->SelectCapDevice(0); },
       [] { return StoredAudio().nCapDevId == 0 && StoredAudio().strCapDevName == L"Desk Mic"; }},
      {"SetAudioDeviceParam",
       [](AVShareComponent* av) {
         // Works on a copy, so everything except the capture volume is handed back as the earlier
         // cases left it; only 37 turning into 61 is new.
         AudioParam param = StoredAudio();
         param.nCapVolume = 61;
         EXPECT_TRUE(av->SetAudioDeviceParam(param));
       },
       [] { return StoredAudio().nCapVolume == 61; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    // The log is shared and keeps growing, so the search below starts at the lines this case adds
    // and cannot be satisfied by an earlier case.
    const size_t logged = Log().Lines().size();
    c.call(m.av);
    EXPECT_TRUE(c.took());
    // For "SelectCapDevice back" this gives "SelectCapDevice". For "SetCapVolume" there is no
    // space, find returns npos, and substr then takes the whole string.
    const std::string name = std::string(c.slot).substr(0, std::string(c.slot).find(' '));
    // LogIndexOf returns the line count when nothing matches, so an index below the count means
    // the line was found. The other log checks in these tests read the same way.
    EXPECT_LT(LogIndexOf("meetingcore::AVShareComponent::" + name + "()", logged), Log().Lines().size());
  }
  // The play choice was left at device 1 and belongs to the application, which outlives this
  // meeting, so it is put back for the tests that follow.
  m.av->SelectPlayDevice(0);
}

// A component that was never attached to a meeting must answer without reaching any device: the
// calls with a result give false or -1, and the others leave the kit's trace empty.
TEST(AVShareLocalParams, WithoutTheApplicationsDevicesTheSlotsRefuseOrDoNothing) {
  AVShareComponent bare;  // never set up
  // Cleared after the component is constructed, so the empty trace expected at the end speaks only
  // of the calls made below.
  Kit().Trace().Clear();
  EXPECT_FALSE(bare.SetAudioDeviceParam(AudioParam{}));
  EXPECT_FALSE(bare.SetDefaultVideoDevice(0));
  EXPECT_FALSE(bare.SetVideoDeviceParam(0, meetingcore::VideoParam{}));
  EXPECT_FALSE(bare.ApplyVideoParam(meetingcore::VideoParam{}));
  bare.SetEnableCapDevice(false);
  bare.SetCapVolume(5);
  bare.SelectCapDevice(1);
  bare.SetEnablePlayDevice(false);
  bare.SetPlayVolume(5);
  bare.SelectPlayDevice(1);
  bare.SetPlaySoftMute(true);
  bare.SetEnableVideo(false);
  bare.RestartAudioDevice();
  bare.RestartAudioCapture();
  EXPECT_EQ(bare.GetAudioDeviceIndexByName(L"", true), -1);
  EXPECT_TRUE(Kit().Trace().Calls().empty());
  // The disable request above must not have reached the application's device. This relies on
  // capture being unmuted beforehand, which is how the slot test leaves it.
  EXPECT_FALSE(CapMuted());
}

// A lookup must match the full name, including case and trailing spaces, within the list picked by
// the capture flag. Anything else gives -1.
TEST(AVShareLocalParams, DeviceNamesMatchOnlyWhole) {
  Meeting m;
  ASSERT_NE(m.av, nullptr);
  struct Case {
    const wchar_t* name;
    bool capture;
    int32_t index;
  };
  // "USB" is only a prefix of "USB Mic", "usb mic" differs in case and "USB Mic " has a trailing
  // space, so all three give -1. "USB Mic" itself is index 1 among capture devices but -1 among
  // play devices.
  const Case cases[] = {
      {L"Desk Mic", true, 0},       {L"USB Mic", true, 1},  {L"USB", true, -1},
      {L"usb mic", true, -1},       {L"USB Mic ", true, -1}, {L"", true, -1},
      {L"USB Speaker", false, 1},   {L"USB Mic", false, -1},
  };
  for (const Case& c : cases) {
    // Builds a narrow string from the wide one character by character, which keeps the text intact
    // because the names used here are plain ASCII.
    SCOPED_TRACE(testing::Message() << std::string(c.name, c.name + wcslen(c.name)) << " " << c.capture);
    EXPECT_EQ(m.av->GetAudioDeviceIndexByName(c.name, c.capture), c.index);
  }
}

// On a restart the stored name decides and the stored index is corrected to match it. The local
// user's record takes the capture index only when that index changed.
TEST(AVShareLocalParams, RestartAudioDeviceFindsTheStoredNamesAgain) {
  struct Case {
    const char* behaviour;
    const wchar_t* capName;
    int32_t capId;
    const wchar_t* playName;
    int32_t playId;
    int32_t capAfter, playAfter;
    uint32_t userCapAfter;
  };
  // In the first case "USB Mic" is stored with index 0 but sits at 1, so both the parameters and
  // the user record become 1. In the third, "Gone Mic" is not found, its index stays 1, and the
  // user record keeps its 7.
  const Case cases[] = {
      {"the capture moved", L"USB Mic", 0, L"Desk Speaker", 0, 1, 0, 1},
      {"the play moved", L"Desk Mic", 0, L"USB Speaker", 0, 0, 1, 7},
      {"a name gone keeps its index", L"Gone Mic", 1, L"Gone Speaker", 1, 1, 1, 7},
      {"nothing moved", L"Desk Mic", 0, L"Desk Speaker", 0, 0, 0, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.behaviour);
    Meeting m;
    ASSERT_NE(m.av, nullptr);
    meetingcore::MeetingConfig* config = m.application->GetDataContainer()->GetMeetingConfig();
    meetingcore::MeetingUserManager* users = m.application->GetDataContainer()->GetUserManager();
    // The meeting may have no audio parameters yet, in which case ReadAudioParam gives null and
    // the case starts from default ones.
    AudioParam param = config->ReadAudioParam() ? *config->ReadAudioParam() : AudioParam{};
    param.strCapDevName = c.capName;
    param.nCapDevId = c.capId;
    param.strPlayDevName = c.playName;
    param.nPlayDevId = c.playId;
    config->WriteAudioParam(param);
    meetingcore::RoomUserInfo local;
    ASSERT_TRUE(users->CopyUser(0, &local));
    // 7 is neither of the kit's capture indexes 0 and 1, so finding it afterwards proves the
    // record was left alone, while 0 or 1 would prove a rewrite.
    local.audioChannel.dwCapDevIndex = 7;
    // The changed copy has no effect until it is written back, both as the local user and through
    // UpdateUser, before the restart is made.
    users->SetLocalUser(local);
    users->UpdateUser(local);
    m.av->RestartAudioDevice();
    EXPECT_EQ(config->ReadAudioParam()->nCapDevId, c.capAfter);
    EXPECT_EQ(config->ReadAudioParam()->nPlayDevId, c.playAfter);
    // Fetched again because the earlier copy does not follow what the restart wrote.
    ASSERT_TRUE(users->CopyUser(0, &local));
    EXPECT_EQ(local.audioChannel.dwCapDevIndex, c.userCapAfter);
  }
}

// Applying parameters stores them in the meeting with device names looked up from the new indexes.
// The user record is touched only if the capture index differs from the stored one.
TEST(AVShareLocalParams, AppliedAudioParametersAreTheMeetingsAndOnlyAChangedCaptureRewritesTheUser) {
  struct Case {
    const char* behaviour;
    int32_t capId, playId;
    uint32_t userCapAfter;
    const wchar_t* capNameAfter;
    const wchar_t* playNameAfter;
  };
  // Going from capture 0 to 1 changes the user's index from the planted 7 to 1. Going from play 0
  // to 1 leaves the 7, as does applying the same devices again.
  const Case cases[] = {
      {"only the play moved: the user record stays", 0, 1, 7, L"Desk Mic", L"USB Speaker"},
      {"the capture moved: the user takes its index", 1, 0, 1, L"USB Mic", L"Desk Speaker"},
      {"nothing moved", 0, 0, 7, L"Desk Mic", L"Desk Speaker"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.behaviour);
    Meeting m;
    ASSERT_NE(m.av, nullptr);
    meetingcore::MeetingConfig* config = m.application->GetDataContainer()->GetMeetingConfig();
    meetingcore::MeetingUserManager* users = m.application->GetDataContainer()->GetUserManager();
    // The starting point is written out in full for each case, because whether a device counts as
    // moved depends on what is stored before the call.
    AudioParam stored = config->ReadAudioParam() ? *config->ReadAudioParam() : AudioParam{};
    stored.nCapDevId = 0;
    stored.strCapDevName = L"Desk Mic";
    stored.nPlayDevId = 0;
    stored.strPlayDevName = L"Desk Speaker";
    config->WriteAudioParam(stored);
    meetingcore::RoomUserInfo local;
    ASSERT_TRUE(users->CopyUser(0, &local));
    local.audioChannel.dwCapDevIndex = 7;
    users->SetLocalUser(local);
    users->UpdateUser(local);
    // The copy still carries the old names, so with capture index 1 it says "Desk Mic". Finding
    // "USB Mic" stored afterwards shows that the name was taken from the index and not from the
    // caller.
    AudioParam next = stored;
    next.nCapDevId = c.capId;
    next.nPlayDevId = c.playId;
    next.nCapVolume = 33;
    const size_t logged = Log().Lines().size();
    m.av->OnApplyAudioParam(next);
    // Read after the call, so the pointer refers to the record as the call left it.
    const AudioParam* after = config->ReadAudioParam();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->nCapDevId, c.capId);
    EXPECT_EQ(after->nPlayDevId, c.playId);
    EXPECT_EQ(after->nCapVolume, 33);
    EXPECT_EQ(after->strCapDevName, c.capNameAfter) << "the chosen device's name is stored with its index";
    EXPECT_EQ(after->strPlayDevName, c.playNameAfter);
    // The meeting's default device names are compared only where the capture changed, since the
    // other cases give no reason for them to be rewritten.
    if (c.capId != 0) {
      EXPECT_EQ(config->ReadDefaultDevices()->audioCapture, L"USB Mic") << "the meeting's device names";
    }
    ASSERT_TRUE(users->CopyUser(0, &local));
    EXPECT_EQ(local.audioChannel.dwCapDevIndex, c.userCapAfter);
    EXPECT_LT(LogIndexOf("UseAudioParam:capIndex=", logged), Log().Lines().size());
    meetingcore::RemoteAudioParam remote;
    // A leftover entry shows whether the list is replaced or added to: only the two real capture
    // devices may remain.
    remote.lsCapDevice = {L"stale"};
    m.av->BuildRemoteAudioParam(&remote);
    EXPECT_EQ(remote.lsCapDevice, (std::list<std::wstring>{L"Desk Mic", L"USB Mic"}));
    EXPECT_EQ(remote.lsPlayDevice, (std::list<std::wstring>{L"Desk Speaker", L"USB Speaker"}));
    // The record built for a remote side must carry the parameters just applied, not the ones
    // stored before.
    EXPECT_EQ(remote.param.nPlayDevId, c.playId);
    EXPECT_EQ(m.av->GetCapDeviceCount(), 2);
    EXPECT_EQ(m.av->GetPlayDeviceCount(), 2);
  }
}

// Keeps every id it is told, in order, so a test can check both which camera was announced and how
// many times.
class DefaultListener final : public meetingcore::IDefaultVideoDeviceChangeNotify {
 public:
  void OnDefaultVideoDeviceChange(int32_t deviceId) override { defaults.push_back(deviceId); }
  std::vector<int32_t> defaults;
};

// Follows the cameras from listing through lookup to the default choice and their parameters. The
// application's own default is saved first and restored at the end, because the devices are shared
// with other tests.
TEST(AVShareLocalParams, TheMeetingsCamerasAsTheVideoShareReadsThem) {
  Meeting m;
  ASSERT_NE(m.av, nullptr);
  meetingcore::AppAVDevice* devices = Components().GetAppAVDevice();
  // The list starts with a stray 99; a result of exactly two entries shows that it is emptied
  // before the cameras are added.
  std::vector<uint32_t> ids{99};
  m.av->GetVideoDeviceIndexList(&ids);
  ASSERT_EQ(ids.size(), 2u) << "emptied, then one id per camera";
  struct Case {
    uint8_t id;
    bool found;
    int32_t position;
    const wchar_t* name;
  };
  // For the unknown id 200 the lookup fails but still writes the position, which becomes 2, the
  // number of cameras searched, while the name stays "kept".
  const Case cases[] = {
      {uint8_t(ids[0]), true, 0, L"Front Camera"},
      {uint8_t(ids[1]), true, 1, L"Side Camera"},
      {200, false, 2, L"kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.id));
    // Neither -5 nor "kept" can come from a camera, so the checks can tell a value that was
    // written from one left alone.
    int32_t position = -5;
    std::wstring identifier = L"kept", name = L"kept";
    EXPECT_EQ(m.av->GetVideoDeviceInfo(c.id, &position, &identifier, &name), c.found);
    EXPECT_EQ(position, c.position);
    EXPECT_EQ(name, c.name);
    if (c.found) {
      EXPECT_FALSE(identifier.empty());
    }
  }

  DefaultListener listener;
  m.av->SetDefaultVideoDeviceListener(&listener);
  const int before = devices->GetDefaultVideoDevice();
  // Picks a camera that is not the current default, because choosing the same one again notifies
  // nobody. If the default is ids[0] this takes ids[1], otherwise ids[0].
  const int other = int(before == int(ids[0]) ? ids[1] : ids[0]);
  // The refused -1 must not be announced either: the listener's list further down holds only the
  // one accepted change.
  EXPECT_FALSE(m.av->SetDefaultVideoDevice(-1));
  EXPECT_TRUE(m.av->SetDefaultVideoDevice(other));
  EXPECT_EQ(devices->GetDefaultVideoDevice(), other) << "the application's default";
  EXPECT_EQ(m.av->GetCurrentVideoDevice(), other) << "told back to the meeting";
  EXPECT_EQ(listener.defaults, std::vector<int32_t>{other});
  const AVDeviceNameRecord* names =
      m.application->GetDataContainer()->GetMeetingConfig()->ReadDefaultDevices();
  ASSERT_NE(names, nullptr);
  std::wstring identifier;
  // Outputs that are not wanted may be passed as null; the lookup must still succeed and fill in
  // the identifier.
  ASSERT_TRUE(m.av->GetVideoDeviceInfo(uint8_t(other), nullptr, &identifier, nullptr));
  // The meeting's record holds the camera's identifier and not its display name.
  EXPECT_EQ(names->videoCapture, identifier);
  // Choosing the current default again counts as success even though nothing changes.
  EXPECT_TRUE(m.av->SetDefaultVideoDevice(other));
  EXPECT_EQ(listener.defaults.size(), 1u) << "the same camera again tells no one";

  meetingcore::VideoParam param;
  param.nCapDevId = other;
  param.nWidth = 320;
  param.nHeight = 240;
  param.nFrameRate = 10;
  // Cleared so that a camera call found below can only come from SetVideoDeviceParam and not from
  // the change of default above.
  Kit().Trace().Clear();
  EXPECT_TRUE(m.av->SetVideoDeviceParam(uint8_t(other), param));
  EXPECT_FALSE(Kit().Trace().CallsOf("VideoDevice").empty()) << "the camera took them";
  EXPECT_FALSE(m.av->SetVideoDeviceParam(200, param));
  EXPECT_TRUE(m.av->ApplyVideoParam(param));
  // The listener is a local that is destroyed before the meeting, so it has to be taken out first.
  // Doing it before the default is restored also keeps that change from being announced to it.
  m.av->SetDefaultVideoDeviceListener(nullptr);
  devices->SetDefaultVideoDevice(before);
}

// A logged-in meeting's media-file share; the media processor's calls at media id 240.
struct ShareMeeting {
  // Reports login value 1, because sharing a media file needs the media processor; a meeting
  // without the login refuses to start, as a later test shows.
  ShareMeeting() { meeting.LogIn(&login, 1); }
  AVShareComponent* av() { return meeting.av; }
  meetingcore::MeetingConfig* Config() { return meeting.application->GetDataContainer()->GetMeetingConfig(); }
  // Keeps calls that name media id 240 as a later argument, such as
  // "MultiAVMP.RemoveSource(2,240)", and the grabber's calls, which carry no media id and are
  // picked by their prefix.
  std::vector<std::string> Calls() {
    std::vector<std::string> out;
    for (const std::string& call : Kit().Trace().Calls())
      if (call.find(",240") != std::string::npos || call.rfind("MediaGraber", 0) == 0) out.push_back(call);
    return out;
  }
  // Lists the media types held at 240 in the stream manager's own order: "1" is sound and "2" is
  // picture.
  std::vector<std::string> Inputs() {
    std::vector<std::string> out;
    for (const meetingcore::StreamInput& in : av()->StreamManager().Inputs())
      if (in.mediaId == 240) out.push_back(std::to_string(in.mediaType));
    return out;
  }
  // Reads the whole room record, changes one field and writes it back, so the room's other
  // settings survive. A room record must already exist.
  void SetVideoBroadcast(int32_t count) {
    meetingcore::RoomConfig room = *Config()->ReadRoomConfig();
    room.nVideoBrdCount = count;
    Config()->WriteRoomConfig(room);
  }
  // Declared before the meeting so that it is destroyed after it: the meeting was handed a pointer
  // to this recorder.
  LoginRecorder login;
  Meeting meeting;
};

// The media processor's and the grabber's calls, without their thread suffixes.
std::vector<std::string> Plain(const std::vector<std::string>& calls) {
  std::vector<std::string> out;
  // Cuts just after the first closing bracket. A call without one would become an empty string,
  // since npos + 1 wraps to 0.
  for (const std::string& call : calls) out.push_back(call.substr(0, call.find(')') + 1));
  return out;
}

// Each case starts one file in a meeting of its own and compares three views of the result: the
// stream manager's inputs, the AddSource calls, and the stored and returned records. A refused
// file must leave nothing in any of them.
TEST(AVShareMediaFile, AFilesKindsBecomeItsSourcesAtMediaId240) {
  struct Case {
    const char* behaviour;
    const wchar_t* file;
    int32_t videoBroadcast;
    bool started;
    std::vector<std::string> inputs;  // media types the stream manager knows
    // 1 or 0 for each kind the started share has. The -1 of the refused cases is not compared,
    // because those cases check the returned record instead.
    int32_t storedAudio, storedVideo;
    std::vector<std::string> adds;    // AddSource calls
  };
  // Where a file has both kinds the picture (2) is added before the sound (1), and the lists are
  // compared in that order. With a video broadcast count of 0 the same film gives only the sound
  // source.
  const Case cases[] = {
      {"sound only", L"talk-sound.mp3", 16, true, {"1"}, 1, 0, {"MultiAVMP.AddSource(1,240,MediaGraber,0)"}},
      {"picture and sound", L"film-picture-sound.mp4", 16, true, {"2", "1"}, 1, 1,
       {"MultiAVMP.AddSource(2,240,MediaGraber,0)", "MultiAVMP.AddSource(1,240,MediaGraber,0)"}},
      {"no video broadcast: sound only", L"film-picture-sound.mp4", 0, true, {"1"}, 1, 0,
       {"MultiAVMP.AddSource(1,240,MediaGraber,0)"}},
      {"neither kind", L"empty.bin", 16, false, {}, -1, -1, {}},
      {"refused", L"broken-picture-sound.mp4", 16, false, {}, -1, -1, {}},
      {"refused after its kinds were found", L"torn-picture-sound.mp4", 16, false, {}, -1, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.behaviour);
    ShareMeeting m;
    m.SetVideoBroadcast(c.videoBroadcast);
    Kit().Trace().Clear();
    const size_t logged = Log().Lines().size();
    MediaShareFileInfo info;
    // A nonzero start value makes it visible that the record is cleared before the file is opened.
    info.value = 9;
    EXPECT_EQ(m.av()->StartMediaShare(c.file, &info), c.started);
    EXPECT_EQ(m.Inputs(), c.inputs);
    std::vector<std::string> adds;
    for (const std::string& call : Plain(m.Calls()))
      if (call.rfind("MultiAVMP.AddSource", 0) == 0) adds.push_back(call);
    EXPECT_EQ(adds, c.adds);
    const meetingcore::MediaShareEncodeParam* stored = m.Config()->ReadMediaShareParam();
    ASSERT_NE(stored, nullptr);
    if (c.started) {
      // Slots 9 and 10 of the stored parameters tell whether the running share has sound and
      // picture, here 1 and 0 for the sound-only file.
      EXPECT_EQ(stored->values[9], c.storedAudio);
      EXPECT_EQ(stored->values[10], c.storedVideo);
      // The source pointer must be set exactly when a picture is shared, since the caller goes by
      // this record.
      EXPECT_EQ(info.videoSource != nullptr, c.storedVideo == 1);
      EXPECT_EQ(info.value, 0) << "cleared before the open";
    } else {
      EXPECT_LT(LogIndexOf("AVShareComponent::StartMediaShare MediaOpen Fail!", logged), Log().Lines().size());
      // The caller reads what plays from the record: nothing.
      EXPECT_EQ(info.videoSource, nullptr);
      EXPECT_EQ(info.audioPresent, 0);
    }
    // Stopping is also done after a refused start, where there is nothing to remove, and must
    // leave the list just as empty.
    m.av()->StopMediaShare();
    EXPECT_TRUE(m.Inputs().empty());
  }
}

// Moving to the next file changes only the difference between the two: a kind both files have
// keeps its source, a new kind is added and a missing one is removed. If the next file fails, both
// old sources go.
TEST(AVShareMediaFile, TheNextFileKeepsTheSourcesOfTheKindsBothFilesHave) {
  struct Case {
    const char* behaviour;
    const wchar_t* first;
    const wchar_t* next;
    bool started;
    std::vector<std::string> inputs;   // media types the stream manager knows afterwards
    std::vector<std::string> changes;  // the processor's adds and removes at 240
  };
  // From "a-sound" to "b-picture" the picture source is added first and the sound source removed
  // after it. With equal kinds there are no adds or removes at all, although the file is a
  // different one.
  const Case cases[] = {
      {"the same kinds: both sources kept", L"a-picture-sound", L"b-picture-sound", true, {"2", "1"}, {}},
      {"a picture goes: its source removed", L"a-picture-sound", L"b-sound", true, {"1"},
       {"MultiAVMP.RemoveSource(2,240)"}},
      {"a picture comes: its source added", L"a-sound", L"b-picture-sound", true, {"1", "2"},
       {"MultiAVMP.AddSource(2,240,MediaGraber,0)"}},
      {"the sound goes, the picture comes", L"a-sound", L"b-picture", true, {"2"},
       {"MultiAVMP.AddSource(2,240,MediaGraber,0)", "MultiAVMP.RemoveSource(1,240)"}},
      {"the next cannot be opened: nothing left shared", L"a-picture-sound", L"broken", false, {},
       {"MultiAVMP.RemoveSource(2,240)", "MultiAVMP.RemoveSource(1,240)"}},
      {"the next fails after its kinds were found: nothing left shared", L"a-picture-sound", L"torn-picture-sound",
       false, {}, {"MultiAVMP.RemoveSource(2,240)", "MultiAVMP.RemoveSource(1,240)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.behaviour);
    ShareMeeting m;
    // The same record serves both calls, so after a failed next file it must no longer show what
    // the first file put there.
    MediaShareFileInfo info;
    ASSERT_TRUE(m.av()->StartMediaShare(c.first, &info));
    // Drops the first file's adds from the trace; only the changes made by the switch are
    // compared.
    Kit().Trace().Clear();
    const size_t logged = Log().Lines().size();
    EXPECT_EQ(m.av()->StartNextMediaShare(c.next, &info), c.started);
    EXPECT_EQ(m.Inputs(), c.inputs);
    std::vector<std::string> changes;
    for (const std::string& call : Plain(m.Calls()))
      if (call.rfind("MultiAVMP.AddSource(", 0) == 0 || call.rfind("MultiAVMP.RemoveSource(", 0) == 0)
        changes.push_back(call);
    EXPECT_EQ(changes, c.changes);
    if (!c.started) {
      EXPECT_EQ(info.videoSource, nullptr);
      EXPECT_EQ(info.audioPresent, 0);
      // Unlike a refused StartMediaShare, a next file that cannot be opened must log no line
      // containing "Fail". Any such line is printed with the failure.
      for (size_t i = logged; i < Log().Lines().size(); ++i)
        EXPECT_EQ(Log().Lines()[i].find("Fail"), std::string::npos) << Log().Lines()[i];
    }
    // A stop after the next file removes what is held, once.
    m.av()->StopMediaShare();
    EXPECT_TRUE(m.Inputs().empty());
  }
}

// With no media processor both ways of starting are refused and the caller's record is emptied.
// Update, stop and parameter calls made afterwards must reach neither the grabber nor the
// processor.
TEST(AVShareMediaFile, WithoutAProcessorOrAGrabberNothingIsShared) {
  Meeting m;  // not logged in: no media processor
  ASSERT_NE(m.av, nullptr);
  Kit().Trace().Clear();
  // A record still holding an earlier file's kinds: a refused start leaves none of them,
  // since the caller reads what plays from it.
  const auto stale = [] {
    MediaShareFileInfo old;
    old.value = 7;
    old.audioPresent = 1;
    // Serves only as a pointer that is not null, so that clearing it can be seen; the test itself
    // just compares it with nullptr.
    old.videoSource = reinterpret_cast<IVideoEncSource*>(&old);
    return old;
  };
  MediaShareFileInfo info = stale();
  EXPECT_FALSE(m.av->StartMediaShare(L"a-picture-sound", &info));
  EXPECT_LT(LogIndexOf("AVShareComponent::StartMediaShare Fail!"), Log().Lines().size());
  EXPECT_EQ(info.videoSource, nullptr);
  EXPECT_EQ(info.audioPresent, 0);
  EXPECT_EQ(info.value, 0);
  // Filled again because the first refused start has already emptied the record.
  info = stale();
  EXPECT_FALSE(m.av->StartNextMediaShare(L"a-picture-sound", &info));
  EXPECT_LT(LogIndexOf("AVShareComponent::StartNextMediaShare Fail!"), Log().Lines().size());
  EXPECT_EQ(info.videoSource, nullptr);
  EXPECT_EQ(info.audioPresent, 0);
  EXPECT_FALSE(m.av->UpdateMediaShare(&info, 3));
  m.av->StopMediaShare();
  m.av->ApplyMediaShareParam(meetingcore::MediaShareEncodeParam{});
  EXPECT_TRUE(Kit().Trace().CallsOf("MediaGraber").empty());
  EXPECT_TRUE(Kit().Trace().CallsOf("MultiAVMP").empty());
}

// Collects the calls made by two updates and one parameter change and compares the whole list, so
// both the calls and their order are fixed.
TEST(AVShareMediaFile, UpdateAndParametersReachTheGrabber) {
  ShareMeeting m;
  MediaShareFileInfo info;
  ASSERT_TRUE(m.av()->StartMediaShare(L"film-picture-sound", &info));
  Kit().Trace().Clear();
  EXPECT_TRUE(m.av()->UpdateMediaShare(&info, 5));
  EXPECT_EQ(info.value, 5);
  // Turned off while the share is running. The update must still succeed and reach the grabber,
  // but the picture source disappears from the record.
  m.SetVideoBroadcast(0);
  EXPECT_TRUE(m.av()->UpdateMediaShare(&info, 6));
  EXPECT_EQ(info.videoSource, nullptr) << "no picture while the room broadcasts none";
  meetingcore::MediaShareEncodeParam param;
  param.values[0] = 12;  // audio encoder
  param.values[5] = 0;   // share audio
  param.values[6] = 1;   // share video
  // Sound off and picture on give SetSourceType(0), the encoder value 12 is passed on through
  // SetParam, and the window-size adaptation is switched on for the picture at 240.
  m.av()->ApplyMediaShareParam(param);
  EXPECT_EQ(Plain(m.Calls()), (std::vector<std::string>{
                                  "MediaGraber.Update(5)", "MediaGraber.Update(6)", "MediaGraber.SetSourceType(0)",
                                  "MediaGraber.SetParam(4102,12)", "MediaGraber.EnableEncDataOutput(1)",
                                  "MultiAVMP.EnableWinSizeAdaptive(2,240,1)"}));
}

// Parameters for a known camera are stored and set the adaptation of its picture stream. An
// unknown device id stores nothing, makes no processor call and is logged.
TEST(AVShareLocalParams, AppliedCameraParametersAreKeptAndSetTheStreamsAdaptation) {
  ShareMeeting m;
  meetingcore::MeetingConfig* config = m.Config();
  meetingcore::RoomInfo room = config->ReadRoomInfo() ? *config->ReadRoomInfo() : meetingcore::RoomInfo{};
  room.dwRoomID = 77;
  config->WriteRoomInfo(room);
  std::vector<uint32_t> ids;
  m.av()->GetVideoDeviceIndexList(&ids);
  ASSERT_FALSE(ids.empty());
  const uint8_t camera = uint8_t(ids[0]);
  struct Case {
    const char* behaviour;
    // Passed apart from the parameters, which name the real camera in all cases. With 200 the
    // refusal therefore follows from this argument, and nothing may be stored under the real
    // camera.
    int deviceId;
    int32_t adaptive;
    bool kept;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"adaptation on", camera, 1, true, {"MultiAVMP.EnableWinSizeAdaptive(2," + std::to_string(camera) + ",1)"}},
      {"adaptation off", camera, 0, true, {"MultiAVMP.EnableWinSizeAdaptive(2," + std::to_string(camera) + ",0)"}},
      {"no such camera", 200, 1, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.behaviour);
    // Without this the width 352 kept by an earlier case would still be found in the last case and
    // look as if the refused call had stored it.
    config->RemoveVideoParam(camera);
    meetingcore::VideoParam param;
    param.nCapDevId = camera;
    param.nWidth = 352;
    param.nRemoteSet = c.adaptive;
    Kit().Trace().Clear();
    const size_t logged = Log().Lines().size();
    m.av()->OnApplyVideoParam(c.deviceId, param);
    meetingcore::VideoParam* stored = nullptr;
    // The width is read before the record is handed back below. GetVideoParam gives a pointer that
    // the caller returns through FreeVideoParam.
    const bool kept = config->GetVideoParam(camera, &stored) && stored && stored->nWidth == 352;
    if (stored) config->FreeVideoParam(stored, false);
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(Plain(Kit().Trace().CallsOf("MultiAVMP.EnableWinSizeAdaptive")), c.calls);
    // Compares two truths: the line must be present when the parameters were not kept and absent
    // when they were. The double space belongs to the searched text.
    EXPECT_EQ(LogIndexOf("UseVideoParam  nIndex = ", logged) < Log().Lines().size(), !c.kept);
  }
  config->RemoveVideoParam(camera);
}

}  // namespace
}  // namespace avdevicestest

namespace avdevicestest {
namespace {

// The login starts the meeting's own audio device with the stored parameters.
TEST(AVShareLocalParams, TheLoginStartsTheDevicesAtAUsableVolumeUnlessTheRoomHasNoAudio) {
  struct Case {
    const char* behaviour;
    bool roomAudio;
    uint32_t capVolume, playVolume;  // the devices' afterwards
    int32_t storedCap, storedPlay;   // the meeting's record afterwards
  };
  // With room audio, the stored 0 and -5 both end as 50 on the devices and in the record. Without
  // it the devices keep 21 and 22, and the record keeps 0 and -5 uncorrected.
  const Case cases[] = {
      {"volumes 0 and -5 become 50", true, 50, 50, 50, 50},
      {"a room without audio: nothing started or stored", false, 21, 22, 0, -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.behaviour);
    // Set straight on the application's devices to two distinct values, so that an untouched
    // device can be told from one the login set to 50.
    AppAudioDevice()->SetCapVolume(21);
    AppAudioDevice()->SetPlayVolume(22);
    LoginRecorder login;
    Meeting m;
    meetingcore::MeetingConfig* config = m.application->GetDataContainer()->GetMeetingConfig();
    AudioParam param = *config->ReadAudioParam();
    param.nCapVolume = 0;
    param.nPlayVolume = -5;
    config->WriteAudioParam(param);
    meetingcore::RoomConfig room = config->ReadRoomConfig() ? *config->ReadRoomConfig() : meetingcore::RoomConfig{};
    room.bEnableAudio = c.roomAudio ? 1 : 0;
    config->WriteRoomConfig(room);
    // Comes after both records are written, because the volumes and the room's audio setting have
    // to be in place when the login starts the devices.
    m.LogIn(&login, 1);
    EXPECT_EQ(CapVolume(), c.capVolume);
    EXPECT_EQ(PlayVolume(), c.playVolume);
    EXPECT_EQ(config->ReadAudioParam()->nCapVolume, c.storedCap);
    EXPECT_EQ(config->ReadAudioParam()->nPlayVolume, c.storedPlay);
  }
}

// Selecting a device writes its name into the audio parameters and the default device names. The
// flag for following the system is dropped only for a user's choice, and only for the kind of
// device chosen.
TEST(AVShareLocalParams, AChosenDeviceGoesIntoTheMeetingsRecordsAndOnlyAUserChoiceStopsFollowingTheSystem) {
  LoginRecorder login;
  Meeting m;
  m.LogIn(&login, 1);
  meetingcore::MeetingConfig* config = m.application->GetDataContainer()->GetMeetingConfig();
  // The checks below index the first name of each list, so both lists must hold at least one
  // device.
  ASSERT_GE(m.av->AudioDevice().CapNames().size(), 1u);
  ASSERT_GE(m.av->AudioDevice().PlayNames().size(), 1u);
  AVDeviceNameRecord names = config->ReadDefaultDevices() ? *config->ReadDefaultDevices()
                                                                       : AVDeviceNameRecord{};
  // Both flags start as true and the old capture name is made up, so each change that a selection
  // makes, or leaves out, can be seen.
  names.followSystemCapture = true;
  names.followSystemPlay = true;
  names.audioCapture = L"old";
  config->WriteDefaultDevices(names);
  // The false marks a choice not made by the user: the name is replaced but the capture goes on
  // following the system.
  m.av->OnSelectCapDevice(0, false);
  EXPECT_EQ(config->ReadDefaultDevices()->audioCapture, m.av->AudioDevice().CapNames()[0]);
  EXPECT_TRUE(config->ReadDefaultDevices()->followSystemCapture);
  EXPECT_EQ(config->ReadAudioParam()->strCapDevName, m.av->AudioDevice().CapNames()[0]);
  // The true marks a user's choice, which stops following for play and leaves the capture flag as
  // it was.
  m.av->OnSelectPlayDevice(0, true);
  EXPECT_EQ(config->ReadAudioParam()->nPlayDevId, 0);
  EXPECT_EQ(config->ReadDefaultDevices()->audioPlay, m.av->AudioDevice().PlayNames()[0]);
  EXPECT_FALSE(config->ReadDefaultDevices()->followSystemPlay);
  EXPECT_TRUE(config->ReadDefaultDevices()->followSystemCapture);
  // An index with no device stores an empty name.
  m.av->OnSelectCapDevice(99, false);
  // The index is kept as given even though no device has it. The emptied name keeps the earlier
  // device's name from standing beside index 99.
  EXPECT_EQ(config->ReadAudioParam()->nCapDevId, 99);
  EXPECT_TRUE(config->ReadAudioParam()->strCapDevName.empty());
}

// A terminal of type 16 has no capture of its own to restart.
TEST(AVShareLocalParams, RestartingCaptureSkipsATerminalOfType16) {
  struct Case {
    int32_t terminalType;
    bool restarted;
  };
  for (const Case c : {Case{16, false}, Case{1, true}}) {
    SCOPED_TRACE(c.terminalType);
    LoginRecorder login;
    Meeting m;
    m.LogIn(&login, 1);
    meetingcore::MeetingUserManager* users = m.application->GetDataContainer()->GetUserManager();
    meetingcore::RoomUserInfo local;
    ASSERT_TRUE(users->CopyUser(0, &local));
    // The type is changed after the login and the trace is cleared after that, so only a
    // StartCapture made by RestartAudioCapture itself can count.
    local.nTerminalType = c.terminalType;
    users->SetLocalUser(local);
    Kit().Trace().Clear();
    m.av->RestartAudioCapture();
    EXPECT_EQ(!Kit().Trace().CallsOf("AudioDevice.StartCapture").empty(), c.restarted);
  }
}

}  // namespace
}  // namespace avdevicestest
