// The audio device component over the real engine object, the real audio manager and
// the audio SDK on the virtual backend: sink lists and the SDK engine's reset and pause,
// the framing of the encoder path, mutes, the engine's start and stop, parameters,
// notifications and statistics, and the capture path without allocation once warm.
// Each test runs in a process of its own: the SDK's engine is a process singleton.
#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Sonvix/WAVDevice/AudioDevice.h"
#include "Sonvix/WAVDevice/NormalSpeexEngine.h"
#include "media_processor/audio_device/AudioUnitCapture.h"
#include "platform/audio/VirtualBackend.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TestFramework.h"
#include "tests/wavdevice/AVDeviceTestKit.h"

namespace audiodevice_test {
namespace {

using av_device::CAudioDevice;
using platform::audio::Direction;
using platform::audio::VirtualBackend;

// Plays the part of the audio SDK and of the device's clients: the tests hand raw and processed
// blocks to the engine's callbacks, let the worker frame and encode them, and read what reaches
// the sinks along with the device's counters. Most expectations follow from byte counts, since 960
// bytes are 10 ms, the encoder takes frames of 1920 bytes and two frames make a packet. Time comes
// from the virtual backend in g_backend, which moves only when a test advances it, while the
// worker runs on real time and has to be waited for. Some tests start real threads to make control
// calls overlap with that work.
constexpr HRESULT kFail = HRESULT(0x80004005u);
constexpr HRESULT kPointer = HRESULT(0x80004003u);

std::shared_ptr<VirtualBackend> g_backend;
// Truncated to 32 bits, and 0 while no backend is installed, so it can be called outside a test's
// installed span.
uint32_t VirtualMs() { return g_backend ? uint32_t(g_backend->NowNs() / 1000000u) : 0; }

// Records what it is given; thread-safe.
class RecordingSink final : public IAudioDataSink {
 public:
  // Called from whichever thread the device delivers on, hence the lock. Each call adds one entry
  // to lengths, values and times, so equal indexes belong together, while bytes joins all the data
  // without marking boundaries.
  void OnAudioData(const uint8_t* data, uint32_t length, uint64_t value) override {
    std::lock_guard<std::mutex> hold(m_mutex);
    lengths.push_back(length);
    values.push_back(value);
    bytes.insert(bytes.end(), data, data + length);
    times.push_back(VirtualMs());
  }
  std::vector<uint32_t> Lengths() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return lengths;
  }
  size_t Count() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return lengths.size();
  }
  std::vector<uint8_t> Bytes() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return bytes;
  }

  // The tests also read and reserve these members directly, without the lock. That is sound only
  // while no delivery can be running, such as after WaitForWorker or before the sink is
  // registered.
  std::mutex m_mutex;
  std::vector<uint32_t> lengths;
  std::vector<uint64_t> values;
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> times;
};

class RecordingCallback final : public IAudioDeviceCallback {
 public:
  void OnDelayDetect(int32_t state, int32_t delay) override {
    delayThread = pthread_self();
    delayState = state;
    delayValue = delay;
  }
  void OnHowlChanged(int32_t state) override {
    // Stored before the atomic: whoever sees the new howl value may then read howlThread without a
    // lock.
    howlThread = pthread_self();
    howl.store(state);
  }
  pthread_t delayThread{}, howlThread{};
  // Plain fields, because the test joins the notifying thread before it reads them.
  int32_t delayState = -1, delayValue = -1;
  std::atomic<int32_t> howl{-1};
};

// 20 ms of a loud tone: never taken for silence.
std::vector<uint8_t> Tone(uint32_t bytes, uint32_t start = 0) {
  // The caller picks the length: 960 bytes give 10 ms and 1920 give 20 ms. `start` counts samples,
  // so block i of 10 ms passes i * 480 to continue the wave.
  std::vector<uint8_t> out(bytes);
  for (uint32_t i = 0; i + 1 < bytes; i += 2) {
    const auto sample = int16_t(9000 * std::sin(double(start + i / 2) * 2 * M_PI * 440 / 48000));
    std::memcpy(&out[i], &sample, 2);
  }
  return out;
}

class AudioDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes before the device is made, and also yields the ids of the virtual speaker and
    // microphone.
    avdevicetest::InstallVirtualAudio(g_backend, &VirtualMs, &m_speaker, &m_mic);
    avdevicetest::StartLogRecord();
    m_device = avdevicetest::MakeAudioDevice();
    ASSERT_NE(m_device, nullptr);
    m_impl = static_cast<CAudioDevice*>(m_device);
  }
  void TearDown() override {
    // Null if SetUp stopped at its assertion, as GoogleTest runs TearDown all the same. The
    // release precedes the removal of the backend.
    if (m_device) m_device->Release();
    avdevicetest::StopLogRecord();
    avdevicetest::RemoveVirtualAudio(g_backend);
  }
  // Moves the virtual clock in 10 ms steps and waits until the SDK and the worker have
  // handled what fell due.
  void Run(uint32_t ms) {
    // A length that is no multiple of 10 is rounded up: 15 ms takes two steps and moves the clock
    // by 20 ms.
    for (uint32_t t = 0; t < ms; t += 10) {
      g_backend->Advance(10'000'000);
      // The SDK queue is emptied first because its blocks are what gives the worker something to
      // do; the other way round, the worker could look idle too early.
      AudioUnitCapture::sharedAudioUnitCapture()->WaitForQueue();
      m_impl->WaitForWorker();
    }
  }
  // These counters belong to the process-wide SDK object, so a test compares them with values it
  // read at its own start.
  static uint64_t Resets() { return AudioUnitCapture::sharedAudioUnitCapture()->resets(); }
  static uint64_t Pauses() { return AudioUnitCapture::sharedAudioUnitCapture()->pauses(); }
  HRESULT Set(uint32_t id, int32_t value) { return m_device->SetParam(id, &value, 4); }
  int32_t Get(uint32_t id) {
    // A value no parameter here is expected to hold, so an output that was not written is noticed.
    int32_t value = -7;
    EXPECT_EQ(m_impl->GetParam(id, &value, 4), S_OK) << id;
    return value;
  }
  // Hands over one processed block and waits, so counters and sinks are up to date when it
  // returns.
  void Processed(const std::vector<uint8_t>& block) {
    m_impl->HandleCaptureProcessedCallback(block.data(), uint32_t(block.size()));
    m_impl->WaitForWorker();
  }

  uint32_t m_speaker = 0, m_mic = 0;
  // Not registered by the fixture; it serves as the sink whose removal has to fail.
  RecordingSink m_unused;
  IAudioDevice* m_device = nullptr;
  CAudioDevice* m_impl = nullptr;
};

