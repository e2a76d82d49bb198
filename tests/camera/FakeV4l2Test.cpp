// The V4L2 backend's negotiation and streaming, run against a scripted device behind
// the seam; pictures checked against ffmpeg's conversion of the same frames.
#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <condition_variable>
#include <mutex>

#include "platform/camera/V4l2Backend.h"
#include "tests/camera/CameraTestKit.h"
#include "tests/camera/FakeV4l2Device.h"
#include "tests/support/TempDir.h"

namespace {

using cameratest::FakeV4l2Device;

// Keeps the layer's log lines for the test to wait on.
struct CameraLogLines {
  std::mutex mutex;
  std::condition_variable added;
  std::vector<std::string> lines;
};
CameraLogLines& LogLines() {
  // One shared instance, because the log sink is a plain function and has no object of its own to
  // write to.
  static CameraLogLines lines;
  return lines;
}
void KeepCameraLine(const char* line) {
  std::lock_guard<std::mutex> lock(LogLines().mutex);
  LogLines().lines.push_back(line);
  LogLines().added.notify_all();
}
bool WaitForLineWith(const std::string& part, int timeoutMs) {
  std::unique_lock<std::mutex> lock(LogLines().mutex);
  // The condition is tested before sleeping, so a line logged before this call counts as well.
  return LogLines().added.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    for (const std::string& line : LogLines().lines) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  });
}

// Packed BGRA frames as the stream delivers them.
struct Received {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<std::vector<uint8_t>> frames;
  int width = 0, height = 0;

  // The returned callback holds this object's address, so the stream has to be stopped before the
  // object goes out of scope.
  platform::camera::FrameCallback Callback() {
    return [this](const uint8_t* bgra, int w, int h, int stride, uint64_t) {
      std::lock_guard<std::mutex> lock(mutex);
      width = w;
      height = h;
      std::vector<uint8_t> frame(size_t(w) * size_t(h) * 4);
      // Copies row by row to leave out any padding, so the frames can be compared with ffmpeg's
      // packed output.
      for (int y = 0; y < h; ++y) std::copy_n(bgra + size_t(y) * size_t(stride), size_t(w) * 4, &frame[size_t(y) * size_t(w) * 4]);
      frames.push_back(std::move(frame));
      arrived.notify_all();
    };
  }
  bool WaitFor(size_t count) {
    std::unique_lock<std::mutex> lock(mutex);
    // The limit only bounds a failing run; a good one returns as soon as the frame arrives.
    return arrived.wait_for(lock, std::chrono::seconds(10), [&] { return frames.size() >= count; });
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(mutex);
    return frames.size();
  }
};

class FakeV4l2 : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::camera::SetCameraLogSink(KeepCameraLine);
    std::lock_guard<std::mutex> lock(LogLines().mutex);
    // A line left by an earlier test would satisfy WaitForLineWith at once.
    LogLines().lines.clear();
  }
  void TearDown() override { platform::camera::SetCameraLogSink(nullptr); }

  // A device offering MJPG at 1280 x 720 and YUYV at 640 x 480, MJPG listed first.
  const std::vector<FakeV4l2Device::Format> kFormats = {{V4L2_PIX_FMT_MJPEG, {{1280, 720}}},
                                                        {V4L2_PIX_FMT_YUYV, {{640, 480}, {320, 240}}}};
  // The order of these members matters: the formats build the device, and the device is handed to
  // the backend.
  FakeV4l2Device m_device{"Fake Cam", "usb-0000:00:14.0-1", kFormats};
  platform::camera::V4l2Backend m_backend{m_device};
};

