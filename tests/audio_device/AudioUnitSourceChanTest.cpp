// The capture channel over the virtual backend and its clock: frame rate at every device
// rate, the I/O buffer the device grants, framing of 480-frame buffers, level and pitch
// through the converter, mute, drop of oversized buffers and framing of long ones, device
// change, refused starts after failed configuration, changes while capturing, and no
// allocation on the capture path.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "media_processor/audio_device/AudioUnitSourceChan.h"
#include "platform/audio/VirtualBackend.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TempDir.h"

namespace {

using platform::audio::Direction;
using platform::audio::Transport;
using platform::audio::VirtualBackend;
using platform::audio::VirtualDeviceSpec;

class FrameCollector : public AudioUnitOutputChanDelegate {
 public:
  void outputAudioBuffer(void* bytes, unsigned length, unsigned rate) override {
    std::lock_guard<std::mutex> guard(mutex);
    ++frames;
    if (length != 1920 || rate != 48000) ++badFrames;
    const auto* s = static_cast<const int16_t*>(bytes);
    samples.insert(samples.end(), s, s + length / 2);
  }
  std::mutex mutex;
  int frames = 0;
  int badFrames = 0;
  std::vector<int16_t> samples;
};

std::vector<int16_t> Tone(int rate, double frequency, double amplitude, double seconds) {
  std::vector<int16_t> out(static_cast<size_t>(rate * seconds));
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * frequency * double(i) / rate)));
  return out;
}

// Amplitude of one frequency over samples (Goertzel through a Hann window).
double AmplitudeAt(const std::vector<int16_t>& x, size_t from, size_t count, int rate, double frequency) {
  double re = 0, im = 0, wsum = 0;
  for (size_t n = 0; n < count; ++n) {
    const double w = 0.5 - 0.5 * std::cos(2 * M_PI * double(n) / double(count));
    const double phase = 2 * M_PI * frequency * double(n) / rate;
    re += w * x[from + n] * std::cos(phase);
    im -= w * x[from + n] * std::sin(phase);
    wsum += w;
  }
  return 2 * std::sqrt(re * re + im * im) / wsum;
}

// Counts frames without keeping them (no allocation in the delegate).
class FrameCounterOnly : public AudioUnitOutputChanDelegate {
 public:
  void outputAudioBuffer(void*, unsigned, unsigned) override { ++frames; }
  int frames = 0;
};

class SourceChanTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::audio::SetAudioBackend(m_backend); }
  void TearDown() override {
    m_chan.reset();
    platform::audio::SetAudioBackend(nullptr);
  }
  uint32_t AddMic(const std::string& name, int rate, std::vector<int16_t> nearEnd = {}, bool accepts = true) {
    VirtualDeviceSpec spec;
    spec.uniqueId = "uid:" + name;
    spec.name = name;
    spec.transport = Transport::Usb;
    spec.inputChannels = 1;
    spec.inputRate = rate;
    spec.acceptsFormat = accepts;
    const uint32_t id = m_backend->AddDevice(spec);
    if (!nearEnd.empty()) m_backend->SetAcoustics(id, 0, {}, 0, std::move(nearEnd), 0);
    return id;
  }
  void MakeChan() {
    m_chan = std::make_unique<AudioUnitSourceChan>();
    m_chan->setDelegate(m_collector);
  }
  void AdvanceMs(int ms) {
    for (int i = 0; i < ms; ++i) m_backend->Advance(1000000);
  }
  std::shared_ptr<VirtualBackend> m_backend = std::make_shared<VirtualBackend>();
  std::shared_ptr<FrameCollector> m_collector = std::make_shared<FrameCollector>();
  std::unique_ptr<AudioUnitSourceChan> m_chan;
};

TEST_F(SourceChanTest, FiftyFramesASecondAtEveryDeviceRate) {
  const struct {
    int rate, bufferFrames;
  } cases[] = {{48000, 480}, {44100, 441}, {16000, 128}, {8000, 128}, {96000, 960}};
  for (const auto& c : cases) {
    m_collector = std::make_shared<FrameCollector>();
    const uint32_t mic = AddMic("mic" + std::to_string(c.rate), c.rate);
    m_backend->SetDefault(Direction::Input, mic);
    MakeChan();
    ASSERT_EQ(m_chan->configAudioUnitforSource(), 0) << c.rate;
    EXPECT_EQ(m_chan->getCurrentMicID(), mic);
    EXPECT_EQ(m_chan->sampleRate(), c.rate);
    EXPECT_EQ(m_chan->ioBufferFrames(), c.bufferFrames);
    ASSERT_EQ(m_chan->startAudioUnit(), 0);
    AdvanceMs(1000);
    EXPECT_NEAR(m_collector->frames, 50, 1) << c.rate;
    EXPECT_EQ(m_collector->badFrames, 0);
    EXPECT_EQ(m_chan->stopAudioUnit(), 0);
    m_chan.reset();
  }
}