TEST_F(AudioDevice, SinkListsResetAndPauseTheSdkEngineAndKeepTheMixGroupToTheirSinks) {
  RecordingSink first, second, mix;
  ASSERT_EQ(m_device->StartCapture(0), S_OK) << "the SDK engine runs";
  struct Step {
    const char* what;
    std::function<HRESULT()> call;
    HRESULT result;
    uint64_t resets, pauses;
  };
  const uint64_t r = Resets(), p = Pauses();
  // The expected counts are totals since the baseline, so the rows depend on their order. Mixing
  // AddCapDataSink with AddDataSink, and their Remove forms, also shows that both pairs work on
  // one list.
  const Step steps[] = {
      {"first capture sink resets", [&] { return m_impl->AddCapDataSink(&first, 1); }, S_OK, r + 1, p},
      {"the same sink again while alone resets again", [&] { return m_impl->AddCapDataSink(&first, 1); }, S_OK,
       r + 2, p},
      {"a second sink does not", [&] { return m_impl->AddDataSink(&second, 2); }, S_OK, r + 2, p},
      {"an unknown sink: 0, nothing changes", [&] { return m_impl->RemoveCapDataSink(&mix); }, S_OK, r + 2, p},
      {"one left: no pause", [&] { return m_impl->RemoveDataSink(&first); }, S_OK, r + 2, p},
      {"the last one pauses", [&] { return m_impl->RemoveCapDataSink(&second); }, S_OK, r + 2, p + 1},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(step.call(), step.result) << step.what;
    EXPECT_EQ(Resets(), step.resets) << step.what;
    EXPECT_EQ(Pauses(), step.pauses) << step.what;
  }

  EXPECT_EQ(m_device->AddMixDataSink(nullptr, 0), kPointer);
  EXPECT_EQ(m_impl->InOutPlaySource(), 0u) << "no group for a null sink";
  ASSERT_EQ(m_device->AddMixDataSink(&mix, 9), S_OK);
  const uint32_t play = m_impl->InOutPlaySource(), capture = m_impl->InOutCaptureSource();
  EXPECT_NE(play, 0u);
  // Playout and capture enter the mix group as separate sources with ids of their own.
  EXPECT_NE(capture, play);
  ASSERT_EQ(m_device->RemoveMixDataSink(&mix), S_OK);
  EXPECT_EQ(m_impl->InOutPlaySource(), 0u) << "the last mix sink deletes the group";
  ASSERT_EQ(m_device->AddMixDataSink(&mix, 9), S_OK);
  EXPECT_NE(m_impl->InOutPlaySource(), 0u);
  EXPECT_EQ(avdevicetest::LoggedContaining("delete m_pInOutMixGroup"), 1);
  // Counts over the whole test: one line from each of the two groups, while the delete line has
  // appeared once so far.
  EXPECT_EQ(avdevicetest::LoggedContaining("] PlaySrcID["), 2) << "a new group with its own sources";

  // Only a mix sink: processed capture is queued for the mix but never encoded.
  for (int i = 0; i < 10; ++i) Processed(Tone(960, uint32_t(i) * 480));
  EXPECT_EQ(m_impl->ProcessorCalls(), 0u);
  m_device->RemoveMixDataSink(&mix);
}

