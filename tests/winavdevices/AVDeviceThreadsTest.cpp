// Device changes on the main thread while two meetings' AV share components join and
// leave the device observer lists on threads of their own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "tests/winavdevices/AVDeviceKit.h"
#include "tests/winmeetingcore/MeetingDataKit.h"
#include "windows/client/meetingcore/AVShareComponent.h"
#include "windows/client/meetingcore/AudioTestImpl.h"

namespace avdevicestest {
namespace {

TEST(AVDeviceThreads, DeviceChangesWhileTwoMeetingsShareComponentsJoinAndLeave) {
  meetingcore::AppAVDevice* devices = Components().GetAppAVDevice();
  ASSERT_NE(devices, nullptr);
  auto* audio = static_cast<testsupport::FakeAudioDevice*>(devices->GetAudioDevice());
  ASSERT_NE(audio, nullptr);
  ASSERT_FALSE(Kit().Videos().empty());
  testsupport::FakeVideoDevice* lister = Kit().Videos().front();
  std::atomic<bool> stop{false};
  std::atomic<int> joins{0};
  const auto meeting = [&] {
    wincoretest::UsersOnlyContainer container;
    while (!stop.load()) {
      meetingcore::AVShareComponent share;
      EXPECT_EQ(share.Init(Components().GetAppMsgPump(), &container), 0);
      joins.fetch_add(1);
      // Leaves the lists as it goes.
    }
  };
  std::thread first(meeting), second(meeting);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (joins.load() < 20 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(devices->SetDefaultVideoDevice(3));
  // Sanitizer builds run the same paths in fewer rounds.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  constexpr int kRounds = 40;
#else
  constexpr int kRounds = 200;
#endif
  meetingcore::AudioParam* kept = nullptr;
  ASSERT_TRUE(Config().GetAudioParam(&kept) && kept);
  meetingcore::AudioParam param = *kept;
  Config().FreeAudioParam(kept, false);
  for (int round = 0; round < kRounds; ++round) {
    const bool odd = round % 2 == 0;  // starts away from the initial devices, ends on them
    // The stored record changes while joining meetings copy it.
    param.nCapVolume = round % 100;
    Config().SetAudioParam(param);
    audio->SetMicrophones(odd ? std::vector<std::wstring>{L"Desk Mic", L"USB Mic", L"Headset Mic"}
                              : std::vector<std::wstring>{L"Desk Mic", L"USB Mic"});
    lister->SetCameras(odd ? std::vector<std::wstring>{L"Side Camera"}
                           : std::vector<std::wstring>{L"Front Camera", L"Side Camera"});
    lister->SetCameraIds(odd ? std::vector<int32_t>{7} : std::vector<int32_t>{3, 7});
    EXPECT_TRUE(devices->OnDeviceChange(true)) << round;
    devices->OnSystemDefaultDeviceChange();
    if (!odd) devices->SetDefaultVideoDevice(3);
  }
  stop.store(true);
  first.join();
  second.join();
  EXPECT_GT(joins.load(), 20);
  EXPECT_EQ(devices->GetVideoDeviceCount(), 2);
  Pump();
}

TEST(AVDeviceThreads, HowlingReportsWhileTheUserSwitchesDetection) {
  meetingcore::AudioTestImpl test(&Config());
  ASSERT_TRUE(test.Init(Components().GetAppMsgPump()));
  constexpr int kReports = 2000;
  std::thread device([&] {
    for (int i = 0; i < kReports; ++i) test.OnHowlChanged(i % 2);
  });
  for (int i = 0; i < kReports; ++i) test.EnableHowlDetect(i % 2 == 0);
  device.join();
  Pump();
}

}  // namespace
}  // namespace avdevicestest
