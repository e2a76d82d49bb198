// The whole push: booked inputs laid out by the output, composed and encoded by the
// mixer, AAC from the audio input, published to nginx with its RTMP module; the
// recording is read back with ffprobe and a frame grab of ffmpeg.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/WClock.h"
#include "tests/kelpdeskoutput/OutputFixture.h"
#include "tests/support/AnnexBUnits.h"
#include "tests/support/RtmpServer.h"
#include "tests/support/TempDir.h"
#include "windows/assistant/videomix/MixCanvas.h"

namespace outputtest {
namespace {

using namespace std::chrono_literals;
using testsupport::AccessUnit;

// Handles shared by the context, which takes the data fed, and the layouts, which place each input
// by the same number.
constexpr uint32_t kRedInput = 101, kBlueInput = 102, kGreenInput = 103;
// Both are red, green, blue. They go into the layout and are looked for again in the grab, so one
// constant serves as input and expectation.
constexpr std::array<uint32_t, 3> kBorder{57, 62, 68};
constexpr std::array<uint32_t, 3> kBars{20, 22, 24};

using testsupport::ShellOutput;

// The video packets of the recording that follow the one before by less than 40 ms.
std::string NearPackets(const std::string& flv) {
  // An empty result means that the packets are evenly spaced. Otherwise it lists each pair as
  // "80->95,1234", ready for the failure message.
  std::string near;
  // Far enough below zero that a first packet stamped 0 passes: 0 - (-1000) is 1000, not under 40.
  long last = -1000;
  std::string line;
  const std::string dts = ShellOutput("ffprobe -v error -select_streams v -show_entries packet=dts,size -of csv=p=0 " + flv);
  size_t at = 0;
  while (at < dts.size()) {
    const size_t end = dts.find('\n', at);
    line = dts.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // A last line without a newline moves the position to the end, so the loop stops there.
    at = end == std::string::npos ? dts.size() : end + 1;
    if (line.empty()) continue;
    // The line holds stamp and size, such as "80,1234"; atol stops at the comma and gives 80. FLV
    // stamps are in milliseconds, hence 40 for one frame at 25 per second.
    const long stamp = std::atol(line.c_str());
    if (stamp - last < 40) near += std::to_string(last) + "->" + line + " ";
    last = stamp;
  }
  return near;
}

// Two solid 640 x 360 clips, made once.
class Clips {
 public:
  // The first call runs ffmpeg twice; later calls in the same process reuse the units.
  static Clips& Get() {
    static Clips clips;
    return clips;
  }
  // Either stays empty if ffmpeg fails, so users check before they index.
  std::vector<AccessUnit> red, blue;

