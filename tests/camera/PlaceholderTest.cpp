// The still-picture source: the picture, its conversion, the 60 Hz timer and the black
// stand-in for a picture that cannot be read.
#include <gtest/gtest.h>

#include <chrono>

#include "Sonvix/WVideo/CamCaptureSource/DisableVideoCaptureMac.h"
#include "Sonvix/WVideo/WVideo.h"
#include "tests/camera/CameraTestKit.h"
#include "tests/support/CallbackLog.h"
#include "tests/support/TempDir.h"

namespace {

using cameratest::FrameSink;
using WVideo::CDisableVideoCaptureMac;

class Placeholder : public ::testing::Test {
 protected:
  void SetUp() override {
    WVideo_Initialize(nullptr, testsupport::LogSourceLine, nullptr);
    testsupport::TakeCallbackLog();
    m_source->SetDataSink(&m_sink);
  }
  void TearDown() override { m_source->Destroy(); }

  FrameSink m_sink;
  CDisableVideoCaptureMac* m_source = new CDisableVideoCaptureMac;
  testsupport::TempDir m_dir;
};

TEST_F(Placeholder, APngIsScaledTo640x480I420AsFfmpegScalesIt) {
  std::string png = m_dir / "pic.png";
  ASSERT_EQ(testsupport::Shell("timeout 60 convert -size 1280x720 gradient:gold-navy -fill white -draw "
                               "'circle 640,360 640,120' -fill red -draw 'rectangle 100,100 400,300' " + png),
            0);
  ASSERT_TRUE(cameratest::Ffmpeg("-i " + png + " -vf scale=640:480 -pix_fmt yuv420p -f rawvideo " + (m_dir / "ref.yuv")));
  std::vector<uint8_t> reference = cameratest::ReadBytes(m_dir / "ref.yuv");
  ASSERT_EQ(reference.size(), 460800u);

  m_source->SetImagePath(png.c_str());
  Video_Param param;
  param.CapParam.nWidth = 1280;
  param.CapParam.nFrameRate = 12;
  ASSERT_EQ(m_source->StartCapture(&param, 1), 0);
  ASSERT_TRUE(m_sink.WaitFor(3, 10000));
  cameratest::KeptFrame frame = m_sink.Last();
  EXPECT_EQ(frame.width, 640u);
  EXPECT_EQ(frame.height, 480u);
  EXPECT_EQ(frame.dataType, WVideo::FOURCC_I420);
  ASSERT_EQ(frame.data.size(), 460800u);
  EXPECT_GE(cameratest::PsnrBytes(frame.data.data(), reference.data(), reference.size()), 35.0);
  EXPECT_EQ(testsupport::CountCallbackLog("sending black frames"), 0u);

  VideoCaptureInfo info{};
  ASSERT_EQ(m_source->GetCaptureInfo(&info), 0);
  EXPECT_EQ(info.param.CapParam.nWidth, 1280);
  EXPECT_EQ(info.param.CapParam.nFrameRate, 12);
  EXPECT_EQ(info.header.biWidth, 640);
  EXPECT_EQ(info.header.biHeight, 480);
  EXPECT_EQ(info.header.biBitCount, 12);
  EXPECT_EQ(info.header.biCompression, WVideo::FOURCC_I420);
  EXPECT_EQ(info.header.biSizeImage, 460800u);
  m_source->StopCapture();
}

TEST_F(Placeholder, FramesComeAtAboutSixtyASecond) {
  m_source->SetImagePath("");
  Video_Param param;
  ASSERT_EQ(m_source->StartCapture(&param, 1), 0);
  ASSERT_TRUE(m_sink.WaitFor(1, 10000));
  auto start = std::chrono::steady_clock::now();
  size_t first = m_sink.Count();
  ASSERT_TRUE(m_sink.WaitFor(first + 60, 10000));
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m_source->StopCapture();
  EXPECT_GT(seconds, 0.75);
  EXPECT_LT(seconds, 1.5);
}

TEST_F(Placeholder, AnUnusablePictureGivesBlackFramesAndOneLogLine) {
  testsupport::WriteFile(m_dir / "empty.png", "");
  testsupport::WriteFile(m_dir / "text.png", "not a picture at all\n");
  const std::string paths[] = {"", m_dir / "missing.png", m_dir / "empty.png", m_dir / "text.png"};
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    testsupport::TakeCallbackLog();
    size_t before = m_sink.Count();
    m_source->SetImagePath(path.c_str());
    Video_Param param;
    ASSERT_EQ(m_source->StartCapture(&param, 1), 0);
    ASSERT_TRUE(m_sink.WaitFor(before + 1, 10000));
    m_source->StopCapture();
    EXPECT_EQ(testsupport::CountCallbackLog("sending black frames"), 1u);
    cameratest::KeptFrame frame = m_sink.Last();
    ASSERT_EQ(frame.data.size(), 460800u);
    std::vector<uint8_t> black(460800, 128);
    std::fill_n(black.begin(), 640 * 480, 16);
    EXPECT_TRUE(frame.data == black);
  }
  m_source->SetImagePath(nullptr);
  EXPECT_EQ(m_source->StartCapture(nullptr, 1), kVideoSourcePointer);
}

TEST_F(Placeholder, StartsReuseOneTimerThreadAndAStopBeforeAnyStartAnswersZero) {
  EXPECT_EQ(m_source->StopCapture(), 0);
  EXPECT_EQ(m_source->TimerThreadsMade(), 0);
  Video_Param param;
  ASSERT_EQ(m_source->StartCapture(&param, 1), 0);
  ASSERT_EQ(m_source->StartCapture(&param, 1), 0);
  m_source->StopCapture();
  ASSERT_EQ(m_source->StartCapture(&param, 1), 0);
  size_t before = m_sink.Count();
  EXPECT_TRUE(m_sink.WaitFor(before + 2, 10000));
  m_source->StopCapture();
  EXPECT_EQ(m_source->TimerThreadsMade(), 1);
  size_t stopped = m_sink.Count();
  VideoCaptureInfo info{};
  m_source->GetCaptureInfo(&info);  // a call on the stopped source, to let a wrong tick show
  EXPECT_EQ(m_sink.Count(), stopped);
}

}  // namespace