// The channel's I/O buffer is what the device granted for its request, and the frames
// keep their rate whatever that size is.
TEST_F(SourceChanTest, IoBufferIsThePeriodTheDeviceGrants) {
  const struct {
    int rate, minimum, maximum, ioFrames;
  } cases[] = {{48000, 512, 2048, 512}, {44100, 16, 256, 256}, {16000, 16, 4096, 128}, {96000, 1000, 1000, 1000}};
  for (const auto& c : cases) {
    m_collector = std::make_shared<FrameCollector>();
    VirtualDeviceSpec spec;
    spec.uniqueId = "uid:mic" + std::to_string(c.rate);
    spec.name = "mic";
    spec.inputChannels = 1;
    spec.inputRate = c.rate;
    spec.minPeriod = c.minimum;
    spec.maxPeriod = c.maximum;
    m_backend->SetDefault(Direction::Input, m_backend->AddDevice(spec));
    MakeChan();
    ASSERT_EQ(m_chan->configAudioUnitforSource(), 0) << c.rate;
    EXPECT_EQ(m_chan->ioBufferFrames(), c.ioFrames) << c.rate;
    ASSERT_EQ(m_chan->startAudioUnit(), 0);
    AdvanceMs(1000);
    EXPECT_NEAR(m_collector->frames, 50, 1) << c.rate;
    EXPECT_EQ(m_collector->badFrames, 0);
    m_chan.reset();
  }
}

TEST_F(SourceChanTest, At48kHzEverySecondBufferMakesAFrame) {
  m_backend->SetDefault(Direction::Input, AddMic("mic", 48000));
  MakeChan();
  ASSERT_EQ(m_chan->configAudioUnitforSource(), 0);
  ASSERT_EQ(m_chan->startAudioUnit(), 0);
  std::vector<int> perBuffer;
  for (int i = 0; i < 10; ++i) {
    const int before = m_collector->frames;
    AdvanceMs(10);  // one 480-frame buffer
    perBuffer.push_back(m_collector->frames - before);
  }
  EXPECT_EQ(perBuffer, (std::vector<int>{0, 1, 0, 1, 0, 1, 0, 1, 0, 1}));
}

TEST_F(SourceChanTest, ToneKeepsPitchAndLevelThroughTheConverter) {
  for (int rate : {44100, 16000, 48000}) {
    m_collector = std::make_shared<FrameCollector>();
    m_backend->SetDefault(Direction::Input, AddMic("tone" + std::to_string(rate), rate, Tone(rate, 1000, 10000, 2.5)));
    MakeChan();
    ASSERT_EQ(m_chan->configAudioUnitforSource(), 0);
    ASSERT_EQ(m_chan->startAudioUnit(), 0);
    AdvanceMs(2000);
    m_chan.reset();
    const auto& s = m_collector->samples;
    ASSERT_GE(s.size(), 48000u + 24000u);
    const double at1k = AmplitudeAt(s, 24000, 48000, 48000, 1000);
    EXPECT_NEAR(20 * std::log10(at1k / 10000), 0, 0.5) << rate;
    for (double other : {500.0, 900.0, 1100.0, 2000.0, 3000.0})
      EXPECT_LT(AmplitudeAt(s, 24000, 48000, 48000, other), at1k / 100) << rate << " at " << other;
  }
}

TEST_F(SourceChanTest, MutedGivesZerosAtTheSameRate) {
  m_backend->SetDefault(Direction::Input, AddMic("mic", 44100, Tone(44100, 1000, 10000, 1.5)));
  MakeChan();
  m_chan->setIsMuted(true);
  EXPECT_TRUE(m_chan->isMuted());
  ASSERT_EQ(m_chan->configAudioUnitforSource(), 0);
  ASSERT_EQ(m_chan->startAudioUnit(), 0);
  AdvanceMs(1000);
  EXPECT_NEAR(m_collector->frames, 50, 1);
  for (int16_t v : m_collector->samples) ASSERT_EQ(v, 0);
}

