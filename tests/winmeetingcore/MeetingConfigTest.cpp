// The meeting configuration: its start values from the application configuration, the
// writes that reach the application configuration and those that do not, the reloads
// and the share encoding limits.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "windows/client/meetingcore/AppConfig.h"
#include "windows/client/meetingcore/MeetingConfig.h"

namespace meetingconfigtest {
namespace {

using meetingcore::AppConfig;
using meetingcore::AudioParam;
using meetingcore::MeetingConfig;
using meetingcore::RoomConfig;
using meetingcore::ServerParam;
using meetingcore::VideoParam;

// A copy from a Get, freed with delete at the end of the scope.
template <typename T>
std::unique_ptr<T> Take(T* record) {
  return std::unique_ptr<T>(record);
}

// The name follows from the volume, 33 giving "mic 33", so a record mixed from two writes can be
// recognised.
AudioParam AudioWithVolume(int volume) {
  AudioParam param;
  param.nCapVolume = volume;
  param.strCapDevName = L"mic " + std::to_wstring(volume);
  return param;
}

VideoParam VideoWithRate(int rate) {
  VideoParam param;
  param.nFrameRate = rate;
  return param;
}

// Everything set on `app` comes before `config` is built, because the test checks what the
// constructor takes over.
TEST(MeetingConfig, StartsFromTheApplicationDefaults) {
  AppConfig app;
  app.SetDataFolder(L"/data/");
  AVDeviceNameRecord devices;
  devices.audioCapture = L"USB mic";
  devices.videoCapture = L"cam 2";
  app.SetDefaultDevices(devices);
  // The built-in records equal the records' own start values; changed in place (they
  // are the application configuration's members) so a copy can be told from them.
  const_cast<meetingcore::FlagPair&>(app.GetDefaultFlagPair()).first = 7;
  const_cast<meetingcore::MediaShareEncodeParam&>(app.GetDefaultMediaShareEncodeParam()).values[0] = 9;
  const_cast<meetingcore::SwitchSet&>(app.GetDefaultSwitchSet()).strText = L"switches";

  MeetingConfig config(&app);

  EXPECT_EQ(config.ReadFlagPair()->first, 7);
  EXPECT_EQ(config.ReadMediaShareParam()->values[0], 9);
  // Entries 3 and 4 are the frame rate and bitrate that LimitShareEncode lowers; 20 and 1024000
  // are also what the first row of ShareLimitsOnlyComeDown still expects.
  EXPECT_EQ(config.ReadMediaShareParam()->values[3], 20);
  EXPECT_EQ(config.ReadMediaShareParam()->values[4], 1024000);
  EXPECT_EQ(config.ReadSwitchSet()->strText, L"switches");
  EXPECT_EQ(config.ReadLocalRecordParam()->strRecordFolder, L"/data/Video Record");
  EXPECT_EQ(config.ReadLocalRecordParam()->values[15], 1843);
  EXPECT_EQ(config.ReadVideoOSDParam()->userName.dwColor, app.GetDefaultVideoOSDParam().userName.dwColor);
  EXPECT_EQ(config.ReadDefaultDevices()->audioCapture, L"USB mic");
  EXPECT_EQ(config.ReadDefaultDevices()->videoCapture, L"cam 2");
  EXPECT_EQ(config.ReadAudioParam()->nCapVolume, app.GetDefaultAudioParam().nCapVolume);
  EXPECT_EQ(config.ReadAudioParam()->nEncoderID, 6);
  // Both ends and a middle value of the index range 0 to 63; index 64 below is the first that has
  // no entry. Each start entry carries its own index as nCapDevId.
  for (unsigned device : {0u, 17u, 63u}) {
    const VideoParam* param = config.ReadVideoParam(uint8_t(device));
    ASSERT_NE(param, nullptr) << device;
    EXPECT_EQ(param->nCapDevId, int(device));
    EXPECT_EQ(param->nFrameRate, 15);
  }
  EXPECT_EQ(config.ReadVideoParam(64), nullptr);
  const RoomConfig* room = config.ReadRoomConfig();
  EXPECT_EQ(room->bEnableAudio, 1);
  EXPECT_EQ(room->bEnableVideo, 1);
  EXPECT_EQ(room->nVideoWidth, 1920);
  EXPECT_EQ(room->nVideoHeight, 1080);
  EXPECT_EQ(room->nVideoBitrate, 3000);
  EXPECT_EQ(room->nVideoFrameRate, 30);
}

// The Write forms, RemoveVideoParam and ClearVideoParams change the meeting's record and the
// application's. The Store and Drop forms change the meeting's alone. Each step therefore looks at
// both sides, reading the application through its own getters.
TEST(MeetingConfig, SixWritesReachTheApplicationAndTheStoreAndDropFormsDoNot) {
  AppConfig app;
  MeetingConfig config(&app);
  AVDeviceNameRecord devices;
  devices.audioPlay = L"speaker";
  meetingcore::VideoOSDParam osd;
  osd.second.nFontSize = 30;

  config.WriteAudioParam(AudioWithVolume(33));
  config.WriteVideoParam(3, VideoWithRate(12));
  config.WriteDefaultDevices(devices);
  config.WriteVideoOSDParam(osd);
  EXPECT_EQ(app.GetAudioParamRef()->nCapVolume, 33);
  EXPECT_EQ(app.GetAudioParamRef()->strCapDevName, L"mic 33");
  ASSERT_NE(app.GetVideoParamRef(3), nullptr);
  EXPECT_EQ(app.GetVideoParamRef(3)->nFrameRate, 12);
  EXPECT_EQ(app.GetDefaultDevicesRef()->audioPlay, L"speaker");
  EXPECT_EQ(app.GetVideoOSDParamRef()->second.nFontSize, 30);
  EXPECT_EQ(config.ReadVideoParam(3)->nFrameRate, 12);

  // The meeting's copy changes; the application keeps what was written through.
  devices.audioPlay = L"headset";
  // Each value differs from the one written through before (40 against 30, 44 against 33, 24
  // against 12), so a check tells which side it came from.
  osd.second.nFontSize = 40;
  config.StoreAudioParam(AudioWithVolume(44));
  config.StoreVideoParam(3, VideoWithRate(24));
  config.StoreDefaultDevices(devices);
  config.StoreVideoOSDParam(osd);
  EXPECT_EQ(config.ReadAudioParam()->nCapVolume, 44);
  EXPECT_EQ(config.ReadVideoParam(3)->nFrameRate, 24);
  EXPECT_EQ(config.ReadDefaultDevices()->audioPlay, L"headset");
  EXPECT_EQ(config.ReadVideoOSDParam()->second.nFontSize, 40);
  EXPECT_EQ(app.GetAudioParamRef()->nCapVolume, 33);
  EXPECT_EQ(app.GetVideoParamRef(3)->nFrameRate, 12);
  EXPECT_EQ(app.GetDefaultDevicesRef()->audioPlay, L"speaker");
  EXPECT_EQ(app.GetVideoOSDParamRef()->second.nFontSize, 30);

  // From here the application alone holds index 3, which the ClearVideoParams check at the end
  // relies on.
  config.DropVideoParam(3);
  EXPECT_EQ(config.ReadVideoParam(3), nullptr);
  ASSERT_NE(app.GetVideoParamRef(3), nullptr);
  config.WriteVideoParam(4, VideoWithRate(5));
  // Empties the meeting's whole map, start entries included, which is why index 0 is the one
  // looked up.
  config.DropVideoParams();
  EXPECT_EQ(config.ReadVideoParam(0), nullptr);
  EXPECT_NE(app.GetVideoParamRef(4), nullptr);

  // The write puts index 5 into the emptied map again, so that RemoveVideoParam finds it there and
  // takes it from both sides.
  config.WriteVideoParam(5, VideoWithRate(6));
  config.RemoveVideoParam(5);
  EXPECT_EQ(config.ReadVideoParam(5), nullptr);
  EXPECT_EQ(app.GetVideoParamRef(5), nullptr);
  config.WriteVideoParam(6, VideoWithRate(7));
  // Of the written indices the meeting now holds only 6, while the application still has 3, 4 and
  // 6. Clearing has to empty the application's map as a whole, not just the indices the meeting
  // knows.
  config.ClearVideoParams();
  EXPECT_EQ(app.GetVideoParamRef(3), nullptr);
  EXPECT_EQ(app.GetVideoParamRef(6), nullptr);
}

// RemoveVideoParam goes by the meeting's map: when the index is missing there, the application's
// entry stays, here with its rate of 11. Index 8 shows that no neighbour was removed instead.
TEST(MeetingConfig, RemovingAnAbsentVideoIndexChangesNeitherSide) {
  AppConfig app;
  MeetingConfig config(&app);
  config.WriteVideoParam(9, VideoWithRate(11));
  config.DropVideoParam(9);  // the meeting lacks index 9, the application keeps it

  config.RemoveVideoParam(9);

  EXPECT_EQ(config.ReadVideoParam(9), nullptr);
  ASSERT_NE(app.GetVideoParamRef(9), nullptr);
  EXPECT_EQ(app.GetVideoParamRef(9)->nFrameRate, 11);
  EXPECT_NE(config.ReadVideoParam(8), nullptr);
}

// A reset rebuilds the entries from the defaults but carries nSpare22 over. For index 10, nSpare22
// stays 77, nSpare23 goes from 88 to 0, the rate from 2 to 15, and nCapDevId is the index again.
// The application keeps the written rate 2 and volume 5.
TEST(MeetingConfig, ResetsKeepEachVideoEntrysFirstReservedIntegerAndWriteNothingBack) {
  AppConfig app;
  MeetingConfig config(&app);
  VideoParam changed = VideoWithRate(2);
  changed.nSpare22 = 77;
  changed.nSpare23 = 88;
  config.WriteVideoParam(10, changed);
  // With no entry left there is no nSpare22 to carry over, so the reset brings index 11 back with
  // 0.
  config.DropVideoParam(11);
  config.WriteAudioParam(AudioWithVolume(5));

  config.ResetVideoParams();
  config.ResetAudioParam();

  const VideoParam* reset = config.ReadVideoParam(10);
  ASSERT_NE(reset, nullptr);
  EXPECT_EQ(reset->nSpare22, 77);
  EXPECT_EQ(reset->nSpare23, 0);
  EXPECT_EQ(reset->nFrameRate, 15);
  EXPECT_EQ(reset->nCapDevId, 10);
  ASSERT_NE(config.ReadVideoParam(11), nullptr);
  EXPECT_EQ(config.ReadVideoParam(11)->nSpare22, 0);
  EXPECT_EQ(config.ReadAudioParam()->nCapVolume, 80);
  EXPECT_EQ(app.GetVideoParamRef(10)->nFrameRate, 2);
  EXPECT_EQ(app.GetAudioParamRef()->nCapVolume, 5);
}

// Both meetings start from 20 and 1024000. In the first, 1280x720 changes nothing, 640x480 lowers
// the pair to 15 and 512000, and the larger third room does not raise it. In the second, the first
// row already gives 10 and 384000, and the later rows leave that alone.
TEST(MeetingConfig, ShareLimitsOnlyComeDown) {
  struct Step {
    int32_t kind, width, height, frameRate, bitrate;
  };
  // Each row applies to what the row before left.
  const Step kTwoMeetings[][3] = {
      {{0, 1280, 720, 20, 1024000}, {0, 640, 480, 15, 512000}, {25, 1920, 1080, 15, 512000}},
      {{2, 1920, 1080, 10, 384000}, {25, 640, 480, 10, 384000}, {0, 1280, 720, 10, 384000}},
  };
  for (const auto& steps : kTwoMeetings) {
    // Each meeting gets new objects, since limits lowered by one would hide what the rows of the
    // next do.
    AppConfig app;
    MeetingConfig config(&app);
    for (const Step& step : steps) {
      RoomConfig room;
      room.nVideoBrdCount = step.kind;
      room.nVideoWidth = step.width;
      room.nVideoHeight = step.height;
      config.LimitShareEncode(room);
      EXPECT_EQ(config.ReadMediaShareParam()->values[3], step.frameRate) << step.kind << " " << step.width;
      EXPECT_EQ(config.ReadMediaShareParam()->values[4], step.bitrate) << step.kind << " " << step.width;
    }
  }
}

TEST(MeetingConfig, MapItemsAnswerAbsentKeys) {
  AppConfig app;
  MeetingConfig config(&app);
  // Not null and not a real record, so it must not be dereferenced or freed until a Get has
  // answered true and replaced it.
  ServerParam* copy = reinterpret_cast<ServerParam*>(0x1);
  EXPECT_FALSE(config.GetServerParam(1, &copy));
  EXPECT_EQ(config.ReadServerParam(1), nullptr);
  EXPECT_FALSE(config.GetServerParam(1, nullptr));

  ServerParam front;
  front.nAppID = 20;
  config.WriteServerParam(1, front);
  ASSERT_TRUE(config.GetServerParam(1, &copy));
  // The caller owns the copy. A ServerParam is freed with plain delete, the channel record below
  // through the configuration's own Free call.
  auto held = Take(copy);
  EXPECT_EQ(held->nAppID, 20);
  config.RemoveServerParam(1);
  EXPECT_EQ(config.ReadServerParam(1), nullptr);

  meetingcore::ChannelRecord* channel = nullptr;
  EXPECT_FALSE(config.GetChannelRecord(2, &channel));
  config.WriteChannelRecord(2, meetingcore::ChannelRecord{});
  ASSERT_TRUE(config.GetChannelRecord(2, &channel));
  config.FreeChannelRecord(channel, false);
  config.ClearChannelRecords();
  EXPECT_EQ(config.ReadChannelRecord(2), nullptr);
}

// Two rules: changing a copy from a Get leaves the configuration as it was, and a Write may be
// given a reference to the very member it writes.
TEST(MeetingConfig, CopiesAreTheCallersAndWritesOfTheMemberItselfKeepIt) {
  AppConfig app;
  MeetingConfig config(&app);
  meetingcore::LoginParam login;
  login.user_name = L"alice";
  login.room_id = 812;
  config.WriteLoginParam(login);
  meetingcore::LoginParam* copy = nullptr;
  ASSERT_TRUE(config.GetLoginParam(&copy));
  copy->user_name = L"bob";
  EXPECT_EQ(config.ReadLoginParam()->user_name, L"alice");
  config.FreeLoginParam(copy, false);
  // A record is present here, so the false comes from the null output alone.
  EXPECT_FALSE(config.GetLoginParam(nullptr));

  meetingcore::LocalDoMainInfo domain;
  domain.dwLocalUserID = 5;
  domain.strLocalNodeID = "node";
  config.WriteLocalDoMainInfo(domain);
  // Source and destination are the same object. A write that cleared the member before copying
  // would lose the node name and the user id.
  config.WriteLocalDoMainInfo(*config.ReadLocalDoMainInfo());
  EXPECT_EQ(config.ReadLocalDoMainInfo()->strLocalNodeID, "node");
  EXPECT_EQ(config.ReadLocalDoMainInfo()->dwLocalUserID, 5u);

  meetingcore::VideoOrderList order = {{1, 2, 300, 0}, {1, 3, 301, 1}};
  config.WriteVideoOrderList(order);
  // The same rule for a list: clearing first would leave 0 entries instead of 2.
  config.WriteVideoOrderList(*config.ReadVideoOrderList());
  EXPECT_EQ(config.ReadVideoOrderList()->size(), 2u);
}

// Media threads take copies while the pump thread writes the items, the application
// configuration included: ThreadSanitizer sees every copy made under the lock.
TEST(MeetingConfigThreads, OtherThreadsTakeCopiesWhileThePumpThreadWrites) {
  AppConfig app;
  MeetingConfig config(&app);
  constexpr int kWrites = 2000;
  // Done before the readers start, so that name and volume already match in the first copy they
  // take; the start values need not.
  config.WriteAudioParam(AudioWithVolume(0));
  std::atomic<bool> done{false};
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&] {
      while (!done.load(std::memory_order_acquire)) {
        AudioParam* audio = nullptr;
        // An ASSERT in the lambda leaves only this reader's function, so the writer and the other
        // readers carry on.
        ASSERT_TRUE(config.GetAudioParam(&audio));
        // A copy is whole: the device name was written with the volume.
        EXPECT_EQ(audio->strCapDevName, L"mic " + std::to_wstring(audio->nCapVolume));
        config.FreeAudioParam(audio, false);
        VideoParam* video = nullptr;
        // False is a normal answer here and for the server entry: index 3 comes and goes with the
        // writer's rounds, and server key 1 is absent until the first round writes it.
        if (config.GetVideoParam(3, &video)) config.FreeVideoParam(video, false);
        ServerParam* server = nullptr;
        if (config.GetServerParam(1, &server)) delete server;
        RoomConfig* room = nullptr;
        ASSERT_TRUE(config.GetRoomConfig(&room));
        config.FreeRoomConfig(room, false);
      }
    });
  }
  for (int i = 1; i <= kWrites; ++i) {
    config.WriteAudioParam(AudioWithVolume(i));
    // Odd rounds write index 3 and even rounds remove it, so readers meet the entry both present
    // and absent.
    if (i % 2)
      config.WriteVideoParam(3, VideoWithRate(i));
    else
      config.RemoveVideoParam(3);
    ServerParam front;
    front.strLink = L"link " + std::to_wstring(i);
    config.WriteServerParam(1, front);
    RoomConfig room;
    room.nVideoBrdCount = i % 30;
    config.WriteRoomConfig(room);
    config.LimitShareEncode(room);
  }
  // Without this store the readers never leave their loops and the joins below would not return.
  done.store(true, std::memory_order_release);
  for (std::thread& reader : readers) reader.join();
  // The last round wrote volume 2000, and with the readers joined nothing else touches the
  // configuration.
  EXPECT_EQ(config.ReadAudioParam()->nCapVolume, kWrites);
}

}  // namespace
}  // namespace meetingconfigtest
