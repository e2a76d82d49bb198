// The same paths on a real V4L2 device (v4l2loopback fed by ffmpeg, or a camera) when
// the machine has one; skipped elsewhere, as in CI. And the vcap tool.
#include <gtest/gtest.h>

#include <filesystem>

#include "Sonvix/WVideo/CamCaptureSource/CVideoDevSourceMac.h"
#include "Sonvix/WVideo/CamCaptureSource/MacVideoDevice.h"
#include "Sonvix/WVideo/WVideo.h"
#include "base/charset.h"
#include "tests/camera/CameraTestKit.h"
#include "tests/support/CallbackLog.h"
#include "tests/support/TempDir.h"

namespace {

bool HasVideoNode() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev", error)) {
    if (entry.path().filename().string().rfind("video", 0) == 0) return true;
  }
  return false;
}

TEST(RealCamera, TheFirstCameraIsListedAndDeliversFramesOfItsCaptureSize) {
  if (!HasVideoNode()) GTEST_SKIP() << "no /dev/video* on this machine";
  WVideo_Initialize(nullptr, testsupport::LogSourceLine, nullptr);
  VideoCapDevRecord records[4];
  int count = MacVideoDevice_Enum(records, 4);
  if (count == 0) GTEST_SKIP() << "no capture device among the video nodes";
  av_device::CVideoDevSourceMac source(0, records[0].szName, records[0].szUniqueId);
  cameratest::FrameSink sink;
  source.SetDataSink(&sink);
  Video_Param param;
  param.CapParam.nWidth = 640;
  param.CapParam.nHeight = 480;
  ASSERT_EQ(source.StartCapture(&param, 1), 0);
  ASSERT_TRUE(sink.WaitFor(5, 15000));
  source.StopCapture();
  cameratest::KeptFrame frame = sink.Last();
  EXPECT_EQ(frame.data.size(), size_t(frame.width) * frame.height * 4);
  VideoCaptureInfo info{};
  ASSERT_EQ(source.GetCaptureInfo(&info), 0);
  EXPECT_EQ(uint32_t(info.header.biWidth), frame.width);
}

TEST(VcapTool, ListsAndRefusesAnIncompleteRecording) {
  EXPECT_EQ(testsupport::Shell(std::string(VCAP_PATH) + " --list >/dev/null"), 0);
  EXPECT_EQ(testsupport::Shell(std::string(VCAP_PATH) + " --camera x --size 640x480 out.bgra 2>/dev/null"), 2);
  EXPECT_EQ(testsupport::Shell(std::string(VCAP_PATH) + " --camera x --size 0x480 --seconds 1 out.bgra 2>/dev/null"), 2);
}

}  // namespace