TEST_F(SourceChanTest, OversizedBufferIsDropped) {
  m_backend->SetDefault(Direction::Input, AddMic("mic", 48000));
  MakeChan();
  ASSERT_EQ(m_chan->configAudioUnitforSource(), 0);
  std::vector<int16_t> buffer(5000, 100);
  m_chan->Capture(buffer.data(), 5000);
  EXPECT_EQ(m_collector->frames, 0);
  m_chan->Capture(buffer.data(), 4096);
  EXPECT_EQ(m_collector->frames, 4);
}

TEST_F(SourceChanTest, CaptureDeviceChange) {
  const uint32_t first = AddMic("first", 48000, std::vector<int16_t>(48000 * 3, 1000));
  const uint32_t second = AddMic("second", 16000, std::vector<int16_t>(16000 * 3, 2000));
  m_backend->SetDefault(Direction::Input, first);
  MakeChan();
  EXPECT_FALSE(m_chan->setCaptureDevice(second));  // no device chosen yet
  EXPECT_EQ(m_chan->getCurrentMicID(), 0u);
  ASSERT_EQ(m_chan->configAudioUnitforSource(), 0);
  ASSERT_EQ(m_chan->startAudioUnit(), 0);
  EXPECT_FALSE(m_chan->setCaptureDevice(first));
  AdvanceMs(200);
  ASSERT_FALSE(m_collector->samples.empty());
  EXPECT_EQ(m_collector->samples.back(), 1000);
  EXPECT_TRUE(m_chan->setCaptureDevice(second));
  EXPECT_EQ(m_chan->getCurrentMicID(), second);
  EXPECT_EQ(m_chan->sampleRate(), 16000);
  const int before = m_collector->frames;
  AdvanceMs(500);
  EXPECT_NEAR(m_collector->frames - before, 25, 1);
  EXPECT_NEAR(m_collector->samples.back(), 2000, 20);
  // Changing back and forth releases what each configuration held (ASan sees leaks).
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(m_chan->setCaptureDevice(i % 2 ? second : first));
    AdvanceMs(40);
  }
}

TEST_F(SourceChanTest, FailedConfigurationIsReportedAndRefusesToStart) {
  MakeChan();
  // No default input device.
  EXPECT_NE(m_chan->configAudioUnitforSource(), 0);
  EXPECT_NE(m_chan->startAudioUnit(), 0);
  // A device that refuses the format.
  const uint32_t picky = AddMic("picky", 48000, {}, false);
  m_chan->setInputDevice(picky);
  EXPECT_NE(m_chan->configAudioUnitforSource(), 0);
  EXPECT_NE(m_chan->startAudioUnit(), 0);
  // A device that went away.
  const uint32_t gone = AddMic("gone", 48000);
  m_backend->RemoveDevice(gone);
  m_chan->setInputDevice(gone);
  EXPECT_NE(m_chan->configAudioUnitforSource(), 0);
  EXPECT_NE(m_chan->startAudioUnit(), 0);
  // A device that tells neither its period range nor the period it granted: no buffers.
  VirtualDeviceSpec silent;
  silent.uniqueId = "uid:silent";
  silent.name = "silent";
  silent.inputChannels = 1;
  silent.tellsPeriods = false;
  m_chan->setInputDevice(m_backend->AddDevice(silent));
  EXPECT_NE(m_chan->configAudioUnitforSource(), 0);
  EXPECT_NE(m_chan->startAudioUnit(), 0);
  // A device whose smallest period is above the largest buffer the channel takes: every
  // buffer would be dropped, so the configuration fails rather than capture silence.
  VirtualDeviceSpec coarse;
  coarse.uniqueId = "uid:coarse";
  coarse.name = "coarse";
  coarse.inputChannels = 1;
  coarse.minPeriod = AudioUnitSourceChan::kMaxCallbackFrames + 1;
  coarse.maxPeriod = 8192;
  m_chan->setInputDevice(m_backend->AddDevice(coarse));
  EXPECT_NE(m_chan->configAudioUnitforSource(), 0);
  EXPECT_NE(m_chan->startAudioUnit(), 0);
  // No backend at all.
  platform::audio::SetAudioBackend(nullptr);
  EXPECT_NE(m_chan->configAudioUnitforSource(), 0);
  EXPECT_NE(m_chan->startAudioUnit(), 0);
  EXPECT_EQ(m_chan->stopAudioUnit(), 0);
  EXPECT_EQ(m_chan->deleteAudioUnit(), 0);
}

