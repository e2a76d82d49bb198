// The camera source over the capture object, on the virtual backend.
#include <gtest/gtest.h>

#include "Sonvix/WVideo/CamCaptureSource/CVideoDevSourceMac.h"
#include "tests/camera/CameraTestKit.h"

namespace {

using cameratest::FrameSink;
using cameratest::VirtualCameraTest;

// Two cameras are listed, the front one first, which also makes it the default. It offers at most
// 640x480, so a test can ask it for more than it has.
class CameraSource : public VirtualCameraTest {
 protected:
  void SetUp() override {
    VirtualCameraTest::SetUp();
    AddCamera("usb-front", "Front", {{640, 480}, {320, 240}});
    AddCamera("usb-back", "Back", {{1280, 720}, {640, 480}});
  }
  // rate is the capture rate and layerRate the rate of the first encoder layer; a test sets them
  // apart to see which one is changed.
  static Video_Param Param(int w, int h, int rate = 15, int layerRate = 15, int index = 0) {
    Video_Param param;
    param.CapParam.nCapDevIndex = index;
    param.CapParam.nWidth = w;
    param.CapParam.nHeight = h;
    param.CapParam.nFrameRate = rate;
    param.EncParam.svc.nFrameRate[0] = layerRate;
    return param;
  }
  // Delivers one frame of 4 bytes per pixel with rows of w * 4 bytes and no padding, so 640x480
  // makes 1228800 bytes.
  void Push(const std::string& id, int w, int h) {
    std::vector<uint8_t> frame(size_t(w) * size_t(h) * 4, 0x40);
    m_cameras.Push(id, frame.data(), w, h, w * 4);
  }

