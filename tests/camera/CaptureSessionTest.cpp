// The capture session: the preset chain, the centre crop, strides, and delivery through
// the capture object, on the virtual backend.
#include <gtest/gtest.h>

#include <cstring>

#include "Sonvix/WVideo/CamCaptureSource/MacVideoDevice.h"
#include "Sonvix/WVideo/CamCaptureSource/VideoCaptureMac.h"
#include "tests/camera/CameraTestKit.h"
#include "tests/support/CallbackLog.h"
#include "tests/support/TempDir.h"

namespace {

using cameratest::FrameSink;
using cameratest::VirtualCameraTest;

class CaptureSession : public VirtualCameraTest {
 protected:
  // A capture object started on `id` at w x h, delivering to m_sink.
  void StartCapture(const std::string& id, int w, int h) {
    m_capture.SetCameraUniqueId(id);
    m_capture.SetCallback(&m_sink);
    Video_Param param;
    param.CapParam.nWidth = w;
    param.CapParam.nHeight = h;
    // ASSERT_EQ returns from this helper alone, so a calling test carries on after a failed start.
    ASSERT_EQ(m_capture.StartCapture(&param), 0);
    m_capture.SetCallback(&m_sink);
  }
  void TearDown() override {
    // The capture stops while the virtual backend is still installed; the base TearDown takes the
    // backend away.
    m_capture.StopCapture();
    VirtualCameraTest::TearDown();
  }