 private:
  Clips() {
    for (auto [colour, units] : {std::pair{"red", &red}, std::pair{"blue", &blue}}) {
      const std::string file = m_dir / (std::string(colour) + ".h264");
      // 10 s at 25 frames gives 250 pictures. Without B-frames the decoding order is the display
      // order, so units can be fed one by one with rising stamps; "-g 25" puts a key frame at
      // least once a second.
      const std::string command = std::string("ffmpeg -nostdin -v error -y -f lavfi -i color=c=") + colour +
                                  ":s=640x360:r=25 -t 10 -pix_fmt yuv420p -c:v libx264 -preset ultrafast -bf 0 "
                                  "-g 25 " + file;
      if (std::system(command.c_str()) == 0) *units = testsupport::AccessUnitsOfFile(file);
    }
  }
  testsupport::TempDir m_dir;
};

// A solid I420 picture.
std::vector<uint8_t> Solid(int width, int height, std::array<uint32_t, 3> rgb) {
  const videomix::YuvColour c = videomix::YuvFromRgb(rgb.data());
  // Starts with U everywhere, then overwrites the front with Y and the tail with V. For 480 x 360
  // that is 259200 bytes: Y up to 172800, U up to 216000, V for the rest. Width and height must be
  // even.
  std::vector<uint8_t> planes(size_t(width) * height * 3 / 2, c.u);
  std::fill(planes.begin(), planes.begin() + width * height, c.y);
  std::fill(planes.begin() + width * height + (width / 2) * (height / 2), planes.end(), c.v);
  return planes;
}

// Each test gets its own server, context and output. A test sets the layout, calls Feed, then
// Recording, which ends the output; nothing may be fed after that.
class PushToNginx : public ::testing::Test {
 protected:
  // The server starts first because the pusher needs its address. A failed assertion leaves later
  // members null, and TearDown copes with that.
  void SetUp() override {
    ASSERT_TRUE(server.Start()) << server.ErrorLog();
    void* found = nullptr;
    // QueryInterface hands over a reference, which TearDown gives back.
    ASSERT_EQ(MixerFramework()->QueryInterface(IID_IMemoryAllocator, &found), S_OK);
    m_pool = static_cast<IMemoryAllocator*>(found);
    m_output = std::make_unique<Output>();
    context.SetSink(m_output.get());
    context.SetInput(kAudioInput, 1);
    ASSERT_EQ(m_output->Init(&context, m_pool, MixerFramework(), Pcm(16000, 1)), 0);
    ASSERT_EQ(m_output->InitRtmpPusher({server.Url("mix")}), 0);
  }
  // The context loses its sink before the output goes, and the pool is released last, since the
  // output was given it in Init.
  void TearDown() override {
    context.SetSink(nullptr);
    m_output.reset();
    if (m_pool) m_pool->Release();
  }

  // Feeds every input at 25 frames per second for that long; `at` runs at each second.
  void Feed(std::chrono::milliseconds length, const std::function<void(int)>& at = {}) {
    const Clips& clips = Clips::Get();
    const std::vector<uint8_t> green = Solid(480, 360, {0, 255, 0});
    // 1280 bytes are 640 samples of 16-bit mono, exactly 40 ms at 16 kHz, so sound and pictures
    // advance together.
    std::vector<uint8_t> tone(1280);
    for (size_t i = 0; i + 1 < tone.size(); i += 2) {
      const auto sample = int16_t(6000 * std::sin(2 * M_PI * 440 * double(i / 2) / 16000));
      tone[i] = uint8_t(sample & 0xFF);
      tone[i + 1] = uint8_t((sample >> 8) & 0xFF);
    }
    const auto start = std::chrono::steady_clock::now();
    const int frames = int(length / 40ms);
    for (int i = 0; i < frames; ++i) {
      // Runs on the feeding thread before that second's first frame: second 5 comes at frame 125.
      if (at && i % 25 == 0) at(i / 25);
      // One stamp for all three video inputs, so their pictures of a round belong to the same
      // moment.
      const uint32_t now = WBASELIB::WGetTickCount();
      for (auto [handle, clip] : {std::pair{kRedInput, &clips.red}, std::pair{kBlueInput, &clips.blue}}) {
        if (clip->empty()) continue;
        // A feed longer than the clip starts again at its first unit.
        const AccessUnit& unit = (*clip)[size_t(i) % clip->size()];
        MediaDataDesc desc;
        desc.mediaType = 2;
        desc.codecId = 3;
        desc.width = 640;
        desc.height = 360;
        desc.key = unit.key ? 1 : 0;
        desc.timeStamp = now;
        context.Feed(handle, desc, unit.bytes.data(), uint32_t(unit.bytes.size()));
      }
      RawFrame raw(480, 360);
      raw.desc.timeStamp = now;
      context.Feed(kGreenInput, raw.desc, green.data(), uint32_t(green.size()));
      MediaDataDesc audio;
      audio.mediaType = 1;
      context.Feed(kAudioInput, audio, tone.data(), uint32_t(tone.size()));
      // Waits for a point counted from the start, not for a fixed pause, so the time spent feeding
      // doesn't add up to a slower rate.
      std::this_thread::sleep_until(start + (i + 1) * 40ms);
    }
  }

