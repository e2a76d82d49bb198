// The mixer component made through the framework: composed frames come out as an 8-byte
// coded-frame header and Annex B, key frames at the key-frame distance, at least a period
// apart, nothing while it is held, and never while it holds its own lock.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Sonvix/WVideo/IVideoFrameParser.h"
#include "Sonvix/WVideo/VideoCode/VideoCoder.h"
#include "Sonvix/WVideo/VideoDefs.h"
#include "base/WClock.h"
#include "tests/kelpdeskoutput/OutputFixture.h"
#include "windows/assistant/videomix/VideoMixPro.h"

namespace outputtest {
namespace {

using namespace std::chrono_literals;

struct Frame {
  std::vector<uint8_t> bytes;
  uint32_t key;
  uint32_t stamp;  // the millisecond tick when it arrived
};

class Collector {
 public:
  static void Callback(void* user, const uint8_t* frame, uint32_t length, uint32_t key) {
    static_cast<Collector*>(user)->Add(frame, length, key);
  }
  void Add(const uint8_t* frame, uint32_t length, uint32_t key) {
    if (probe) {
      // Another thread asks the mixer something: it must get the lock at once. Left
      // detached, so a mixer that held its lock would fail the test rather than hang it.
      auto answered = std::make_shared<std::promise<void>>();
      std::future<void> answer = answered->get_future();
      std::thread([m = mixer, answered] {
        m->Stacking();
        answered->set_value();
      }).detach();
      if (answer.wait_for(2s) != std::future_status::ready) lockedCallbacks.fetch_add(1);
    }
    // A pusher stamps the frame while the callback runs, sometimes after a while.
    if (lateStamps && Count() % 2 == 1) std::this_thread::sleep_for(15ms);
    const uint32_t stamp = WBASELIB::WGetTickCount();
    std::lock_guard<std::mutex> guard(lock);
    frames.push_back(Frame{std::vector<uint8_t>(frame, frame + length), key, stamp});
    arrived.notify_all();
  }
  bool WaitFor(size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> guard(lock);
    return arrived.wait_for(guard, timeout, [&] { return frames.size() >= count; });
  }
  size_t Count() {
    std::lock_guard<std::mutex> guard(lock);
    return frames.size();
  }

  videomix::VideoMixPro* mixer = nullptr;
  bool probe = false;
  bool lateStamps = false;
  std::atomic<int> lockedCallbacks{0};
  std::mutex lock;
  std::condition_variable arrived;
  std::vector<Frame> frames;
};

class VideoMixProTest : public ::testing::Test {
 protected:
  void SetUp() override {
    void* made = nullptr;
    ASSERT_EQ(MixerFramework()->CreateComponent(CLSID_VideoMixPro, IID_IVideoMixPro, nullptr, &made), S_OK);
    m_mixer = static_cast<IVideoMixPro*>(made);
    collector.mixer = static_cast<videomix::VideoMixPro*>(m_mixer);
  }
  void TearDown() override {
    if (!m_mixer) return;
    m_mixer->Uninit();
    m_mixer->Release();
  }
  void Start(uint32_t keyInterval) {
    MixerOutputParam param = MixerParam(320, 240, 25);
    param.settings.keyInterval = keyInterval;
    ASSERT_EQ(m_mixer->Init(&collector, &Collector::Callback, &param.settings, nullptr), S_OK);
    ASSERT_EQ(m_mixer->Enable(1), S_OK);
  }
  void AddGreen() {
    static constexpr uint32_t kGreen[3] = {0, 255, 0};
    MixerInputParam param;
    param.kind = 1;
    param.width = 320;
    param.height = 240;
    param.backgroundColour = kGreen;
    ASSERT_EQ(m_mixer->AddInput(101, kMixLayerTop, &param), S_OK);
  }