// Ten minutes of audio through the capture path: after the first seconds, no allocation.
TEST_F(SourceChanTest, TenMinutesWithoutAllocation) {
  for (int rate : {48000, 44100}) {
    m_collector = std::make_shared<FrameCollector>();
    m_backend->SetDefault(Direction::Input, AddMic("mic" + std::to_string(rate), rate));
    MakeChan();
    ASSERT_EQ(m_chan->configAudioUnitforSource(), 0);
    auto counter = std::make_shared<FrameCounterOnly>();
    m_chan->setDelegate(counter);
    const int per = rate / 100;
    std::vector<int16_t> buffer(per, 300);
    for (int i = 0; i < 200; ++i) m_chan->Capture(buffer.data(), per);  // warm-up
    testsupport::AllocationCount count;
    for (int i = 0; i < 60000; ++i) m_chan->Capture(buffer.data(), per);
    EXPECT_EQ(count.Made(), 0u) << rate;
    EXPECT_NEAR(counter->frames, 30100, 2) << rate;
    m_chan.reset();
  }
}

// 4096 frames at 8 kHz convert to 24576 samples, more than the frame ring holds at once:
// they are framed in chunks, not lost.
TEST_F(SourceChanTest, LongBufferAtALowRateIsFramedWhole) {
  m_backend->SetDefault(Direction::Input, AddMic("mic", 8000));
  MakeChan();
  ASSERT_EQ(m_chan->configAudioUnitforSource(), 0);
  std::vector<int16_t> buffer(4096, 100);
  m_chan->Capture(buffer.data(), 4096);
  m_chan->Capture(buffer.data(), 4096);
  // 49152 samples at 48 kHz, less what the converter holds back.
  EXPECT_NEAR(m_collector->frames, 51, 1);
  EXPECT_EQ(m_collector->badFrames, 0);
}

// Counts frames from any thread.
class AtomicFrameCounter : public AudioUnitOutputChanDelegate {
 public:
  void outputAudioBuffer(void*, unsigned length, unsigned rate) override {
    if (length != 1920 || rate != 48000) bad.fetch_add(1);
    frames.fetch_add(1);
  }
  std::atomic<int> frames{0};
  std::atomic<int> bad{0};
};

class SourceChanThreads : public SourceChanTest {};

// The capture thread runs while the owner changes devices (stop, release, reconfigure,
// start) and another thread swaps the delegate and the mute flag: nothing the callback
// uses is freed under it, and every frame is either delivered or counted as dropped.
TEST_F(SourceChanThreads, DeviceAndDelegateChangesWhileCapturing) {
  const uint32_t first = AddMic("first", 48000);
  const uint32_t second = AddMic("second", 44100);
  m_backend->SetDefault(Direction::Input, first);
  MakeChan();
  auto one = std::make_shared<AtomicFrameCounter>();
  m_chan->setDelegate(one);
  ASSERT_EQ(m_chan->configAudioUnitforSource(), 0);
  ASSERT_EQ(m_chan->startAudioUnit(), 0);
  std::atomic<bool> done{false};
  std::thread capture([&] {
    while (!done.load()) m_backend->Advance(1000000);
  });
  std::thread control([&] {
    for (int i = 0; i < 2000 && !done.load(); ++i) {
      auto other = std::make_shared<AtomicFrameCounter>();
      m_chan->setDelegate(i % 3 == 0 ? std::shared_ptr<AtomicFrameCounter>() : (i % 2 ? one : other));
      m_chan->setIsMuted(i % 2 == 0);
    }
    m_chan->setDelegate(one);
  });
  for (int i = 0; i < 20; ++i) {
    EXPECT_TRUE(m_chan->setCaptureDevice(i % 2 ? first : second));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  control.join();
  const int before = one->frames.load();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (one->frames.load() < before + 5 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  done = true;
  capture.join();
  EXPECT_GE(one->frames.load(), before + 5);
  EXPECT_EQ(one->bad.load(), 0);
  EXPECT_EQ(m_chan->stopAudioUnit(), 0);
}

}  // namespace