  // Ends the push and hands back nginx's recording.
  std::string Recording() {
    m_output->StopRtmpPushers();
    m_output.reset();
    // nginx closes the recording when it drops the stream, which its statistics then no
    // longer list; a file read before that may end in a cut tag.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // An empty page says nothing about the stream, so it counts as still listed and the wait goes
    // on.
    for (std::string page = server.StatPage(); page.empty() || page.find("<name>mix</name>") != std::string::npos;
         page = server.StatPage()) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "nginx still lists the stream";
        return "";
      }
      std::this_thread::sleep_for(50ms);
    }
    const auto files = server.RecordedFiles();
    return files.empty() ? "" : files.back();
  }

  // The grab at 3 s, as RGB rows.
  std::vector<uint8_t> Grab(const std::string& flv, int width, int height) {
    // The grab is taken at 3 s, before the layout test makes its first change at second 5.
    const std::string png = m_dir / "grab.png";
    EXPECT_EQ(std::system(("ffmpeg -nostdin -v error -y -ss 3 -i " + flv + " -frames:v 1 " + png).c_str()), 0);
    const std::string rgb = ShellOutput("ffmpeg -nostdin -v error -i " + png + " -f rawvideo -pix_fmt rgb24 -");
    EXPECT_EQ(rgb.size(), size_t(width) * height * 3);
    return std::vector<uint8_t>(rgb.begin(), rgb.end());
  }

  static void ExpectPixel(const std::vector<uint8_t>& rgb, int width, int x, int y, std::array<uint32_t, 3> want,
                          const char* what) {
    // Three bytes per pixel, row by row: (320, 180) at width 1280 starts at (180 * 1280 + 320) * 3
    // = 692160. The bounds check below matters because Grab carries on after a wrong size.
    const size_t at = (size_t(y) * width + x) * 3;
    ASSERT_LT(at + 2, rgb.size());
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(int(rgb[at + c]), int(want[c]), 12) << what << " at " << x << "," << y << " channel " << c;
  }

  testsupport::RtmpServer server;
  testsupport::OutputTestContext context;
  testsupport::TempDir m_dir;
  IMemoryAllocator* m_pool = nullptr;
  std::unique_ptr<Output> m_output;
};

// Two inputs share the top half and green sits centred below. On 1280 x 720 each area is 640 x
// 360, with red at (0, 0), blue at (640, 0) and green at (320, 360); swapped exchanges red and
// blue.
VideoOutputParam ThreeInputs(uint32_t width, uint32_t height, bool swapped) {
  const int32_t w = int32_t(width / 2), h = int32_t(height / 2);
  return Layout(width, height,
                {{kRedInput, 1, swapped ? w : 0, 0, w, h, 1, 8, kBorder, {}},
                 {kBlueInput, 2, swapped ? 0 : w, 0, w, h, 1, 8, kBorder, {}},
                 {kGreenInput, 3, w / 2, h, w, h, 3, 0, {}, kBars}});
}