  // The sink is declared before the source because members are destroyed in reverse order: the
  // source goes first and does not outlive the sink it delivers to.
  FrameSink m_sink;
  av_device::CVideoDevSourceMac m_front{0, L"Front", L"usb-front"};
};

// A layer rate of 0 or above the capture rate becomes the capture rate, so 0 and 30 both give 15,
// while 10 stays. The change is written into the caller's own parameters, which is why they are
// checked after the start.
TEST_F(CameraSource, TheFirstLayerRateIsClampedToTheCaptureRate) {
  struct Case {
    int layerRate, expected;
  };
  for (Case c : {Case{0, 15}, Case{30, 15}, Case{10, 10}, Case{15, 15}}) {
    SCOPED_TRACE(c.layerRate);
    av_device::CVideoDevSourceMac source(0, L"Front", L"usb-front");
    Video_Param param = Param(640, 480, 15, c.layerRate);
    ASSERT_EQ(source.StartCapture(&param, 3), 0);
    EXPECT_EQ(param.EncParam.svc.nFrameRate[0], c.expected);
    VideoCaptureInfo info{};
    ASSERT_EQ(source.GetCaptureInfo(&info), 0);
    EXPECT_EQ(info.param.EncParam.svc.nFrameRate[0], c.layerRate);  // record A is kept as passed
    source.StopCapture();
  }
}

TEST_F(CameraSource, CaptureInfoShowsTheRequestThenTheDeliveredSize) {
  VideoCaptureInfo info{};
  // A null pointer is answered with 0 even before a start, whereas a real one fails until there is
  // a capture to describe.
  EXPECT_EQ(m_front.GetCaptureInfo(nullptr), 0);
  EXPECT_EQ(m_front.GetCaptureInfo(&info), kVideoSourceFail);
  m_front.SetDataSink(&m_sink);
  Video_Param param = Param(1280, 720);
  ASSERT_EQ(m_front.StartCapture(&param, 1), 0);
  ASSERT_EQ(m_front.GetCaptureInfo(&info), 0);
  // Until a frame has arrived the header shows the size asked for, although the camera was started
  // at a width of 640. From the first frame on it follows the frames themselves.
  EXPECT_EQ(info.header.biWidth, 1280);
  EXPECT_EQ(info.header.biHeight, 720);
  EXPECT_EQ(info.header.biBitCount, 32);
  EXPECT_EQ(info.header.biCompression, 0u);
  // 1280 * 720 * 4 = 3686400 bytes, at 32 bits per pixel.
  EXPECT_EQ(info.header.biSizeImage, 1280u * 720 * 4);
  EXPECT_EQ(info.param.CapParam.nWidth, 1280);
  EXPECT_EQ(info.bDenoise, 0);
  EXPECT_EQ(info.bDeinterlace, 0);
  int w = 0, h = 0;
  ASSERT_TRUE(m_cameras.LastStartSize("usb-front", &w, &h));
  EXPECT_EQ(w, 640);  // the camera offers no more
  Push("usb-front", 640, 480);
  ASSERT_EQ(m_front.GetCaptureInfo(&info), 0);
  EXPECT_EQ(info.header.biWidth, 640);
  EXPECT_EQ(info.header.biSizeImage, 640u * 480 * 4);
  Push("usb-front", 320, 240);  // the camera changed its size in flight
  ASSERT_EQ(m_front.GetCaptureInfo(&info), 0);
  EXPECT_EQ(info.header.biWidth, 320);
  EXPECT_EQ(info.header.biHeight, 240);
  // Both frames reached the sink, so a change of size in flight does not interrupt delivery.
  EXPECT_EQ(m_sink.Count(), 2u);
}

// The number of openings tells the two updates apart: a new rate is taken over with the camera
// left open, a new size closes it and opens it again.
TEST_F(CameraSource, ARateOnlyUpdateKeepsTheCameraAndANewSizeRestartsItWithTheSink) {
  m_front.SetDataSink(&m_sink);
  Video_Param param = Param(640, 480, 15, 15);
  ASSERT_EQ(m_front.StartCapture(&param, 1), 0);
  Video_Param faster = Param(640, 480, 30, 30);
  EXPECT_EQ(m_front.UpdateCaptureParam(&faster), 0);
  EXPECT_EQ(m_cameras.Opened("usb-front"), 1);
  VideoCaptureInfo info{};
  ASSERT_EQ(m_front.GetCaptureInfo(&info), 0);
  EXPECT_EQ(info.param.CapParam.nFrameRate, 30);
  EXPECT_EQ(info.param.CapParam.nVideoCsp, kVideoCspNotEncoded);

  Video_Param smaller = Param(320, 240);
  EXPECT_EQ(m_front.UpdateCaptureParam(&smaller), 0);
  EXPECT_EQ(m_cameras.Opened("usb-front"), 2);
  EXPECT_EQ(m_cameras.Running("usb-front"), 1);
  // The sink was not set again after the restart, so this frame shows that it was carried over to
  // the new session.
  Push("usb-front", 320, 240);
  ASSERT_EQ(m_sink.Count(), 1u);
  EXPECT_EQ(m_sink.Last().width, 320u);
}

TEST_F(CameraSource, ASecondStartUpdatesTheRunningCaptureInsteadOfOpeningItAgain) {
  m_front.SetDataSink(&m_sink);
  Video_Param param = Param(640, 480);
  ASSERT_EQ(m_front.StartCapture(&param, 1), 0);
  Video_Param again = Param(640, 480, 30, 30);
  ASSERT_EQ(m_front.StartCapture(&again, 1), 0);
  EXPECT_EQ(m_cameras.Opened("usb-front"), 1);
  EXPECT_EQ(m_cameras.Running("usb-front"), 1);
  Push("usb-front", 640, 480);
  EXPECT_EQ(m_sink.Count(), 1u);  // one session: each frame arrives once
  // A new size through StartCapture must also leave a single running session; a second one would
  // deliver frames twice.
  Video_Param resized = Param(320, 240);
  ASSERT_EQ(m_front.StartCapture(&resized, 1), 0);
  EXPECT_EQ(m_cameras.Running("usb-front"), 1);
}

TEST_F(CameraSource, AStartAfterTheCameraWentAwayOpensItAgain) {
  m_front.SetDataSink(&m_sink);
  Video_Param param = Param(640, 480);
  ASSERT_EQ(m_front.StartCapture(&param, 1), 0);
  // The camera stops without StopCapture having been called. The next start must notice this and
  // open it again, not treat the call as an update of a running capture as in the test above.
  m_cameras.Lose("usb-front");
  EXPECT_EQ(m_cameras.Running("usb-front"), 0);
  ASSERT_EQ(m_front.StartCapture(&param, 1), 0);
  EXPECT_EQ(m_cameras.Opened("usb-front"), 2);
  EXPECT_EQ(m_cameras.Running("usb-front"), 1);
  Push("usb-front", 640, 480);
  EXPECT_EQ(m_sink.Count(), 1u);
}

TEST_F(CameraSource, TheSampleOutputFlagGatesOnlyOutsideSamples) {
  Video_Param param = Param(640, 480);
  m_front.SetDataSink(&m_sink);
  ASSERT_EQ(m_front.StartCapture(&param, 1), 0);
  // 2 * 2 pixels of 4 bytes make the 16 bytes of the sample.
  std::vector<uint8_t> outside(16, 1);
  VideoSampleInfo sample{};
  sample.width = 2;
  sample.height = 2;
  sample.data = outside.data();
  sample.length = 16;
  // With the flag at 0 a sample handed in through WriteVideoSample is dropped, but frames of the
  // camera itself still pass.
  m_front.EnableSampleOutput(0);
  m_front.WriteVideoSample(&sample);
  EXPECT_EQ(m_sink.Count(), 0u);
  Push("usb-front", 640, 480);
  EXPECT_EQ(m_sink.Count(), 1u);
  m_front.EnableSampleOutput(1);
  m_front.WriteVideoSample(&sample);
  EXPECT_EQ(m_sink.Count(), 2u);
}

// Setting the sink neither opens the camera nor creates a capture; the start that follows has to
// pick up the stored sink.
TEST_F(CameraSource, ASinkSetBeforeTheStartIsOnlyStoredAndThenReceivesTheFrames) {
  EXPECT_EQ(m_front.SetDataSink(&m_sink), 0);
  VideoCaptureInfo info{};
  EXPECT_EQ(m_front.GetCaptureInfo(&info), kVideoSourceFail);  // no capture object yet
  EXPECT_EQ(m_cameras.Opened("usb-front"), 0);
  Video_Param param = Param(640, 480);
  ASSERT_EQ(m_front.StartCapture(&param, 1), 0);
  Push("usb-front", 640, 480);
  EXPECT_EQ(m_sink.Count(), 1u);
}

// A source finds its camera by the unique id it was built with, not by its position. With the new
// camera in front the order is new, front, back, so going by index 1 would open the front camera
// for the back source.
TEST_F(CameraSource, EachSourceOpensItsOwnCameraAfterTheListIsReordered) {
  av_device::CVideoDevSourceMac back(1, L"Back", L"usb-back");
  FrameSink backSink;
  back.SetDataSink(&backSink);
  m_front.SetDataSink(&m_sink);
  // A camera plugged in lands first: the back camera's position 1 now holds the front.
  AddCamera("usb-new", "New", {{640, 480}}, 0);
  Video_Param backParam = Param(1280, 720, 15, 15, 1);
  Video_Param frontParam = Param(640, 480, 15, 15, 0);
  ASSERT_EQ(back.StartCapture(&backParam, 1), 0);
  ASSERT_EQ(m_front.StartCapture(&frontParam, 2), 0);
  EXPECT_EQ(m_cameras.Running("usb-back"), 1);
  EXPECT_EQ(m_cameras.Running("usb-front"), 1);
  EXPECT_EQ(m_cameras.Running("usb-new"), 0);
  back.StopCapture();
  // Only a camera no longer listed gives way to the default one.
  m_cameras.Remove("usb-back");
  // The id is no longer listed, so the start falls back to the first camera, which is now the new
  // one, and still succeeds.
  ASSERT_EQ(back.StartCapture(&backParam, 1), 0);
  EXPECT_EQ(m_cameras.Running("usb-new"), 1);
}

TEST_F(CameraSource, AnUnopenableCameraMakesTheStartFail) {
  m_cameras.SetOpenable("usb-front", false);
  m_front.SetDataSink(&m_sink);
  Video_Param param = Param(640, 480);
  // A failed start must leave no session running and must not spoil the source: the same object
  // starts later, with the sink it was given before the failure.
  EXPECT_EQ(m_front.StartCapture(&param, 1), kVideoSourceFail);
  EXPECT_EQ(m_cameras.Running("usb-front"), 0);
  m_cameras.SetOpenable("usb-front", true);
  ASSERT_EQ(m_front.StartCapture(&param, 1), 0);  // a fresh capture object took its place
  Push("usb-front", 640, 480);
  EXPECT_EQ(m_sink.Count(), 1u);
}

TEST_F(CameraSource, FramesFromTestsrc2ReachTheSinkFromAnotherThread) {
  m_front.SetDataSink(&m_sink);
  Video_Param param = Param(640, 480);
  ASSERT_EQ(m_front.StartCapture(&param, 1), 0);
  // The frames come from a second thread, while this one waits for all five and then reads the
  // capture info.
  std::thread feeder([this] { EXPECT_TRUE(m_cameras.PushTestSource("usb-front", 640, 480, 5)); });
  EXPECT_TRUE(m_sink.WaitFor(5, 30000));
  VideoCaptureInfo info{};
  m_front.GetCaptureInfo(&info);
  // The feeder is joined before the capture stops, so no frame is being pushed during the stop and
  // the thread does not outlive the fixture it uses.
  feeder.join();
  m_front.StopCapture();
  EXPECT_EQ(m_sink.Last().data.size(), 640u * 480 * 4);
}

}  // namespace