TEST_F(AudioDevice, FramingMutesAndTheDeliverEncodedFlag) {
  RecordingSink sink, raw;
  ASSERT_EQ(m_impl->AddCapDataSink(&sink, 5), S_OK);
  const std::vector<uint8_t> audio = Tone(96000);
  // 3000 = 1920 + 1080: one frame is encoded and the rest waits for the next block.
  Processed({audio.begin(), audio.begin() + 3000});
  EXPECT_EQ(m_impl->ProcessorCalls(), 1u) << "3000 bytes: one 20 ms frame, 1080 left";
  Processed({audio.begin() + 3000, audio.begin() + 3840});
  EXPECT_EQ(m_impl->ProcessorCalls(), 2u) << "840 more complete the second frame";
  // Four whole frames with nothing left over, which brings the total from 2 to 6.
  Processed({audio.begin() + 3840, audio.begin() + 3840 + 1920 * 4});
  EXPECT_EQ(m_impl->ProcessorCalls(), 6u);
  ASSERT_GT(sink.Count(), 0u) << "two frames make a packet";
  EXPECT_EQ(sink.values.front(), 5u);

  // The deliver-encoded flag cleared: the encoder still runs, the sinks get nothing.
  const size_t packets = sink.Count();
  // The low byte of 0x100 is 0, so the flag is cleared although the number passed is not zero.
  ASSERT_EQ(m_impl->SetSourceType(0x100), S_OK) << "only the low byte counts";
  for (int i = 0; i < 8; ++i) Processed(Tone(1920, uint32_t(i) * 960));
  // The 8 frames still went through the encoder: 6 + 8 = 14.
  EXPECT_EQ(m_impl->ProcessorCalls(), 14u);
  EXPECT_EQ(sink.Count(), packets);
  ASSERT_EQ(m_impl->SetSourceType(1), S_OK);
  for (int i = 0; i < 8; ++i) Processed(Tone(1920, uint32_t(i) * 960));
  EXPECT_GT(sink.Count(), packets);

  // Muted capture: raw sinks get nothing, the statistic still counts.
  ASSERT_EQ(m_impl->AddRawCapDataSink(&raw, 3), S_OK);
  ASSERT_EQ(m_impl->StartStatistic(), S_OK);
  m_device->SetCapMute(true);
  const uint64_t calls = m_impl->ProcessorCalls();
  for (int i = 0; i < 4; ++i) {
    // Every round sends one raw and one processed block, so both capture paths are tried under
    // mute.
    m_impl->HandleCaptureDataCallback(audio.data(), 960);
    Processed(Tone(1920));
  }
  EXPECT_EQ(raw.Count(), 0u);
  EXPECT_EQ(m_impl->ProcessorCalls(), calls) << "nothing encoded while muted";
  // Only the raw blocks count: 4 * 960 = 3840 bytes. The 1920-byte processed blocks do not enter
  // the statistic.
  EXPECT_EQ(m_impl->StatisticBytes(), 4u * 960u);
  m_device->SetCapMute(false);
  // The first raw block after the unmute is the only one the sink receives.
  m_impl->HandleCaptureDataCallback(audio.data(), 960);
  m_impl->WaitForWorker();
  EXPECT_EQ(raw.Lengths(), std::vector<uint32_t>{960});
  EXPECT_EQ(raw.values.front(), 3u);
  m_impl->RemoveRawCapDataSink(&raw);
  m_impl->RemoveCapDataSink(&sink);
}

TEST_F(AudioDevice, ABlockThatWouldOverflowTheAccumulationIsDroppedAndCounted) {
  RecordingSink sink;
  ASSERT_EQ(m_impl->AddCapDataSink(&sink, 0), S_OK);
  Processed(Tone(3000));
  EXPECT_EQ(m_impl->ProcessorCalls(), 1u);
  // The sum, 96080, is 80 bytes over the limit. The block is dropped whole, not cut to fit, so no
  // frame comes out of it.
  Processed(Tone(95000));
  EXPECT_EQ(m_impl->DroppedBlocks(), 1u) << "1080 + 95000 does not fit 96000";
  EXPECT_EQ(m_impl->ProcessorCalls(), 1u);
  // 1080 + 840 = 1920, exactly one frame. That works only if the dropped block left the earlier
  // bytes in place.
  Processed(Tone(840));
  EXPECT_EQ(m_impl->ProcessorCalls(), 2u) << "the kept 1080 bytes go on";
  m_impl->RemoveCapDataSink(&sink);
}

// While a content source plays, the encoder gets the mix of capture and content, pulled
// at 10 ms of audio per 10 ms of clock however many capture blocks the worker handles.
TEST_F(AudioDevice, TheContentPullFeedsTheEncoderTenMillisecondsPerTenMilliseconds) {
  RecordingSink sink;
  ASSERT_EQ(m_impl->AddCapDataSink(&sink, 4), S_OK);
  WAVEFORMATEX format{};
  ASSERT_EQ(m_device->GetCapDataFormat(&format), S_OK);
  EXPECT_EQ(m_device->AddContentSource(2, &format), HRESULT(0x80070057u)) << "only content type 1";
  WAVEFORMATEX eightBit = format;
  // Only the sample width is changed; the other fields stay as the device gave them, so the
  // refusal comes from this one field.
  eightBit.wBitsPerSample = 8;
  EXPECT_EQ(m_device->AddContentSource(1, &eightBit), kFail) << "a format the groups refuse makes no source";
  // Succeeds after two refusals, so a failed attempt does not leave the content slot occupied.
  ASSERT_EQ(m_device->AddContentSource(1, &format), S_OK);
  // Capture is silent, so the sound in the mix can only come from the content source.
  const std::vector<uint8_t> silence(960, 0);
  const uint64_t calls = m_impl->ProcessorCalls();
  constexpr int kSteps = 60;
  for (int i = 0; i < kSteps; ++i) {
    g_backend->Advance(10'000'000);
    ASSERT_EQ(m_device->WriteContentData(1, Tone(960, uint32_t(i) * 480).data(), 960), S_OK);
    // Two capture blocks per 10 ms: the pull must still take one 10 ms mix only.
    Processed(silence);
    Processed(silence);
  }
  // The first handled block starts the content clock; every later 10 ms pulls once.
  EXPECT_EQ(m_impl->ContentMixes(), uint64_t(kSteps - 1));
  // 59 pulls of 960 bytes make 29 frames of 1920; the integer division leaves the last half frame
  // waiting.
  EXPECT_EQ(m_impl->ProcessorCalls() - calls, uint64_t(kSteps - 1) / 2) << "one 20 ms frame per two pulls";
  EXPECT_GT(sink.Count(), 0u) << "silent capture mixed with the content tone is sent";

  // Warm, the capture block, the pull and the encoder allocate nothing.
  sink.lengths.reserve(4096);
  // Room for the sink's own records, so their growth is not counted against the device.
  sink.values.reserve(4096);
  sink.times.reserve(4096);
  sink.bytes.reserve(1 << 20);
  const std::vector<uint8_t> tone = Tone(960);
  const uint64_t warm = m_impl->ContentMixes();
  {
    // Only the capture side is counted: the content writer is the caller's thread.
    uint64_t made = 0;
    for (int i = 0; i < 40; ++i) {
      g_backend->Advance(10'000'000);
      m_device->WriteContentData(1, tone.data(), 960);
      // Starts after the content write and covers the handling of one capture block, including the
      // wait for the worker.
      testsupport::AllocationCount count;
      Processed(silence);
      made += count.Made();
    }
    EXPECT_EQ(made, 0u);
  }
  EXPECT_EQ(m_impl->ContentMixes() - warm, 40u);

  // Without the content source capture is encoded directly again.
  ASSERT_EQ(m_device->RemoveContentSource(1), S_OK);
  const uint64_t mixes = m_impl->ContentMixes(), before = m_impl->ProcessorCalls();
  for (int i = 0; i < 4; ++i) {
    g_backend->Advance(10'000'000);
    Processed(Tone(960, uint32_t(i) * 480));
  }
  EXPECT_EQ(m_impl->ContentMixes(), mixes);
  // Four blocks of 960 bytes give two frames whether or not half a frame was left from the 99
  // pulls before: 3840 and 4800 bytes both hold two.
  EXPECT_EQ(m_impl->ProcessorCalls() - before, 2u);
  m_impl->RemoveCapDataSink(&sink);
}