TEST_F(PushToNginx, LaysThreeInputsOutOnTheCanvas) {
  const Clips& clips = Clips::Get();
  ASSERT_FALSE(clips.red.empty());
  ASSERT_FALSE(clips.blue.empty());
  context.SetInput(kRedInput, 2);
  context.SetInput(kBlueInput, 2);
  context.SetInput(kGreenInput, 3);
  const auto audio = Audio(1, {kAudioInput});
  const auto mixer = MixerParam(1280, 720, 25);
  const auto layout = ThreeInputs(1280, 720, false);
  ASSERT_EQ(m_output->SetOutputParam(&audio, &mixer, &layout), 0);
  // The lambda runs inside Feed, so capturing the locals by reference holds.
  Feed(7s, [&](int second) {
    if (second == 5) {
      // A layout change, then a new canvas, mid-stream.
      const auto swapped = ThreeInputs(1280, 720, true);
      EXPECT_EQ(m_output->SetOutputParam(&audio, &mixer, &swapped), 0);
    }
    if (second == 6) {
      const auto smallerMixer = MixerParam(960, 540, 25);
      const auto smaller = ThreeInputs(960, 540, true);
      EXPECT_EQ(m_output->SetOutputParam(&audio, &smallerMixer, &smaller), 0);
    }
  });
  const std::string flv = Recording();
  ASSERT_FALSE(flv.empty());

  const std::string streams = ShellOutput("ffprobe -v error -show_entries stream=codec_name,width,height,sample_rate,"
                                         "channels -of compact " + flv);
  EXPECT_NE(streams.find("codec_name=h264|width=1280|height=720"), std::string::npos) << streams;
  // The input is 16 kHz mono, so these values show that the sound was converted before encoding.
  EXPECT_NE(streams.find("codec_name=aac|sample_rate=48000|channels=2"), std::string::npos) << streams;
  // Every packet decodes. A machine too busy to compose every tick leaves gaps, from
  // which ffmpeg guesses a lower frame rate; variable frame timing keeps its muxer from
  // reporting frames of one slot of that guess.
  EXPECT_EQ(ShellOutput("ffmpeg -nostdin -v error -i " + flv + " -fps_mode vfr -f null - 2>&1"), "");
  EXPECT_EQ(NearPackets(flv), "") << "video packets nearer than a frame";

  const std::vector<uint8_t> rgb = Grab(flv, 1280, 720);
  // Centres of the three areas. The tolerance of 12 per channel leaves room for colour conversion
  // and lossy coding.
  ExpectPixel(rgb, 1280, 320, 180, {255, 0, 0}, "red centre");
  ExpectPixel(rgb, 1280, 960, 180, {0, 0, 255}, "blue centre");
  ExpectPixel(rgb, 1280, 640, 540, {0, 255, 0}, "green centre");
  // With a border of 8, red's left edge covers columns 0 to 7 and its right edge 632 to 639; 3 and
  // 636 fall inside them.
  ExpectPixel(rgb, 1280, 3, 180, kBorder, "red border");
  ExpectPixel(rgb, 1280, 636, 180, kBorder, "red border");
  ExpectPixel(rgb, 1280, 960, 3, kBorder, "blue border");
  // Green is 480 x 360 in a 640 x 360 area, which leaves 80 columns on each side: 320 to 399 and
  // 880 to 959.
  ExpectPixel(rgb, 1280, 340, 540, kBars, "left bar");
  ExpectPixel(rgb, 1280, 940, 540, kBars, "right bar");
}

struct PictureCase {
  const char* name;
  int32_t hasAudio;
  std::array<uint32_t, 3> probe;  // colour at (500, 300): the camera's body or the sign's inside
};

// Takes over the whole push setup and adds the audio flag as parameter.
class PushDefaultPicture : public PushToNginx, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(PushDefaultPicture, ShowsThePictureOfTheAudioFlag) {
  const auto audio = Audio(GetParam().hasAudio, {kAudioInput});
  const auto mixer = MixerParam(1280, 720, 25);
  // With no inputs in the layout, the canvas shows a built-in picture, and only the audio flag
  // differs between the cases.
  const auto empty = Layout(1280, 720, {});
  ASSERT_EQ(m_output->SetOutputParam(&audio, &mixer, &empty), 0);
  // Must run past 3 s, where the grab is taken.
  Feed(4s);
  const std::string flv = Recording();
  ASSERT_FALSE(flv.empty());
  const std::vector<uint8_t> rgb = Grab(flv, 1280, 720);
  ExpectPixel(rgb, 1280, 500, 300, GetParam().probe, "picture");
  ExpectPixel(rgb, 1280, 100, 100, {38, 42, 48}, "picture's background");
}

// In the second case the probe has the background's colour, so it is the first case's lighter
// probe that tells the two pictures apart.
INSTANTIATE_TEST_SUITE_P(Flag, PushDefaultPicture,
                         ::testing::Values(PictureCase{"CameraOff", 1, {150, 156, 165}},
                                           PictureCase{"NoMedia", 0, {38, 42, 48}}),
                         [](const ::testing::TestParamInfo<PictureCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace outputtest