  Collector collector;
  IVideoMixPro* m_mixer = nullptr;
};

TEST_F(VideoMixProTest, HandsOutHeaderedAnnexBFramesWithKeyFramesAtTheirDistance) {
  AddGreen();
  Start(10);
  ASSERT_TRUE(collector.WaitFor(21, 10s));
  m_mixer->Uninit();
  std::vector<uint32_t> keys;
  for (size_t i = 0; i < collector.frames.size(); ++i) {
    const Frame& f = collector.frames[i];
    ASSERT_GT(f.bytes.size(), 12u);
    const CodedFrameHeader header = CodedFrameHeader::Read(f.bytes.data());
    EXPECT_EQ(header.CodecId(), 3u);
    EXPECT_TRUE(header.Marker());
    EXPECT_EQ(header.Width8() * 8, 320u);
    EXPECT_EQ(header.Height8() * 8, 240u);
    EXPECT_EQ(header.Key(), f.key != 0);
    EXPECT_TRUE(f.bytes[8] == 0 && f.bytes[9] == 0 && (f.bytes[10] == 1 || (f.bytes[10] == 0 && f.bytes[11] == 1)))
        << "frame " << i;
    if (f.key) keys.push_back(uint32_t(i));
  }
  ASSERT_GE(keys.size(), 3u);
  EXPECT_EQ(keys[0], 0u);
  EXPECT_EQ(keys[1], 10u);
  EXPECT_EQ(keys[2], 20u);

  // The stream decodes to the input's colour.
  const BITMAPINFOHEADER format = WVideo::I420Header(320, 240);
  VideoCoderHandle decoder = VIDEO_Decode_StartDecompress(3, &format);
  ASSERT_TRUE(VIDEO_Coder_IsValid(decoder));
  std::vector<uint8_t> picture(320 * 240 * 3 / 2);
  bool decoded = false;
  for (const Frame& f : collector.frames) {
    VideoDecodeBuffer buffer{};
    buffer.input = f.bytes.data() + 8;
    buffer.inputLength = uint32_t(f.bytes.size() - 8);
    buffer.output = picture.data();
    decoded = VIDEO_Decode_DecompressEx(&buffer, 1, decoder) || decoded;
  }
  VIDEO_Decode_StopDecompress(&decoder);
  ASSERT_TRUE(decoded);
  const videomix::YuvColour green = videomix::YuvFromRgb(std::array<uint32_t, 3>{0, 255, 0}.data());
  EXPECT_NEAR(picture[120 * 320 + 160], green.y, 8);
}

// A key frame asked for comes with the next frame, whatever the distance since the last.
TEST_F(VideoMixProTest, AKeyFrameAskedForComesNext) {
  AddGreen();
  Start(1000);
  ASSERT_TRUE(collector.WaitFor(3, 10s));
  const size_t asked = collector.Count();
  ASSERT_EQ(m_mixer->RequestKeyFrame(), S_OK);
  ASSERT_TRUE(collector.WaitFor(asked + 3, 10s));
  m_mixer->Uninit();
  std::vector<size_t> keys;
  for (size_t i = 0; i < collector.frames.size(); ++i) {
    if (collector.frames[i].key) keys.push_back(i);
  }
  ASSERT_EQ(keys.size(), 2u) << "the first frame and the one asked for";
  EXPECT_EQ(keys[0], 0u);
  // The frame being encoded while it was asked may still go out first.
  EXPECT_GE(keys[1], asked);
  EXPECT_LE(keys[1], asked + 1);
}

TEST_F(VideoMixProTest, HeldCompositionHandsOutNothing) {
  AddGreen();
  Start(50);
  ASSERT_TRUE(collector.WaitFor(2, 10s));
  m_mixer->Enable(0);
  const size_t held = collector.Count();
  std::this_thread::sleep_for(500ms);
  // Only a frame composed before the hold may still come: its followers refer to it.
  EXPECT_LE(collector.Count(), held + 1);
  m_mixer->Enable(1);
  EXPECT_TRUE(collector.WaitFor(collector.Count() + 2, 10s));
}

TEST_F(VideoMixProTest, FramesArriveAtLeastAPeriodApartHoweverLateTheyAreStamped) {
  collector.lateStamps = true;
  AddGreen();
  Start(10);
  ASSERT_TRUE(collector.WaitFor(12, 10s));
  m_mixer->Uninit();
  std::lock_guard<std::mutex> guard(collector.lock);
  for (size_t i = 1; i < collector.frames.size(); ++i)
    EXPECT_GE(collector.frames[i].stamp - collector.frames[i - 1].stamp, 40u) << "frame " << i;
}

TEST_F(VideoMixProTest, CallsBackWithoutHoldingItsLock) {
  collector.probe = true;
  AddGreen();
  Start(50);
  collector.WaitFor(3, 10s);
  EXPECT_EQ(collector.lockedCallbacks.load(), 0);
  EXPECT_GE(collector.Count(), 3u);
}

TEST_F(VideoMixProTest, StacksInputsAsAddedAndAsReset) {
  MixerInputParam param;
  param.width = 64;
  param.height = 64;
  auto* mixer = static_cast<videomix::VideoMixPro*>(m_mixer);
  ASSERT_EQ(m_mixer->AddInput(1, kMixLayerTop, &param), S_OK);
  ASSERT_EQ(m_mixer->AddInput(2, kMixLayerTop, &param), S_OK);
  ASSERT_EQ(m_mixer->AddInput(3, 2, &param), S_OK);
  EXPECT_NE(m_mixer->AddInput(3, kMixLayerTop, &param), S_OK);
  EXPECT_EQ(mixer->Stacking(), (std::vector<uint32_t>{1, 3, 2}));
  const uint32_t order[] = {2, 1};
  const MixerInputParam params[] = {param, param};
  ASSERT_EQ(m_mixer->ResetAllInputs(2, order, params), S_OK);
  EXPECT_EQ(mixer->Stacking(), (std::vector<uint32_t>{3, 2, 1}));
  const uint32_t unknown[] = {9};
  EXPECT_LT(m_mixer->ResetAllInputs(1, unknown, params), 0);
  ASSERT_EQ(m_mixer->ResetInput(3, kMixLayerKeep, &param), S_OK);
  EXPECT_EQ(mixer->Stacking(), (std::vector<uint32_t>{3, 2, 1}));
  ASSERT_EQ(m_mixer->RemoveInput(2), S_OK);
  EXPECT_NE(m_mixer->RemoveInput(2), S_OK);
  EXPECT_EQ(mixer->Stacking(), (std::vector<uint32_t>{3, 1}));
}

}  // namespace
}  // namespace outputtest