TEST_F(FakeV4l2, ListsTheCameraWithItsIdAndEverySizeOfItsFormats) {
  std::vector<platform::camera::CameraInfo> cameras = m_backend.List();
  ASSERT_EQ(cameras.size(), 1u);
  // Without a by-id name the id is made of the bus info, a colon and the card name.
  EXPECT_EQ(cameras[0].uniqueId, "usb-0000:00:14.0-1:Fake Cam");
  EXPECT_EQ(cameras[0].name, "Fake Cam");
  EXPECT_EQ(cameras[0].description, "fake usb-0000:00:14.0-1");
  std::vector<platform::camera::SizeRange> sizes = m_backend.Sizes(cameras[0].uniqueId);
  // One MJPG size and two YUYV sizes, merged into a single list.
  ASSERT_EQ(sizes.size(), 3u);
  EXPECT_TRUE(platform::camera::OffersSize(sizes, 1280, 720));
  EXPECT_TRUE(platform::camera::OffersSize(sizes, 320, 240));
  EXPECT_FALSE(platform::camera::OffersSize(sizes, 960, 540));
  // The backend itself does not fall back to another camera for an unknown id.
  EXPECT_EQ(m_backend.Open("usb-other"), nullptr);

  // With a by-id name that name is the id, unchanged. The device has no formats and is listed all
  // the same.
  FakeV4l2Device byId("Fake Cam", "usb-1", {}, "usb-Vendor_Fake_Cam_1234-video-index0");
  platform::camera::V4l2Backend backend(byId);
  ASSERT_EQ(backend.List().size(), 1u);
  EXPECT_EQ(backend.List()[0].uniqueId, "usb-Vendor_Fake_Cam_1234-video-index0");
}

