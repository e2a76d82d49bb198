/*
 * Drives the playback channel against a virtual audio backend and checks what it asks of its
 * delegate and what the device plays. Most tests configure the channel, start it, then make the
 * backend render by hand or by its simulated clock, and compare the delegate's notes with the
 * samples played. The fixture installs the backend globally before each test and must release the
 * channel's unit before removing it. The last test instead uses a real-time clock, so rendering
 * runs beside the owner's calls.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <vector>

#include "media_processor/audio_device/AudioUnitSinkChan.h"
#include "platform/audio/VirtualBackend.h"

namespace {

using platform::audio::Direction;
using platform::audio::Transport;
using platform::audio::VirtualBackend;
using platform::audio::VirtualDeviceSpec;

// Notes every ask and fills it with a ramp that continues across asks.
class RecordingDelegate : public AudioUnitInputChanDelegate {
 public:
  // The offset is in bytes from the first buffer seen since Reset, so it has meaning only while
  // the asks fall in one render buffer.
  struct Ask {
    ptrdiff_t offset;
    unsigned length;
    unsigned rate;
  };
  void getAudioData(void* buffer, unsigned length, unsigned rate) override {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_base == nullptr) m_base = static_cast<uint8_t*>(buffer);
    asks.push_back({static_cast<uint8_t*>(buffer) - m_base, length, rate});
    auto* samples = static_cast<int16_t*>(buffer);
    // The length is in bytes and samples are 16 bits wide, hence the halving. The ramp starts at
    // 1, so no early sample can be mistaken for silence.
    for (unsigned i = 0; i < length / 2; ++i) samples[i] = static_cast<int16_t>(m_next++);
  }
  // The ramp counter is left alone on purpose of continuity: samples from several renders still
  // form one unbroken sequence, while offsets start again from 0.
  void Reset() {
    std::lock_guard<std::mutex> guard(m_mutex);
    asks.clear();
    m_base = nullptr;
  }
  // Tests read this without the mutex, so they may do so only after the render call has returned.
  std::vector<Ask> asks;

 private:
  std::mutex m_mutex;
  uint8_t* m_base = nullptr;
  int m_next = 1;
};

class SinkChanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::audio::SetAudioBackend(m_backend);
    m_speaker = m_backend->AddDevice(VirtualDeviceSpec{"uid:spk", "Speaker", Transport::Usb, 0, 2});
    m_headset = m_backend->AddDevice(VirtualDeviceSpec{"uid:hs", "Headset", Transport::Usb, 1, 1});
    m_backend->SetDefault(Direction::Output, m_speaker);
    m_chan.setInputDelegate(m_delegate);
  }
  void TearDown() override {
    // The channel is a member and is destroyed after TearDown, so its unit is released here while
    // the backend is still installed.
    m_chan.deleteAudioUnit();
    platform::audio::SetAudioBackend(nullptr);
  }

  std::shared_ptr<VirtualBackend> m_backend = std::make_shared<VirtualBackend>();
  std::shared_ptr<RecordingDelegate> m_delegate = std::make_shared<RecordingDelegate>();
  uint32_t m_speaker = 0;
  uint32_t m_headset = 0;
  AudioUnitSinkChan m_chan;
};

// A render is cut into asks of at most 1024 bytes, in order. For 1536 frames that is 3072 bytes,
// asked at offsets 0, 1024 and 2048; 441 frames fit in one ask of 882 bytes.
TEST_F(SinkChanTest, SplitsWholeBlocksIntoKilobyteAsks) {
  ASSERT_EQ(m_chan.configAudioUnitforSink(), 0);
  EXPECT_EQ(m_chan.getCurrentSpkID(), m_speaker);
  ASSERT_EQ(m_chan.startAudioUnit(), 0);
  struct Case {
    int frames;
    std::vector<std::pair<ptrdiff_t, unsigned>> asks;  // offset, length
  } cases[] = {
      {512, {{0, 1024}}},
      {1024, {{0, 1024}, {1024, 1024}}},
      {441, {{0, 882}}},
      {1536, {{0, 1024}, {1024, 1024}, {2048, 1024}}},
  };
  for (const Case& c : cases) {
    m_delegate->Reset();
    m_backend->Render(m_speaker, c.frames);
    std::vector<std::pair<ptrdiff_t, unsigned>> asks;
    for (const auto& ask : m_delegate->asks) {
      asks.emplace_back(ask.offset, ask.length);
      EXPECT_EQ(ask.rate, 48000u);
    }
    EXPECT_EQ(asks, c.asks) << c.frames << " frames";
  }
  // What the delegate wrote is what the device played.
  std::vector<int16_t> played = m_backend->Played(m_speaker);
  ASSERT_EQ(played.size(), 512u + 1024 + 441 + 1536);
  // The renders add up to 3513 samples, and sample i must hold i + 1; a gap, repeat or swap
  // between asks would break the sequence.
  for (size_t i = 0; i < played.size(); ++i) ASSERT_EQ(played[i], static_cast<int16_t>(i + 1)) << i;
}

// A render request that meets a delegate setter's lock plays silence at once and is
// counted; it neither waits for the setter nor asks the delegate.
TEST_F(SinkChanTest, RenderMeetingTheSettersLockPlaysSilenceAndCountsIt) {
  std::unique_lock<std::mutex> setter(m_chan.delegateLockForTest());
  // Filled with a non-zero pattern so that silence has to be written, not merely left there.
  std::vector<int16_t> buffer(512, 0x5555);
  // Runs on another thread because this one holds the mutex, and locking it twice from one thread
  // is undefined.
  auto render = std::async(std::launch::async, [&] { m_chan.getAudioData(buffer.data(), 1024, 48000); });
  const bool returned = render.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  // Released before any assertion can return: the future from std::async waits for its task when
  // destroyed, so a render stuck on this lock would hang the test instead of failing it.
  setter.unlock();
  render.wait();
  ASSERT_TRUE(returned) << "the render request waited for the setter's lock";
  EXPECT_EQ(buffer, std::vector<int16_t>(512, 0));
  EXPECT_EQ(m_chan.contendedRequests(), 1u);
  EXPECT_TRUE(m_delegate->asks.empty());

  // Once the lock is free the delegate is asked again and nothing more is counted.
  m_chan.getAudioData(buffer.data(), 1024, 48000);
  EXPECT_EQ(m_delegate->asks.size(), 1u);
  EXPECT_EQ(m_chan.contendedRequests(), 1u);
}

TEST_F(SinkChanTest, MutedChannelPlaysSilenceWithoutAsking) {
  ASSERT_EQ(m_chan.configAudioUnitforSink(), 0);
  ASSERT_EQ(m_chan.startAudioUnit(), 0);
  m_chan.setMuted(true);
  for (int frames : {512, 441, 1024}) m_backend->Render(m_speaker, frames);
  EXPECT_TRUE(m_delegate->asks.empty());
  std::vector<int16_t> played = m_backend->Played(m_speaker);
  // Muting does not stop the device: all 512 + 441 + 1024 = 1977 frames are still played, as
  // zeros.
  EXPECT_EQ(played, std::vector<int16_t>(512 + 441 + 1024, 0));
}

TEST_F(SinkChanTest, PeriodicRenderFollowsTheDeviceClock) {
  ASSERT_EQ(m_chan.configAudioUnitforSink(), 0);
  ASSERT_EQ(m_chan.startAudioUnit(), 0);
  // The argument is in nanoseconds, so this is 0.1 s. 4800 / 512 leaves 192 frames over, which
  // make no tenth ask.
  m_backend->Advance(100'000'000);  // 4800 frames: nine whole periods
  EXPECT_EQ(m_delegate->asks.size(), 9u);
  EXPECT_EQ(m_backend->Played(m_speaker).size(), 9u * 512);
}

TEST_F(SinkChanTest, SameDeviceIsRefusedAndUnitKept) {
  EXPECT_FALSE(m_chan.setPlaybackDevice(m_headset));  // nothing bound yet
  ASSERT_EQ(m_chan.configAudioUnitforSink(), 0);
  ASSERT_EQ(m_chan.startAudioUnit(), 0);
  EXPECT_FALSE(m_chan.setPlaybackDevice(m_speaker));
  EXPECT_TRUE(m_chan.hasUnit());
  m_backend->Render(m_speaker, 512);
  EXPECT_EQ(m_delegate->asks.size(), 1u);  // still started on the same unit

  EXPECT_TRUE(m_chan.setPlaybackDevice(m_headset));
  EXPECT_EQ(m_chan.getCurrentSpkID(), m_headset);
  // The old device no longer reaches the delegate, so the second ask comes from the headset. The
  // switch carried the started state over without another startAudioUnit.
  m_backend->Render(m_speaker, 512);
  m_backend->Render(m_headset, 512);
  EXPECT_EQ(m_delegate->asks.size(), 2u);
  EXPECT_EQ(m_backend->Played(m_headset).size(), 512u);
}

TEST_F(SinkChanTest, SecondStopAnswersZeroAndUnitlessChannelDoesNothing) {
  // Zero from start does not mean that anything plays; a channel without a unit answers the same.
  EXPECT_EQ(m_chan.startAudioUnit(), 0);
  EXPECT_EQ(m_chan.stopAudioUnit(), 0);
  ASSERT_EQ(m_chan.configAudioUnitforSink(), 0);
  ASSERT_EQ(m_chan.startAudioUnit(), 0);
  EXPECT_EQ(m_chan.stopAudioUnit(), 0);
  // Stopping also releases the unit, which is why playing again needs a new configuration first.
  EXPECT_FALSE(m_chan.hasUnit());
  EXPECT_EQ(m_chan.stopAudioUnit(), 0);
  m_backend->Render(m_speaker, 512);
  EXPECT_TRUE(m_delegate->asks.empty());
  // Configured again after a stop, the channel stays on the device it had.
  ASSERT_EQ(m_chan.configAudioUnitforSink(), 0);
  EXPECT_EQ(m_chan.getCurrentSpkID(), m_speaker);
}

TEST_F(SinkChanTest, ConfigurationFailsWithoutDeviceOrFormat) {
  struct Case {
    const char* what;
    bool removeDefault;
    bool acceptsFormat;
  } cases[] = {
      {"no default output", true, true},
      {"format refused", false, false},
  };
  for (const Case& c : cases) {
    auto backend = std::make_shared<VirtualBackend>();
    platform::audio::SetAudioBackend(backend);
    VirtualDeviceSpec spec{"uid:x", "X", Transport::Usb, 0, 1};
    spec.acceptsFormat = c.acceptsFormat;
    uint32_t id = backend->AddDevice(spec);
    // Without this call the backend has a device but no default output, which is the first failure
    // case.
    if (!c.removeDefault) backend->SetDefault(Direction::Output, id);
    AudioUnitSinkChan chan;
    EXPECT_NE(chan.configAudioUnitforSink(), 0) << c.what;
    EXPECT_FALSE(chan.hasUnit()) << c.what;
    EXPECT_EQ(chan.startAudioUnit(), 0) << c.what;
  }
  platform::audio::SetAudioBackend(nullptr);
  AudioUnitSinkChan chan;
  EXPECT_NE(chan.configAudioUnitforSink(), 0) << "no backend";
}

TEST_F(SinkChanTest, GoneDeviceFallsBackToTheDefault) {
  ASSERT_EQ(m_chan.configAudioUnitforSink(), 0);
  EXPECT_TRUE(m_chan.setPlaybackDevice(m_headset));
  m_chan.stopAudioUnit();
  // Removed while the channel has no unit but still remembers the headset; the next configuration
  // finds it gone and takes the default instead of failing.
  m_backend->RemoveDevice(m_headset);
  ASSERT_EQ(m_chan.configAudioUnitforSink(), 0);
  EXPECT_EQ(m_chan.getCurrentSpkID(), m_speaker);
}

}  // namespace

namespace {

// Counts asks from the render thread of a real-time virtual device.
class CountingDelegate : public AudioUnitInputChanDelegate {
 public:
  void getAudioData(void* buffer, unsigned length, unsigned) override {
    std::memset(buffer, 1, length);
    std::lock_guard<std::mutex> guard(m_mutex);
    ++m_asks;
    m_changed.notify_all();
  }
  bool WaitForAsks(int count) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The count runs from construction and is never reset, so callers pass growing totals. The
    // timeout turns a stalled render thread into a failed assertion rather than a hang.
    return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_asks >= count; });
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  int m_asks = 0;
};

TEST(SinkChanThreads, RenderThreadRunsWhileOwnerMutesSwitchesAndStops) {
  auto backend = std::make_shared<VirtualBackend>(VirtualBackend::ClockMode::RealTime);
  platform::audio::SetAudioBackend(backend);
  uint32_t speaker = backend->AddDevice(VirtualDeviceSpec{"uid:spk", "Speaker", Transport::Usb, 0, 2});
  uint32_t headset = backend->AddDevice(VirtualDeviceSpec{"uid:hs", "Headset", Transport::Usb, 1, 1});
  backend->SetDefault(Direction::Output, speaker);
  auto delegate = std::make_shared<CountingDelegate>();
  {
    // The inner scope destroys the channel before the backend is removed below, even when an
    // assertion returns early from it.
    AudioUnitSinkChan chan;
    chan.setInputDelegate(delegate);
    ASSERT_EQ(chan.configAudioUnitforSink(), 0);
    ASSERT_EQ(chan.startAudioUnit(), 0);
    ASSERT_TRUE(delegate->WaitForAsks(3));
    chan.setMuted(true);
    chan.setMuted(false);
    ASSERT_TRUE(chan.setPlaybackDevice(headset));
    ASSERT_TRUE(delegate->WaitForAsks(6));
    // The delegate is taken away while the unit is still running, so a render may meet the change
    // at any moment.
    chan.setInputDelegate({});
    EXPECT_EQ(chan.stopAudioUnit(), 0);
  }
  platform::audio::SetAudioBackend(nullptr);
}

}  // namespace