  // Declared before m_capture, which holds a pointer to it: members are destroyed in reverse
  // order, so the sink outlives the capture.
  FrameSink m_sink;
  WVideo::CVideoCaptureMac m_capture;
};

TEST_F(CaptureSession, PresetChainTakesTheFirstOfferedSizeWithOneLogLinePerTry) {
  struct Case {
    int width, height;
    std::vector<std::pair<int, int>> offered;
    int expectWidth, expectHeight;
    std::vector<std::string> lines;
  };
  // The requested size picks where the chain starts, and each refused preset leads to the next
  // smaller one. 1280 x 720 on a 640 x 480 camera is refused twice and then matches, giving three
  // lines. 800 x 600 starts at 960*540, so the offered 1280 x 720 is never tried. 160 x 120 starts
  // at 320*240, and the fall to 192 x 144 after that logs no line of its own.
  const Case cases[] = {
      {1280, 720, {{640, 480}}, 640, 480,
       {"Try AVCaptureSessionPreset1280*720, not supported.", "Try AVCaptureSessionPreset960*540, not supported.",
        "Try AVCaptureSessionPreset640*480, supported."}},
      {800, 600, {{1280, 720}, {960, 540}}, 960, 540, {"Try AVCaptureSessionPreset960*540, supported."}},
      {160, 120, {{160, 120}}, 192, 144, {"Try AVCaptureSessionPreset320*240, not supported."}},
      {640, 480, {{320, 240}}, 320, 240,
       {"Try AVCaptureSessionPreset640*480, not supported.", "Try AVCaptureSessionPreset352*288, not supported.",
        "Try AVCaptureSessionPreset320*240, supported."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    std::vector<platform::camera::SizeRange> sizes;
    for (auto [w, h] : c.offered) sizes.push_back({w, w, 1, h, h, 1});
    VideoCapture capture;
    capture.prepareCapWidth(c.width, c.height, 15);
    // Drops whatever was logged so far, because the number of lines from matchPreset is compared
    // exactly below.
    testsupport::TakeCallbackLog();
    capture.matchPreset(sizes);
    EXPECT_EQ(capture.CapWidth(), c.expectWidth);
    EXPECT_EQ(capture.CapHeight(), c.expectHeight);
    std::vector<std::string> lines = testsupport::TakeCallbackLog();
    ASSERT_EQ(lines.size(), c.lines.size());
    // A substring search, so the test does not fix what else the log puts on the line.
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_NE(lines[i].find(c.lines[i]), std::string::npos) << lines[i];
  }
}

TEST_F(CaptureSession, AStepwiseRangeOffersTheSizesOnItsSteps) {
  // Width runs from 160 to 1280 by 20, height from 120 to 720 by 8. 1280 x 720 lies on both grids:
  // 1120 / 20 = 56 and 600 / 8 = 75.
  std::vector<platform::camera::SizeRange> sizes = {{160, 1280, 20, 120, 720, 8}};
  VideoCapture capture;
  capture.prepareCapWidth(1280, 720, 15);
  capture.matchPreset(sizes);
  EXPECT_EQ(capture.CapWidth(), 1280);
  // Preparing again restarts the choice on the same object. (352 - 160) / 20 is 9.6, so 352*288 is
  // refused; 320 x 240 sits at steps 8 and 15 and is taken.
  capture.prepareCapWidth(352, 288, 15);
  capture.matchPreset(sizes);  // 352 is not on a 20-pixel step from 160
  EXPECT_EQ(capture.CapWidth(), 320);
}

TEST_F(CaptureSession, AWideCameraServesAPresetWithThePictureOfItsWidthNearestTheRequestedShape) {
  using Sizes = std::vector<std::pair<int, int>>;
  const Sizes webcam = {{1280, 720}, {960, 540}, {640, 480}, {640, 360}, {320, 240}, {320, 180}, {160, 120}};
  struct Case {
    int width, height;
    Sizes offered;
    const char* preset;
    int openWidth, openHeight;
  };
  // The preset name and the size to open can differ: the camera may serve a preset with a picture
  // of the same width that is no taller. Among several, the request's shape decides: 1280 x 720
  // falls to 640*480, where 640 x 360 beats 640 x 480 because it is also 16:9. The height limit
  // comes before the shape: 800 x 600 is 4:3, as 960 x 720 is, but 720 exceeds the 540 of the
  // preset, so 960 x 540 opens.
  const Case cases[] = {
      {640, 360, {{640, 360}}, "640*480", 640, 360},
      {640, 360, webcam, "640*480", 640, 360},
      {640, 480, webcam, "640*480", 640, 480},
      {1280, 720, webcam, "1280*720", 1280, 720},
      {1280, 720, {{640, 480}, {640, 360}}, "640*480", 640, 360},
      {1280, 720, {{640, 480}}, "640*480", 640, 480},
      {320, 180, webcam, "320*240", 320, 180},
      {800, 600, {{960, 540}, {960, 720}}, "960*540", 960, 540},
      {640, 360, {{640, 200}, {640, 720}}, "Low", 192, 144},  // neither fits the 640 x 480 preset
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " on " << c.offered.size() << " sizes");
    std::vector<platform::camera::SizeRange> sizes;
    for (auto [w, h] : c.offered) sizes.push_back({w, w, 1, h, h, 1});
    VideoCapture capture;
    capture.prepareCapWidth(c.width, c.height, 15);
    EXPECT_EQ(capture.matchPreset(sizes), c.preset);
    EXPECT_EQ(capture.OpenWidth(), c.openWidth);
    EXPECT_EQ(capture.OpenHeight(), c.openHeight);
  }
}

TEST_F(CaptureSession, A640x360RequestOnAWebcamSends640x360FramesWhole) {
  AddCamera("usb-cam", "Cam", {{1280, 720}, {640, 480}, {640, 360}, {320, 240}});
  StartCapture("usb-cam", 640, 360);
  int w = 0, h = 0;
  // Asks the backend which size the camera was really started with, apart from the size of the
  // frames that come out.
  ASSERT_TRUE(m_cameras.LastStartSize("usb-cam", &w, &h));
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 360);
  std::vector<uint8_t> frame(640 * 360 * 4);
  // Bytes vary with their position (the product is taken before the shift, so byte 1 is 239),
  // which lets the comparison notice moved or rescaled pixels that a flat picture would hide.
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint8_t(i * 2654435761u >> 11);
  m_cameras.Push("usb-cam", frame.data(), 640, 360, 640 * 4);
  // Read straight after Push without WaitFor, so the test relies on the frame reaching the sink
  // before Push returns.
  ASSERT_EQ(m_sink.Count(), 1u);
  EXPECT_EQ(m_sink.Last().width, 640u);
  EXPECT_EQ(m_sink.Last().height, 360u);
  EXPECT_TRUE(m_sink.Last().data == frame);
}

TEST_F(CaptureSession, TheLowPresetScalesTheSmallestOfferedSizeTo192x144) {
  // The smaller size is listed second, so taking the first entry would fail the check for 160 x
  // 120 below.
  AddCamera("usb-tiny", "Tiny", {{176, 144}, {160, 120}});
  StartCapture("usb-tiny", 160, 120);
  int w = 0, h = 0;
  ASSERT_TRUE(m_cameras.LastStartSize("usb-tiny", &w, &h));
  EXPECT_EQ(w, 160);
  EXPECT_EQ(h, 120);
  std::vector<uint8_t> frame(160 * 120 * 4, 0x80);
  m_cameras.Push("usb-tiny", frame.data(), 160, 120, 160 * 4);
  ASSERT_EQ(m_sink.Count(), 1u);
  // The camera runs at 160 x 120 but the sink gets the preset's own size, so the picture is scaled
  // up on the way.
  EXPECT_EQ(m_sink.Last().width, 192u);
  EXPECT_EQ(m_sink.Last().height, 144u);
  EXPECT_EQ(m_sink.Last().data.size(), 192u * 144 * 4);
}

TEST_F(CaptureSession, LargerFramesAreCroppedToTheCentreAsFfmpegCropsThem) {
  testsupport::TempDir dir;
  ASSERT_TRUE(cameratest::Ffmpeg("-f lavfi -i testsrc2=size=1920x1080 -frames:v 1 -pix_fmt bgra -f rawvideo " +
                                 (dir / "full.bgra")));
  // The offsets centre the crop: (1920 - 1280) / 2 = 320 and (1080 - 720) / 2 = 180. Input and
  // output are both BGRA, so no colour conversion blurs the result and the frames can be compared
  // byte for byte.
  ASSERT_TRUE(cameratest::Ffmpeg("-f rawvideo -pix_fmt bgra -s 1920x1080 -i " + (dir / "full.bgra") +
                                 " -vf crop=1280:720:320:180 -f rawvideo " + (dir / "crop.bgra")));
  std::vector<uint8_t> full = cameratest::ReadBytes(dir / "full.bgra");
  std::vector<uint8_t> crop = cameratest::ReadBytes(dir / "crop.bgra");
  ASSERT_EQ(full.size(), 1920u * 1080 * 4);
  ASSERT_EQ(crop.size(), 1280u * 720 * 4);
  AddCamera("usb-hd", "HD", {{1920, 1080}, {1280, 720}});
  StartCapture("usb-hd", 1280, 720);
  m_cameras.Push("usb-hd", full.data(), 1920, 1080, 1920 * 4);
  ASSERT_EQ(m_sink.Count(), 1u);
  cameratest::KeptFrame frame = m_sink.Last();
  EXPECT_EQ(frame.width, 1280u);
  EXPECT_EQ(frame.height, 720u);
  EXPECT_EQ(frame.dataType, 0u);
  EXPECT_TRUE(frame.data == crop);
  BITMAPINFOHEADER header{};
  // The format reports the cropped picture, not the 1920 x 1080 one that was pushed.
  m_capture.GetFormat(&header);
  EXPECT_EQ(header.biWidth, 1280);
  EXPECT_EQ(header.biSizeImage, 1280u * 720 * 4);
}

TEST_F(CaptureSession, PaddedRowsGiveTheSamePicturesAsPackedRows) {
  struct Case {
    int width, height;  // frame size; the capture is 640 x 480
  };
  // One frame of the capture's size, one larger both ways that gets cropped, and one that is
  // narrower yet taller.
  const Case cases[] = {{640, 480}, {800, 600}, {320, 720}};
  AddCamera("usb-a", "A", {{640, 480}});
  StartCapture("usb-a", 640, 480);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    size_t row = size_t(c.width) * 4, padded = row + 64;
    // The padding holds 0xEE, so a reader that ignores the stride mixes it into the picture and
    // the comparison fails. For 640 pixels a row is 2560 bytes and the padded row 2624.
    std::vector<uint8_t> packed(row * size_t(c.height)), strided(padded * size_t(c.height), 0xEE);
    for (size_t i = 0; i < packed.size(); ++i) packed[i] = uint8_t(i * 2654435761u >> 13);
    for (int y = 0; y < c.height; ++y) std::memcpy(&strided[size_t(y) * padded], &packed[size_t(y) * row], row);
    // Count serves as an index into the kept frames, which works only while the total stays within
    // keepLimit; three cases of two frames make six.
    size_t before = m_sink.Count();
    m_cameras.Push("usb-a", packed.data(), c.width, c.height, int(row));
    m_cameras.Push("usb-a", strided.data(), c.width, c.height, int(padded));
    ASSERT_EQ(m_sink.Count(), before + 2);
    cameratest::KeptFrame a = m_sink.At(before), b = m_sink.At(before + 1);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.data.size(), size_t(a.width) * a.height * 4);
    EXPECT_TRUE(a.data == b.data);
  }
  // The narrower but taller frame went through uncropped at its own size.
  EXPECT_EQ(m_sink.Last().width, 320u);
  EXPECT_EQ(m_sink.Last().height, 720u);
}