TEST_F(FakeV4l2, NegotiatedFramesMatchFfmpegsConversion) {
  struct Case {
    int width, height;
    uint32_t pixelFormat;
    const char* make;  // ffmpeg output options for the camera's frames
    bool jpeg;
  };
  const Case cases[] = {
      {640, 480, V4L2_PIX_FMT_YUYV, "-pix_fmt yuyv422 -f rawvideo", false},
      {1280, 720, V4L2_PIX_FMT_MJPEG, "-c:v mjpeg -q:v 3 -f image2", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    testsupport::TempDir dir;
    std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    // The JPEG run writes one numbered file per frame, counting from 1; the raw run puts both
    // frames into a single file.
    std::string made = c.jpeg ? dir / "f%d.jpg" : dir / "f.raw";
    ASSERT_TRUE(cameratest::Ffmpeg("-f lavfi -i testsrc2=size=" + size + ":rate=30 -frames:v 2 " + c.make + " " + made));
    std::vector<std::vector<uint8_t>> inputs, references;
    for (int i = 1; i <= 2; ++i) {
      std::string ref = dir / ("ref" + std::to_string(i) + ".bgra");
      if (c.jpeg) {
        std::string jpg = dir / ("f" + std::to_string(i) + ".jpg");
        inputs.push_back(cameratest::ReadBytes(jpg));
        ASSERT_TRUE(cameratest::Ffmpeg("-i " + jpg + " -pix_fmt bgra -f rawvideo " + ref));
      } else {
        std::vector<uint8_t> all = cameratest::ReadBytes(made);
        // YUYV takes two bytes per pixel, so a 640 x 480 frame is 614400 bytes. Frame 2 is then
        // the range from 614400 to 1228800 of the file.
        size_t bytes = size_t(c.width) * size_t(c.height) * 2;
        ASSERT_EQ(all.size(), bytes * 2);
        inputs.emplace_back(all.begin() + ptrdiff_t(bytes) * (i - 1), all.begin() + ptrdiff_t(bytes) * i);
        std::string one = dir / ("f" + std::to_string(i) + ".raw");
        testsupport::WriteFile(one, std::string(inputs.back().begin(), inputs.back().end()));
        // Each reference comes from the very bytes the device will be fed, so the comparison
        // covers the conversion alone.
        ASSERT_TRUE(cameratest::Ffmpeg("-f rawvideo -pix_fmt yuyv422 -s " + size + " -i " + one +
                                       " -pix_fmt bgra -f rawvideo " + ref));
      }
      references.push_back(cameratest::ReadBytes(ref));
      ASSERT_EQ(references.back().size(), size_t(c.width) * size_t(c.height) * 4);
    }

    // A new device for each case, so the STREAMOFF count below starts from zero.
    FakeV4l2Device device("Fake Cam", "usb-1", kFormats);
    platform::camera::V4l2Backend backend(device);
    std::unique_ptr<platform::camera::CameraStream> stream = backend.Open(backend.List().at(0).uniqueId);
    ASSERT_NE(stream, nullptr);
    Received received;
    ASSERT_TRUE(stream->Start(c.width, c.height, received.Callback()));
    // The size alone decides the format: in kFormats only YUYV has 640 x 480 and only MJPG has
    // 1280 x 720.
    EXPECT_EQ(device.NegotiatedFormat(), c.pixelFormat);
    for (auto& input : inputs) device.Feed(input);
    ASSERT_TRUE(received.WaitFor(2));
    // Stopped before the frames and sizes are read, since the reads below do not take the lock of
    // received.
    stream->Stop();
    EXPECT_EQ(device.Count(VIDIOC_STREAMOFF), 1);
    EXPECT_FALSE(device.Streaming());
    EXPECT_EQ(received.width, c.width);
    EXPECT_EQ(received.height, c.height);
    for (size_t i = 0; i < 2; ++i) {
      double psnr = cameratest::PsnrBgr(received.frames[i].data(), references[i].data(), size_t(c.width) * size_t(c.height));
      // Two converters may round differently, so equality is not asked for. 40 dB means a root
      // mean square error of about 2.55 levels out of 255.
      EXPECT_GE(psnr, 40.0) << "frame " << i;
    }
  }
}

TEST_F(FakeV4l2, ShortFramesAreDroppedAndTheStreamGoesOn) {
  std::unique_ptr<platform::camera::CameraStream> stream = m_backend.Open(m_backend.List().at(0).uniqueId);
  ASSERT_NE(stream, nullptr);
  Received received;
  ASSERT_TRUE(stream->Start(320, 240, received.Callback()));
  // One byte short of the 153600 a 320 x 240 YUYV frame needs. It goes first, so the arrival of
  // the full frame shows that the stream got past it, and a count of 1 shows that it was not
  // delivered.
  m_device.Feed(std::vector<uint8_t>(320 * 240 * 2 - 1, 0x80));
  m_device.Feed(std::vector<uint8_t>(320 * 240 * 2, 0x80));
  ASSERT_TRUE(received.WaitFor(1));
  stream->Stop();
  EXPECT_EQ(received.Count(), 1u);
}

TEST_F(FakeV4l2, AnOddWidthOfAPairedFormatIsRefused) {
  // The device grants the odd width it is asked for; libyuv would read 322-pixel rows.
  for (uint32_t format : {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_UYVY, V4L2_PIX_FMT_NV12}) {
    SCOPED_TRACE(format);
    FakeV4l2Device device("Fake Cam", "usb-1", {{format, {{320, 240}}}});
    platform::camera::V4l2Backend backend(device);
    std::unique_ptr<platform::camera::CameraStream> stream = backend.Open(backend.List().at(0).uniqueId);
    ASSERT_NE(stream, nullptr);
    Received received;
    EXPECT_FALSE(stream->Start(321, 240, received.Callback()));
    // The format was already negotiated, so the refusal comes after the device's answer, and
    // streaming is not left on.
    EXPECT_EQ(device.NegotiatedFormat(), format);
    EXPECT_FALSE(device.Streaming());
  }
}

TEST_F(FakeV4l2, TheDeviceGoingAwayEndsDeliveryWithALogLine) {
  std::unique_ptr<platform::camera::CameraStream> stream = m_backend.Open(m_backend.List().at(0).uniqueId);
  ASSERT_NE(stream, nullptr);
  Received received;
  ASSERT_TRUE(stream->Start(640, 480, received.Callback()));
  m_device.Feed(std::vector<uint8_t>(640 * 480 * 2, 0x80));
  // The frame has to be through before the unplug, because the device drops pending frames from
  // then on.
  ASSERT_TRUE(received.WaitFor(1));
  EXPECT_FALSE(stream->Lost());
  m_device.Unplug();
  // The ending is the system's text for ENODEV, the error DQBUF gives once the device is gone.
  EXPECT_TRUE(WaitForLineWith("stopped delivering: No such device", 10000));
  EXPECT_TRUE(stream->Lost());
  // Fed to a device that is gone; the final count of 1 shows that it never reaches the callback.
  m_device.Feed(std::vector<uint8_t>(640 * 480 * 2, 0x80));
  // Taken after the loss was logged and before Stop, so an equal count afterwards means no further
  // dequeue was tried.
  int dequeues = m_device.Count(VIDIOC_DQBUF);
  stream->Stop();
  EXPECT_EQ(received.Count(), 1u);
  EXPECT_EQ(m_device.Count(VIDIOC_DQBUF), dequeues);  // the worker had ended
  // Losing the device does not skip the shutdown: streaming is turned off, and exactly once.
  EXPECT_EQ(m_device.Count(VIDIOC_STREAMOFF), 1);
}

}  // namespace
