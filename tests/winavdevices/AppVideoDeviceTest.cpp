// The camera containers over the kit's video devices, whose lister may list more cameras
// than the real device manager holds: a camera beyond six is reported without a container.
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "tests/winavdevices/AVDeviceKit.h"
#include "windows/client/meetingcore/AppVideoDevice.h"

namespace avdevicestest {
namespace {

TEST(AppVideoDevice, ASeventhCameraBesideSixIsReportedAddedWithIdMinusOneAndNoContainer) {
  const std::vector<std::wstring> kept = Kit().cameras;
  const std::vector<std::wstring> six{L"c0", L"c1", L"c2", L"c3", L"c4", L"c5"};
  Kit().cameras = six;
  meetingcore::AppVideoDevice video;
  video.SetConfig(&Config());
  ASSERT_TRUE(video.PreInit(Components().GetComponentFactory()));
  testsupport::FakeVideoDevice* lister = Kit().Videos().back();
  ASSERT_TRUE(video.Init(Components().GetComponentFactory()));
  ASSERT_EQ(video.Devices().Entries().size(), 6u);
  std::vector<std::wstring> seven = six;
  seven.push_back(L"c6");
  lister->SetCameras(seven);
  std::list<meetingcore::VideoDeviceEntry> added, removed;
  video.GetDeviceLists(&added, &removed);
  EXPECT_EQ(video.Devices().Entries().size(), 6u);
  EXPECT_TRUE(removed.empty());
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added.front().deviceId, -1);
  EXPECT_EQ(added.front().videoDevice, nullptr);
  EXPECT_EQ(added.front().renderManager, nullptr);
  EXPECT_EQ(meetingcore::CameraIdOf(added.front().info), L"c6");
  EXPECT_EQ(video.Devices().DeviceCount(), 7);
  video.GetDeviceLists(&added, &removed);
  EXPECT_TRUE(added.empty()) << "listed before";
  video.Release();
  Kit().cameras = kept;
}

}  // namespace
}  // namespace avdevicestest