TEST_F(CaptureSession, FramesWithoutACallbackOrAfterAStopAreRefusedWithALogLine) {
  AddCamera("usb-a", "A", {{640, 480}});
  std::vector<uint8_t> frame(640 * 480 * 4);
  // No callback is set yet, so the sample is refused although its buffer is full size: 640 * 480 *
  // 4 = 1228800, the length quoted in the log line.
  m_capture.WriteVideoSample(frame.data(), long(frame.size()), 0);
  EXPECT_EQ(testsupport::CountCallbackLog("CVideoCaptureMac::WriteVideoSample input error!!! lBufferSize = 1228800."), 1u);
  StartCapture("usb-a", 640, 480);
  m_capture.StopCapture();
  // After the stop no running stream takes the frame, so Push reports 0 and the sink stays empty.
  EXPECT_EQ(m_cameras.Push("usb-a", frame.data(), 640, 480, 640 * 4), 0);
  EXPECT_EQ(m_sink.Count(), 0u);
}

TEST_F(CaptureSession, AnUnknownIdOpensTheDefaultCameraAndAnUnopenableOneFails) {
  AddCamera("usb-first", "First", {{640, 480}});
  AddCamera("usb-second", "Second", {{640, 480}});
  // No camera has this id, and the first one added is opened in its place.
  StartCapture("usb-gone", 640, 480);
  EXPECT_EQ(m_cameras.Running("usb-first"), 1);
  m_capture.StopCapture();
  // This camera is still listed but cannot be opened. Unlike an unknown id, that has to fail the
  // start instead of falling back to the default camera.
  m_cameras.SetOpenable("usb-second", false);
  m_capture.SetCameraUniqueId("usb-second");
  Video_Param param;
  EXPECT_EQ(m_capture.StartCapture(&param), kVideoSourceFail);
  EXPECT_EQ(m_cameras.Running("usb-second"), 0);
}

}  // namespace
