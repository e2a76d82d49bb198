// The video half of the application's AV devices over the kit's fake cameras: the
// capture parameters a camera gets, choosing the current camera, cameras coming and
// going, local previews, and the time overlay on the test clock.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "tests/winavdevices/AVDeviceKit.h"
#include "windows/client/meetingcore/AVShareComponent.h"
#include "windows/client/meetingcore/MeetingApplication.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/CaptureResolutionTable.h"
#include "windows/client/meetingcore/VideoCaptureParamMaker.h"

namespace avdevicestest {
namespace {


using meetingcore::VideoLimits;
using meetingcore::VideoParam;

VideoParam Param(int width, int height, int frameRate, int keyInterval, int encoderMode, int bitrate, int modal) {
  VideoParam p;
  p.nWidth = width;
  p.nHeight = height;
  p.nFrameRate = frameRate;
  p.nKeyFrameInterval = keyInterval;
  p.nEncoderMode = encoderMode;
  p.nBitrate = bitrate;
  p.nVideoModal = modal;
  return p;
}

TEST(MakeVideoCaptureParam, LimitsAndDerivedWords) {
  struct Case {
    const char* behaviour;
    VideoParam param;
    VideoLimits limits;
    bool dongle;
    uint32_t mode, width, height, frameRate, encoderFrameRate, keyInterval, encoderMode, bitrate;
  };
  const VideoLimits wide{1920, 1080, 2000, 30};
  const Case cases[] = {
      {"a frame rate above the maximum scales the encoder rate and the key interval",
       Param(640, 480, 30, 60, 1, 512000, 3), {1920, 1080, 2000, 15}, false, 0, 640, 480, 15, 15, 30, 1, 512000},
      {"encoder mode 0 at 512,000 becomes 2", Param(640, 480, 15, 30, 0, 512000, 3), wide, false, 0, 640, 480, 15,
       15, 30, 2, 512000},
      {"encoder mode 0 at 512,001 becomes 1", Param(640, 480, 15, 30, 0, 512001, 3), wide, false, 0, 640, 480, 15,
       15, 30, 1, 512001},
      {"encoder mode 1 stays", Param(640, 480, 15, 30, 1, 100, 3), wide, false, 0, 640, 480, 15, 15, 30, 1, 100},
      {"VideoModal 2 gives capture mode 3", Param(640, 480, 15, 30, 1, 100, 2), wide, false, 3, 640, 480, 15, 15, 30,
       1, 100},
      {"VideoModal 0 gives 2", Param(640, 480, 15, 30, 1, 100, 0), wide, false, 2, 640, 480, 15, 15, 30, 1, 100},
      {"the size and bitrate are cut to the product's", Param(4000, 3000, 15, 30, 1, 9000000, 1), {1280, 720, 800, 30},
       false, 1, 1280, 720, 15, 15, 30, 1, 800000},
      {"a share dongle snaps 700 to the highest row not above it", Param(1280, 700, 15, 30, 1, 100, 3), wide, true, 0,
       960, 540, 15, 15, 30, 1, 100},
      {"a share dongle leaves a height below every row", Param(160, 120, 15, 30, 1, 100, 3), wide, true, 0, 160, 120,
       15, 15, 30, 1, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.behaviour);
    if (c.dongle) meetingcore::UseShareDongleVideo();
    VideoCaptureParam cp;
    cp.Reset();
    meetingcore::MakeVideoCaptureParam(4, c.param, c.limits, &cp);
    meetingcore::ResetCaptureResolutionTable();
    EXPECT_EQ(cp.words[meetingcore::kCapWordMode], c.mode);
    EXPECT_EQ(cp.words[meetingcore::kCapWordDevice], 4u);
    EXPECT_EQ(cp.words[meetingcore::kCapWordWidth], c.width);
    EXPECT_EQ(cp.words[meetingcore::kCapWordHeight], c.height);
    EXPECT_EQ(cp.words[meetingcore::kCapWordFrameRate], c.frameRate);
    EXPECT_EQ(cp.words[meetingcore::kCapWordEncoderFrameRate], c.encoderFrameRate);
    EXPECT_EQ(cp.words[meetingcore::kCapWordKeyInterval], c.keyInterval);
    EXPECT_EQ(cp.words[meetingcore::kCapWordEncoderMode], c.encoderMode);
    EXPECT_EQ(cp.words[meetingcore::kCapWordBitrate], c.bitrate);
    EXPECT_EQ(cp.words[18], 1u) << "the reset's flags stay";
  }
}

TEST(AppAVDeviceVideo, ChoosingTheCurrentCameraAgainTouchesNothing) {
  DeviceUnderTest dut;
  ASSERT_EQ(dut.device->GetVideoDeviceCount(), 2);
  ASSERT_TRUE(dut.device->SetDefaultVideoDevice(7));
  EXPECT_EQ(Config().GetDefaultDevicesRef()->videoCapture, L"Side Camera");
  Kit().Trace().Clear();
  EXPECT_TRUE(dut.device->SetDefaultVideoDevice(7));
  EXPECT_TRUE(Kit().Trace().CallsOf("VideoDevice").empty());
  EXPECT_FALSE(dut.device->SetDefaultVideoDevice(5)) << "no such camera";
  EXPECT_EQ(dut.device->GetVideoDeviceIDByIndex(1), 7);
  EXPECT_EQ(dut.device->GetVideoDeviceIDByIndex(2), -1) << "the index equal to the count";
  EXPECT_EQ(dut.device->GetVideoDeviceIndexByID(3), 0);
  EXPECT_TRUE(dut.device->IsVideoDeviceExist(L"Front Camera"));
  EXPECT_FALSE(dut.device->IsVideoDeviceExist(L"Front"));
}

TEST(AppAVDeviceVideo, ACameraWithoutStoredParametersGetsTheDefaultRecord) {
  DeviceUnderTest dut;
  Config().RemoveVideoParam(3);
  const VideoParam defaults = Config().GetDefaultVideoParam(3);
  ASSERT_TRUE(dut.device->SetDefaultVideoDevice(3));
  testsupport::FakeVideoDevice* camera = dut.Camera(3);
  ASSERT_NE(camera, nullptr);
  const Video_Param got = camera->LastParam();
  const meetingcore::RoomConfig& room = Config().GetProductInfoRef()->roomConfig;
  EXPECT_EQ(got.CapParam.nCapDevIndex, 3);
  EXPECT_EQ(got.CapParam.nWidth, std::min(defaults.nWidth, room.nVideoWidth));
  EXPECT_EQ(got.CapParam.nHeight, std::min(defaults.nHeight, room.nVideoHeight));
}

TEST(AppAVDeviceVideo, UnpluggingTheCurrentCameraMakesTheFirstRemainingOneCurrent) {
  DeviceUnderTest dut;
  ASSERT_TRUE(dut.device->SetDefaultVideoDevice(3));
  struct Observer : meetingcore::IVideoDeviceChangeNotify {
    void OnVideoDeviceChange(const std::list<meetingcore::VideoCaptureDeviceInfo>& added,
                             const std::list<meetingcore::VideoCaptureDeviceInfo>& removed) override {
      addedCount += int(added.size());
      removedCount += int(removed.size());
    }
    int addedCount = 0, removedCount = 0;
  } observer;
  dut.device->AddVideoDeviceChangeNotify(&observer);
  dut.Lister()->SetCameras({L"Side Camera"});
  dut.Lister()->SetCameraIds({7});
  EXPECT_TRUE(dut.device->OnDeviceChange(true));
  EXPECT_EQ(observer.removedCount, 1);
  EXPECT_EQ(dut.device->GetVideoDeviceCount(), 1);
  EXPECT_EQ(Config().GetDefaultDevicesRef()->videoCapture, L"Side Camera");
  dut.device->SetDefaultVideoDeviceName(L"Side Camera");
  EXPECT_EQ(dut.device->GetDefaultVideoDevice(), 7);

  dut.Lister()->SetCameras({});
  EXPECT_TRUE(dut.device->OnDeviceChange(true));
  EXPECT_EQ(dut.device->GetVideoDeviceCount(), 0);
  EXPECT_EQ(observer.removedCount, 2);
  EXPECT_FALSE(dut.device->OnDeviceChange(true)) << "nothing changed since";

  dut.Lister()->SetCameras({L"Front Camera"});
  dut.Lister()->SetCameraIds({3});
  Kit().Trace().Clear();
  EXPECT_TRUE(dut.device->OnDeviceChange(true)) << "a camera plugged in with none left is found";
  EXPECT_EQ(Kit().Trace().CallsOf(dut.Lister()->Tag() + ".NotifyCapDeviceChange").size(), 1u)
      << "with no camera left the listing component is asked to look again";
  EXPECT_EQ(observer.addedCount, 1);
  dut.device->RemoveVideoDeviceChangeNotify(&observer);
}

TEST(AppAVDeviceVideo, ALocalPreviewIsAddedPlacedAndRemoved) {
  DeviceUnderTest dut;
  meetingcore::VideoViewInfo view;
  view.mediaId = 7;
  view.displayMode = 2;
  view.window = reinterpret_cast<void*>(uintptr_t(0x55));
  view.right = 320;
  view.bottom = 240;
  WBASE_NOTIFY notify{};
  Kit().Trace().Clear();
  ASSERT_TRUE(dut.device->CreateLocalVideoView(&view, &notify));
  EXPECT_EQ(view.isLocal, 1);
  EXPECT_NE(view.renderId, 0u);
  EXPECT_NE(view.renderManager, nullptr);
  const std::string handle = std::to_string(view.renderId);
  EXPECT_EQ(Kit().Trace().CallsOf("VideoDevice"),
            (std::vector<std::string>{dut.Camera(7)->Tag() + ".AddRender2()",
                                      dut.Camera(7)->Tag() + ".SetRenderRect(" + handle + ",0,0,320,240)",
                                      dut.Camera(7)->Tag() + ".SetDisplayMode(" + handle + ",2)"}));
  dut.device->DestroyVideoView(&view);
  EXPECT_EQ(view.renderId, 0u);
  EXPECT_EQ(view.renderManager, nullptr);
  EXPECT_EQ(Kit().Trace().CallsOf(dut.Camera(7)->Tag() + ".RemoveRender").size(), 1u);
  const size_t failures = Log().CountContaining("AppAVDevice::DestroyVideoView Fail.");
  dut.device->DestroyVideoView(&view);
  EXPECT_EQ(Log().CountContaining("AppAVDevice::DestroyVideoView Fail."), failures + 1);
  view.mediaId = 9;
  EXPECT_FALSE(dut.device->CreateLocalVideoView(&view, &notify));
  EXPECT_GE(Log().CountContaining("AppAVDevice::CreateLocalVideoView Fail 2."), 1u);
}

// Moves the test clock 100 ms at a time until `done`, bounded in real time. A step the
// overlay thread has not seen within a moment (it was between waits) is made again:
// the count of its waits, not of the steps, is what the checks read.
template <class Done>
bool StepOverlay(meetingcore::AppAVDevice& device, Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    const uint32_t before = device.OsdTicks();
    platform::AdvanceClockForTest(100'000);
    const auto seen = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (device.OsdTicks() == before && std::chrono::steady_clock::now() < seen)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Pump();
  }
  return done();
}

TEST(AppAVDeviceVideo, EachSecondTheCamerasThatAskGetTheTimeText) {
  DeviceUnderTest dut;
  meetingcore::VideoOSDParam osd;
  osd.userName = {0, 0, 0};
  Config().SetVideoOSDParam(osd);
  VideoParam shown = Config().GetDefaultVideoParam(3);
  shown.nShowSysTime = 1;
  Config().SetVideoParam(3, shown);
  VideoParam hidden = Config().GetDefaultVideoParam(7);
  hidden.nShowSysTime = 0;
  Config().SetVideoParam(7, hidden);
  const std::string front = dut.Camera(3)->Tag() + ".SetText3(";
  const std::string side = dut.Camera(7)->Tag() + ".SetText3(";
  Kit().Trace().Clear();

  platform::FreezeClockForTest();
  dut.device->ShowVideoSystemTime();
  // The thread waits on the test clock: while it stands, real time passing counts nothing.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(dut.device->OsdTicks(), 0u);
  // Nine steps are not a second yet.
  ASSERT_TRUE(StepOverlay(*dut.device, [&] { return dut.device->OsdTicks() >= 9; }));
  EXPECT_TRUE(Kit().Trace().CallsOf(front).empty());
  ASSERT_TRUE(StepOverlay(*dut.device, [&] { return !Kit().Trace().CallsOf(front).empty(); }))
      << "no time text after " << dut.device->OsdTicks() << " steps";
  const uint32_t firstAt = dut.device->OsdTicks();
  EXPECT_EQ(firstAt, 10u);
  std::vector<std::string> shownCalls = Kit().Trace().CallsOf(front);
  ASSERT_EQ(shownCalls.size(), 1u);
  // "1,hh:mm:ss yyyy-mm-dd,FF9731,12,20,0,-1": the defaults, bottom-left.
  const std::string text = shownCalls[0].substr(front.size());
  EXPECT_EQ(text.size(), std::string("1,00:00:00 0000-00-00,FF9731,12,20,0,-1)").size()) << text;
  EXPECT_EQ(text.substr(text.size() - 19), ",FF9731,12,20,0,-1)") << text;
  EXPECT_EQ(Kit().Trace().CallsOf(side), std::vector<std::string>{side + "1,0,FF9731,12,20,0,-1)"})
      << "ShowSysTime 0 removes the text";
  ASSERT_TRUE(StepOverlay(*dut.device, [&] { return Kit().Trace().CallsOf(front).size() >= 2; }));
  EXPECT_EQ(dut.device->OsdTicks(), firstAt + 10) << "again a second later";
  // A camera without stored parameters gets nothing.
  Config().RemoveVideoParam(7);
  Kit().Trace().Clear();
  ASSERT_TRUE(StepOverlay(*dut.device, [&] { return !Kit().Trace().CallsOf(front).empty(); }));
  EXPECT_TRUE(Kit().Trace().CallsOf(side).empty());
  platform::ResetClockForTest();
  dut.device->Release();
  const uint32_t stopped = dut.device->OsdTicks();
  platform::AdvanceClockForTest(2'000'000);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(dut.device->OsdTicks(), stopped) << "Release joined the thread";
}

// A meeting told of parameters applied to its camera applies nothing again: the camera
// takes them once, and no meeting is told again.
TEST(AppAVDeviceVideo, AMeetingToldOfAppliedParametersLeavesTheCameraToThem) {
  meetingcore::KQApplication* app = meetingcore::KQApplication::GetInstance();
  meetingcore::IMeetingApplication* meeting = nullptr;
  ASSERT_TRUE(app->CreateMeeting(8, nullptr, &meeting));
  auto* application = static_cast<meetingcore::MeetingApplication*>(meeting);
  ASSERT_TRUE(application->InitComponents());
  meetingcore::AVShareComponent* share = application->GetDataContainer()->GetAVShareComponent();
  ASSERT_NE(share, nullptr);
  meetingcore::AppAVDevice* devices = Components().GetAppAVDevice();
  ASSERT_NE(devices, nullptr);
  const int camera = devices->GetVideoDeviceIDByIndex(0);
  ASSERT_GE(camera, 0);
  share->OnSetDefaultVideoDevice(camera);
  ASSERT_EQ(share->GetCurrentVideoDevice(), camera);
  VideoParam param;
  param.nCapDevId = camera;
  param.nWidth = 640;
  param.nHeight = 480;
  param.nFrameRate = 15;
  Kit().Trace().Clear();
  EXPECT_TRUE(devices->ApplyVideoParam(camera, param));
  size_t taken = 0;
  for (const std::string& call : Kit().Trace().CallsOf("VideoDevice"))
    if (call.find(".SetParam(") != std::string::npos) ++taken;
  EXPECT_EQ(taken, 1u) << "the camera takes them once";
  app->DestoryMeeting(meeting);
}

}  // namespace
}  // namespace avdevicestest