// Capture comes back after a pause (muted, or no blocks for a while) with raw and
// processed blocks both queued: the content pull must not catch up on the pause by
// pulling once per block, which would feed the encoder faster than real time.
TEST_F(AudioDevice, TheContentPullStaysAtRealTimeAfterAPauseInCapture) {
  RecordingSink sink, raw;
  ASSERT_EQ(m_impl->AddCapDataSink(&sink, 0), S_OK);
  ASSERT_EQ(m_impl->AddRawCapDataSink(&raw, 0), S_OK);
  WAVEFORMATEX format{};
  ASSERT_EQ(m_device->GetCapDataFormat(&format), S_OK);
  ASSERT_EQ(m_device->AddContentSource(1, &format), S_OK);
  const std::vector<uint8_t> silence(960, 0), tone = Tone(960);
  Processed(silence);  // starts the content clock
  // A second passes with no block handled. Making up for all of it would take 100 extra pulls.
  g_backend->Advance(1'000'000'000);
  const uint64_t mixes = m_impl->ContentMixes();
  constexpr int kSteps = 50;
  for (int i = 0; i < kSteps; ++i) {
    g_backend->Advance(10'000'000);
    m_device->WriteContentData(1, tone.data(), 960);
    // Raw and processed blocks both go to the worker, so it handles 100 blocks in 50 steps.
    // Pulling per block would show as twice the expected number.
    m_impl->HandleCaptureDataCallback(silence.data(), 960);
    Processed(silence);
  }
  // One pull per 10 ms, and at most 100 ms caught up: not one per block (2 x kSteps).
  EXPECT_LE(m_impl->ContentMixes() - mixes, uint64_t(kSteps) + 11) << "one 10 ms pull per 10 ms of clock";
  // The lower bound makes sure that the pull did not stop altogether after the pause.
  EXPECT_GE(m_impl->ContentMixes() - mixes, uint64_t(kSteps) - 1);
  ASSERT_EQ(m_device->RemoveContentSource(1), S_OK);
  m_impl->RemoveRawCapDataSink(&raw);
  m_impl->RemoveCapDataSink(&sink);
}

// A control thread adds and removes the content source and another writes content
// while the worker mixes and encodes: nothing is torn (run under ThreadSanitizer too).
TEST_F(AudioDevice, ContentSourceChangesRaceTheWritersAndThePull) {
  RecordingSink sink;
  ASSERT_EQ(m_impl->AddCapDataSink(&sink, 0), S_OK);
  WAVEFORMATEX format{};
  ASSERT_EQ(m_device->GetCapDataFormat(&format), S_OK);
  std::atomic<bool> stop{false};
  std::thread control([&] {
    // Each round ends with the removal, so no content source is left when the thread is joined.
    // The source exists for about 300 of every 400 microseconds.
    while (!stop.load()) {
      m_device->AddContentSource(1, &format);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
      m_device->RemoveContentSource(1);
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  });
  std::thread writer([&] {
    const std::vector<uint8_t> tone = Tone(960);
    while (!stop.load()) {
      // Writes without knowing whether the source exists, so its result is ignored; writes to an
      // absent source belong to the race.
      m_device->WriteContentData(1, tone.data(), 960);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  const std::vector<uint8_t> block = Tone(960);
  for (int i = 0; i < 300; ++i) {
    g_backend->Advance(10'000'000);
    Processed(block);
  }
  stop.store(true);
  control.join();
  writer.join();
  // The number of frames depends on how the threads interleave, so only some progress is required.
  EXPECT_GT(m_impl->ProcessorCalls(), 0u);
  m_impl->RemoveCapDataSink(&sink);
}

// The engine takes 4099 too, yet silence suppression is the send-side processor's: with
// the switch on, a long silence stops the packets; with it off they keep coming.
TEST_F(AudioDevice, VoiceActivityReachesTheProcessorSoLongSilenceIsNotSentWithAnEngine) {
  RecordingSink sink;
  ASSERT_EQ(m_impl->AddCapDataSink(&sink, 0), S_OK);
  const std::vector<uint8_t> silence(1920, 0);
  struct Case {
    int32_t vad;
    size_t lastPackets;  // packets of the last 40 frames of 300 silent ones
    const char* what;
  };
  // The order matters: the second case starts in the middle of a suppressed silence and shows that
  // switching off brings the packets back.
  for (const Case& c : {Case{1, 0, "voice activity on: nothing sent after 250 silent frames"},
                        Case{0, 20, "voice activity off: every packet sent"}}) {
    ASSERT_EQ(Set(4099, c.vad), S_OK) << c.what;
    // 260 frames go past the 250 after which sending stops, so the 40 counted next lie wholly in
    // the settled state.
    for (int i = 0; i < 260; ++i) Processed(silence);
    const size_t before = sink.Count();
    for (int i = 0; i < 40; ++i) Processed(silence);
    // 40 frames at two per packet make 20 packets when nothing is held back.
    EXPECT_EQ(sink.Count() - before, c.lastPackets) << c.what;
  }
  m_impl->RemoveCapDataSink(&sink);
}

TEST_F(AudioDevice, RemoteEncodedSinksSeeTheirSourceOnlyAndTheLocalFlagsReadBack) {
  RecordingSink seven, other;
  const uint8_t packet[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  struct Step {
    const char* what;
    std::function<HRESULT()> call;
    HRESULT result;
    size_t sevenCalls, otherCalls;
  };
  // The two counts are running totals. Source 8's packet leaves `seven` at 0, so its second
  // registration did not move it to source 8, and removing `seven` keeps it at 1.
  const Step steps[] = {
      {"registered for source 7", [&] { return m_device->AddRemoteEncodedDataSink(7, &seven, 70); }, S_OK, 0, 0},
      {"again for source 8: the first entry stays",
       [&] { return m_device->AddRemoteEncodedDataSink(8, &seven, 80); }, S_OK, 0, 0},
      {"a second sink for source 8", [&] { return m_device->AddRemoteEncodedDataSink(8, &other, 81); }, S_OK, 0, 0},
      {"source 8's packet before playout: sinks fed, group untouched",
       [&] { return m_device->WriteSourceData(8, packet, sizeof packet); }, kFail, 0, 1},
      {"source 7's packet", [&] { return m_device->WriteSourceData(7, packet, sizeof packet); }, kFail, 1, 1},
      {"removing a sink never added", [&] { return m_device->RemoveRemoteEncodedDataSink(&m_unused); }, kFail, 1, 1},
      {"removing the first", [&] { return m_device->RemoveRemoteEncodedDataSink(&seven); }, S_OK, 1, 1},
      {"source 7 reaches nobody now", [&] { return m_device->WriteSourceData(7, packet, sizeof packet); }, kFail, 1,
       1},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(step.call(), step.result) << step.what;
    EXPECT_EQ(seven.Count(), step.sevenCalls) << step.what;
    EXPECT_EQ(other.Count(), step.otherCalls) << step.what;
  }
  EXPECT_EQ(seven.values, std::vector<uint64_t>{70});
  EXPECT_EQ(seven.Lengths(), std::vector<uint32_t>{8});
  EXPECT_EQ(m_device->RemoveRemoteEncodedDataSink(&other), S_OK);

  // Starts as true, so the false read below must have been written by the call.
  bool flag = true;
  EXPECT_EQ(m_device->GetPlayLocal(nullptr), kPointer);
  ASSERT_EQ(m_device->GetPlayLocal(&flag), S_OK);
  EXPECT_FALSE(flag);
  ASSERT_EQ(m_device->SetPlayLocal(true), S_OK);
  ASSERT_EQ(m_device->GetPlayLocal(&flag), S_OK);
  EXPECT_TRUE(flag);
  // Play-local alone is a consumer: processed capture is encoded without capture sinks.
  const uint64_t calls = m_impl->ProcessorCalls();
  Processed(Tone(1920));
  EXPECT_EQ(m_impl->ProcessorCalls(), calls + 1);
  ASSERT_EQ(m_device->SetPlayLocal(false), S_OK);
  // With play-local off and no capture sink nobody consumes the frame, and the encoder is not run.
  Processed(Tone(1920));
  EXPECT_EQ(m_impl->ProcessorCalls(), calls + 1);
  EXPECT_EQ(m_device->GetPlaySoftMute(nullptr), kPointer);
  ASSERT_EQ(m_device->SetPlaySoftMute(true), S_OK);
  ASSERT_EQ(m_device->GetPlaySoftMute(&flag), S_OK);
  EXPECT_TRUE(flag);
}

TEST_F(AudioDevice, TheResetAskedForWithoutConsumersIsAppliedBeforeTheNextAppend) {
  RecordingSink sink;
  ASSERT_EQ(m_impl->AddCapDataSink(&sink, 0), S_OK);
  // Less than one frame, so the bytes stay in the buffer and nothing is encoded.
  Processed(Tone(1000));
  m_impl->RemoveCapDataSink(&sink);
  Processed(Tone(960));  // nobody consumes: the stale 1000 bytes must go
  ASSERT_EQ(m_impl->AddCapDataSink(&sink, 0), S_OK);
  // 920 is chosen on purpose: with the stale 1000 bytes it would make exactly 1920 and one call
  // too many.
  Processed(Tone(920));
  EXPECT_EQ(m_impl->ProcessorCalls(), 0u) << "920 bytes alone make no frame";
  // 920 + 1000 = 1920 completes the first frame made only of bytes that came after the reset.
  Processed(Tone(1000));
  EXPECT_EQ(m_impl->ProcessorCalls(), 1u);
  m_impl->RemoveCapDataSink(&sink);
}

// The capture thread asks for the reset while the worker may be encoding: the last
// capture sink comes and goes on a control thread as blocks keep arriving (under
// ThreadSanitizer, a reset written by the capture thread itself is a race).
TEST_F(AudioDevice, TheResetAskedForWhileTheWorkerEncodesDoesNotTouchItsBuffer) {
  RecordingSink sink;
  std::atomic<bool> stop{false};
  std::thread control([&] {
    while (!stop.load()) {
      m_impl->AddCapDataSink(&sink, 0);
      std::this_thread::sleep_for(std::chrono::microseconds(500));
      m_impl->RemoveCapDataSink(&sink);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  const std::vector<uint8_t> audio = Tone(96000);
  for (int i = 0; i < 1000; ++i) {
    // Called without waiting for the worker, unlike Processed, so the callback and the encoding
    // overlap. The offset cycles through 100 blocks; the last starts at 95040 and ends at the
    // buffer's 96000.
    m_impl->HandleCaptureProcessedCallback(audio.data() + (uint32_t(i) % 100) * 960, 960);
    // Keeps the producer from running far ahead of the worker.
    if (i % 8 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  stop.store(true);
  control.join();
  m_impl->WaitForWorker();
  // The control loop has already removed the sink in its last round; removing it again changes
  // nothing.
  m_impl->RemoveCapDataSink(&sink);
  EXPECT_GT(m_impl->ProcessorCalls(), 0u);
}

TEST_F(AudioDevice, CaptureCallbacksAllocateNothingOnceWarm) {
  RecordingSink sink, raw, processed;
  sink.lengths.reserve(4096);
  sink.bytes.reserve(1 << 20);
  raw.lengths.reserve(4096);
  // 1100 blocks of 960 bytes are 1056000 bytes, just above 1 << 20, so the raw and processed sinks
  // need the larger reserve. Encoded packets are much smaller.
  raw.bytes.reserve(1 << 22);
  processed.lengths.reserve(4096);
  processed.bytes.reserve(1 << 22);
  m_impl->AddCapDataSink(&sink, 0);
  m_impl->AddRawCapDataSink(&raw, 0);
  m_impl->AddProcessedCapDataSink(&processed, 0);
  const std::vector<uint8_t> audio = Tone(96000);
  auto block = [&](int i) {
    const uint8_t* at = audio.data() + (uint32_t(i) % 100) * 960;
    m_impl->HandleCaptureDataCallback(at, 960);
    m_impl->HandleCaptureProcessedCallback(at, 960);
  };
  for (int i = 0; i < 100; ++i) {
    // The warm-up waits after each block so that buffers and queues reach their working size
    // before the count begins.
    block(i);
    m_impl->WaitForWorker();
  }
  testsupport::AllocationCount count;
  for (int i = 100; i < 1100; ++i) {
    block(i);
    // Waiting every 16 blocks limits the backlog, so the queue is not pushed beyond what the
    // warm-up prepared.
    if (i % 16 == 0) m_impl->WaitForWorker();
  }
  EXPECT_EQ(count.Made(), 0u);
  m_impl->WaitForWorker();
  m_impl->RemoveCapDataSink(&sink);
  m_impl->RemoveRawCapDataSink(&raw);
  m_impl->RemoveProcessedCapDataSink(&processed);
}

TEST_F(AudioDevice, EngineStartAndStop) {
  EXPECT_FALSE(m_impl->EngineInitialised());
  ASSERT_EQ(m_device->StartCapture(0), S_OK);
  EXPECT_TRUE(m_impl->EngineInitialised());
  EXPECT_EQ(avdevicetest::LoggedCount("InitAudioEngine stmid[" + std::to_string(m_device->GetStreamId()) + "]"), 1);
  ASSERT_EQ(m_device->StartCapture(1), S_OK) << "a second start only changes the device";
  // Still one line: the second start did not initialise the engine again.
  EXPECT_EQ(avdevicetest::LoggedCount("InitAudioEngine stmid[" + std::to_string(m_device->GetStreamId()) + "]"), 1);
  EXPECT_EQ(m_impl->CaptureIndex(), 1);
  ASSERT_EQ(m_device->StartPlay(0), S_OK);
  EXPECT_EQ(m_device->StopCapture(), S_OK);
  EXPECT_TRUE(m_impl->EngineInitialised()) << "playout still requested";
  // With capture stopped already, this takes away the last request, and the engine is shut down
  // with it.
  EXPECT_EQ(m_device->StopPlay(), S_OK) << "the engine's UnInitialize";
  EXPECT_FALSE(m_impl->EngineInitialised());

  ASSERT_EQ(m_impl->StartAudioDevice(0, 0), S_OK);
  // Reports the loss as the engine would; the new index -1 means no device.
  m_impl->HandleDeviceChangeCallback(av_device::kPlayDeviceGone, -1);
  EXPECT_FALSE(m_impl->PlayRequested()) << "a lost playout clears only its request";
  EXPECT_TRUE(m_impl->CaptureRequested());
  EXPECT_EQ(m_impl->PlayIndex(), -1);
  m_impl->HandleDeviceChangeCallback(av_device::kCaptureDeviceMoved, 1);
  EXPECT_EQ(m_impl->CaptureIndex(), 1);

  WAVEFORMATEX format{};
  EXPECT_EQ(m_device->GetPlayDataFormat(nullptr), kPointer);
  ASSERT_EQ(m_device->GetPlayDataFormat(&format), S_OK);
  EXPECT_EQ(format.wFormatTag, 1);
  EXPECT_EQ(format.nChannels, 1);
  EXPECT_EQ(format.nSamplesPerSec, 48000u);
  // 48000 samples of one channel with 2 bytes each give 96000 bytes a second, and a block align of
  // 2.
  EXPECT_EQ(format.nAvgBytesPerSec, 96000u);
  EXPECT_EQ(format.nBlockAlign, 2);
  EXPECT_EQ(format.wBitsPerSample, 16);
  EXPECT_EQ(m_device->StopAudioDevice(), S_OK);
}

TEST_F(AudioDevice, WithoutAFactoryThereIsNoEngineAndStartsFail) {
  HRESULT hr = -1;
  // Built directly, beside the fixture's device, and therefore ended with delete. Construction
  // succeeds without a factory; only the calls that need an engine fail.
  auto* bare = new CAudioDevice(nullptr, nullptr, &hr);
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(bare->StartCapture(0), kFail);
  EXPECT_EQ(bare->StartPlay(0), kFail);
  EXPECT_EQ(bare->StopCapture(), HRESULT(0x80004002u));
  EXPECT_EQ(bare->SetCapMute(true), HRESULT(0x80004002u));
  EXPECT_TRUE(bare->CapMuted()) << "the stored mute holds without an engine";
  EXPECT_EQ(bare->SetEchoDelayTime(10), 1);
  delete bare;
}

TEST_F(AudioDevice, ParametersGoWhereTheyBelong) {
  ASSERT_EQ(m_device->StartCapture(0), S_OK);
  WAudioProcesserHandle processor = m_impl->Processer();
  int32_t value = -1;

  // The result is the engine's answer alone. The device still takes the value as a volume: 0 mutes
  // capture and 50 lifts the mute, although both calls return a failure.
  EXPECT_EQ(Set(4106, 0), kFail) << "the engine does not take 4106";
  EXPECT_TRUE(m_impl->CapMuted());
  EXPECT_EQ(Set(4106, 50), kFail);
  EXPECT_FALSE(m_impl->CapMuted());

  EXPECT_EQ(Set(4099, 1), S_OK);
  ASSERT_TRUE(WAudio_Processer_GetParam(processor, 4099, &value, 4));
  EXPECT_EQ(value, 1) << "voice activity also reaches the processor when the engine takes it";
  EXPECT_EQ(Set(4099, 0), S_OK);
  ASSERT_TRUE(WAudio_Processer_GetParam(processor, 4099, &value, 4));
  EXPECT_EQ(value, 0) << "voice activity also reaches the processor when the engine takes it";
  EXPECT_EQ(Get(4099), 0);

  EXPECT_EQ(Set(4098, 0), S_OK);
  EXPECT_EQ(Get(4098), 0);

  value = -7;
  EXPECT_EQ(m_impl->GetParam(4101, &value, 4), kFail);
  EXPECT_EQ(value, -7) << "nothing written";
  EXPECT_EQ(m_impl->GetParam(4099, nullptr, 4), kPointer);
  EXPECT_EQ(m_device->SetParam(4097, nullptr, 4), kPointer);

  m_device->SetPlayMute(true);
  // Lifts the playout mute just as 4106 does for capture, and leaves the capture mute as it was.
  EXPECT_EQ(Set(4107, 80), kFail);
  EXPECT_FALSE(m_impl->PlayMuted());
  EXPECT_FALSE(m_impl->CapMuted());

  uint32_t a = 0, b = 0, c = 0, d = 0, e = 0;
  // One null output is enough to fail the call, even with the other five given.
  EXPECT_EQ(m_impl->GetStatistic(&a, &b, &c, &d, &e, nullptr), kFail);

  EXPECT_EQ(m_impl->StartDelayDetect("x.wav", 5), kFail) << "capture alone";
  ASSERT_EQ(m_device->StopCapture(), S_OK);
  ASSERT_EQ(m_device->StartPlay(0), S_OK);
  // Detection compares what is played with what is captured, so either side alone is refused; both
  // refusals are logged.
  EXPECT_EQ(m_impl->StartDelayDetect("x.wav", 5), kFail) << "playout alone";
  EXPECT_EQ(avdevicetest::LoggedCount("StartDelayDetect failed,audio device not opened"), 2);
}

TEST_F(AudioDevice, StoredSwitchesAreReappliedWhenTheEngineStarts) {
  EXPECT_EQ(Set(4097, 0), S_OK) << "the engine object takes it before it is initialised";
  Set(4100, 0);
  // Set before any engine is initialised, so the value has to be kept by the device until
  // StartCapture applies it.
  m_device->SetCapMute(true);
  ASSERT_EQ(m_device->StartCapture(0), S_OK);
  EXPECT_EQ(Get(4097), 0);
  bool muted = false;
  ASSERT_EQ(m_impl->GetCapMute(&muted), S_OK);
  EXPECT_TRUE(muted) << "the engine got the stored mute";
}

TEST_F(AudioDevice, NotificationsArriveOnTheirThreads) {
  RecordingCallback callback;
  ASSERT_EQ(m_impl->SetAuidoDeviceCallback(&callback), S_OK);
  m_impl->HandleCaptureHowlChanged(1);
  // Polls for up to about 2 s, as the notification is passed to the worker and arrives some time
  // after the call returns.
  for (int i = 0; i < 2000 && callback.howl.load() != 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(callback.howl.load(), 1);
  EXPECT_TRUE(pthread_equal(callback.howlThread, m_impl->GetThreadHandle())) << "on the worker";

  pthread_t engineThread{};
  std::thread engine([&] {
    engineThread = pthread_self();
    m_impl->HandleDelayDetectCallback(1, 120);
  });
  // The join also makes the plain delay fields and engineThread safe to read here.
  engine.join();
  EXPECT_TRUE(pthread_equal(callback.delayThread, engineThread)) << "at once, on the engine's thread";
  EXPECT_EQ(callback.delayState, 1);
  EXPECT_EQ(callback.delayValue, 120);
  // The callback is a local object, so the device has to forget it before the test ends.
  m_impl->SetAuidoDeviceCallback(nullptr);
}

// Holds its howl notification until released, then writes to itself: freed once its
// owner has cleared it, it must no longer be in use.
class BlockingCallback final : public IAudioDeviceCallback {
 public:
  void OnDelayDetect(int32_t, int32_t) override {}
  void OnHowlChanged(int32_t state) override {
    std::unique_lock<std::mutex> hold(mutex);
    entered = true;
    changed.notify_all();
    // Waiting releases the mutex, so the test can set `released`. The 10 s limit lets a failing
    // test end instead of hanging.
    changed.wait_for(hold, std::chrono::seconds(10), [this] { return released; });
    // This late write touches the object after the release, so memory freed too early would be hit
    // here.
    howl = state;
  }
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false, released = false;
  int32_t howl = -1;
};

TEST_F(AudioDevice, ClearingTheCallbackWaitsForTheCallUnderWaySoItsOwnerMayFreeIt) {
  auto callback = std::make_unique<BlockingCallback>();
  ASSERT_EQ(m_impl->SetAuidoDeviceCallback(callback.get()), S_OK);
  m_impl->HandleCaptureHowlChanged(1);
  {
    std::unique_lock<std::mutex> hold(callback->mutex);
    // Makes sure the worker is inside the callback before the clearing starts; otherwise there
    // would be no call to wait for.
    ASSERT_TRUE(callback->changed.wait_for(hold, std::chrono::seconds(10), [&] { return callback->entered; }));
  }
  std::atomic<bool> cleared{false};
  std::thread owner([&] {
    m_impl->SetAuidoDeviceCallback(nullptr);
    cleared.store(true);
  });
  // Gives the owner thread time to return wrongly. A correct device keeps it blocked however long
  // this lasts.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(cleared.load()) << "cleared while the worker was still inside the callback";
  {
    std::lock_guard<std::mutex> hold(callback->mutex);
    callback->released = true;
    callback->changed.notify_all();
  }
  owner.join();
  EXPECT_TRUE(cleared.load());
  // The clearing returned only after the callback had finished its last write.
  EXPECT_EQ(callback->howl, 1);
  // Freed while the device lives on, so the two notifications below must no longer reach it.
  callback.reset();
  m_impl->HandleCaptureHowlChanged(0);  // nobody to tell
  m_impl->HandleDelayDetectCallback(2, 0);
}

// Clears itself from inside its notification, as an owner closing on a howl would.
class SelfClearingCallback final : public IAudioDeviceCallback {
 public:
  explicit SelfClearingCallback(CAudioDevice* device) : m_device(device) {}
  void OnDelayDetect(int32_t, int32_t) override {}
  void OnHowlChanged(int32_t) override {
    // Runs on the worker inside the very call that clearing normally waits for. Waiting here would
    // never end, so `done` would stay false.
    m_device->SetAuidoDeviceCallback(nullptr);
    done.store(true);
  }
  CAudioDevice* m_device;
  std::atomic<bool> done{false};
};

TEST_F(AudioDevice, ACallbackClearingItselfFromItsNotificationDoesNotWaitForItself) {
  SelfClearingCallback callback(m_impl);
  ASSERT_EQ(m_impl->SetAuidoDeviceCallback(&callback), S_OK);
  m_impl->HandleCaptureHowlChanged(1);
  for (int i = 0; i < 5000 && !callback.done.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(callback.done.load());
}

// Every 15 s of clock the raw capture rate goes out as one "audiocap" line, written by
// the worker: 10 ms blocks every 10 ms are 48000 samples a second.
TEST_F(AudioDevice, TheAudiocapLineReportsTheRawCaptureRateEveryFifteenSeconds) {
  const std::vector<uint8_t> block(960, 0);
  g_backend->Advance(15'000'000'000);
  m_impl->HandleCaptureDataCallback(block.data(), 960);  // the first report
  // Waits in real time for the worker to write the first line before the 15 s that are measured
  // begin.
  for (int i = 0; i < 2000 && avdevicetest::LoggedContaining("\"title\":\"audiocap\"") == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // 1500 blocks of 480 samples are 720000 samples in 15 s, hence 48000 a second.
  for (int i = 0; i < 1500; ++i) {
    g_backend->Advance(10'000'000);
    m_impl->HandleCaptureDataCallback(block.data(), 960);
  }
  const std::string stmid = std::to_string(m_device->GetStreamId());
  const std::string line = "{\"title\":\"audiocap\",\"stmid\":" + stmid + ",\"devid\":-1,\"devname\":\"\",\"samrt\":";
  bool reported = false;
  for (int i = 0; i < 2000 && !reported; ++i) {
    // Exactly one match means the first line carried a different rate; only the second covers a
    // full interval of steady blocks.
    reported = avdevicetest::LoggedContaining(line + "48000}") == 1;
    if (!reported) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(reported) << "one line with 48000 samples a second";
  EXPECT_EQ(avdevicetest::LoggedContaining("\"title\":\"audiocap\""), 2) << "the first block and 15 s later";
}

TEST_F(AudioDevice, TheStatisticCountsAbout48000SamplesASecondOnTheVirtualClock) {
  ASSERT_EQ(m_device->StartCapture(0), S_OK);
  // Lets capture get going before the sinks and the statistic are added, so its start does not
  // disturb the counts.
  Run(200);
  RecordingSink raw, processed;
  m_impl->AddRawCapDataSink(&raw, 0);
  m_impl->AddProcessedCapDataSink(&processed, 0);
  ASSERT_EQ(m_impl->StartStatistic(), S_OK);
  Run(2000);
  EXPECT_EQ(raw.Count(), 200u) << "one 10 ms block each 10 ms";
  EXPECT_EQ(processed.Count(), 200u);
  uint32_t rate = 0, a = 0, b = 0, c = 0, d = 0, e = 0;
  ASSERT_EQ(m_impl->GetStatistic(&rate, &a, &b, &c, &d, &e), S_OK);
  // 5 % is 2400, so rates from 45600 to 50400 pass.
  EXPECT_NEAR(double(rate), 48000.0, 48000.0 * 0.05);
  // Stopped before the local sinks are removed, so no new blocks are produced while they go.
  m_device->StopCapture();
  m_impl->RemoveRawCapDataSink(&raw);
  m_impl->RemoveProcessedCapDataSink(&processed);
}

}  // namespace
}  // namespace audiodevice_test
