// The audio engine on the virtual backend: the start-up order of the two directions, the
// muted frames after open and reset, the processing switches (the microphone passes
// unchanged with both off), the speaker ring's lead, dropped frames of a wrong length,
// device changes while the lists are read, device selection, the gain control's switch
// and no allocation on the render and capture hand-off paths.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media_processor/audio_device/AecDebugLog.h"
#include "media_processor/audio_device/AecWrappers.h"
#include "media_processor/audio_device/AudioSettings.h"
#include "media_processor/audio_device/AudioLib.h"
#include "media_processor/audio_device/AudioUnitCapture.h"
#include "platform/audio/VirtualBackend.h"
#include "platform/paths.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TempDir.h"

namespace {

using platform::audio::Control;
using platform::audio::Direction;
using platform::audio::Transport;
using platform::audio::VirtualBackend;

// What the engine's callbacks saw; the callbacks are plain functions.
struct EngineRecorder {
  std::mutex mutex;
  std::vector<std::vector<int16_t>> frames;
  std::vector<int16_t> far;  // what the playout callback hands out, looped
  size_t farPos = 0;
  int shortPlayout = 0;  // bytes the playout callback reports instead of 1920 (0: 1920)
  std::atomic<int> deviceChanges{0};
  std::atomic<int> badCaptureArgs{0};
  // When set, the device-change callback reads the capture count, as a caller would.
  std::atomic<AudioUnitCapture*> engine{nullptr};
  std::atomic<int> countInDeviceChange{-2};
  // When set, the capture callback only counts, without keeping (or allocating) a copy.
  std::atomic<bool> countOnly{false};
  std::atomic<int> counted{0};
  // When above 0, the device-change callback takes this long, counting its entries and exits.
  std::atomic<int> holdMs{0};
  std::atomic<int> entered{0};
  std::atomic<int> left{0};
  // While set, the capture callback holds "AECQueue" (captureHeld tells it does).
  std::atomic<bool> holdCapture{false};
  std::atomic<bool> captureHeld{false};
};
EngineRecorder* g_engineRecorder = nullptr;

void RecordCapture(int16_t* samples, int count, int channels) {
  if (count != 960 || channels != 1) g_engineRecorder->badCaptureArgs.fetch_add(1);
  if (g_engineRecorder->holdCapture.load()) {
    g_engineRecorder->captureHeld.store(true);
    while (g_engineRecorder->holdCapture.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (g_engineRecorder->countOnly.load()) {
    g_engineRecorder->counted.fetch_add(1);
    return;
  }
  std::lock_guard<std::mutex> hold(g_engineRecorder->mutex);
  g_engineRecorder->frames.emplace_back(samples, samples + count);
}

void RecordPlayout(uint8_t* buffer, int* length, int* samples) {
  if (*length != 1920 || *samples != 480) g_engineRecorder->badCaptureArgs.fetch_add(1);
  auto* out = reinterpret_cast<int16_t*>(buffer);
  EngineRecorder& r = *g_engineRecorder;
  if (!r.far.empty()) {
    for (int i = 0; i < 960; ++i) out[i] = r.far[(r.farPos + i) % r.far.size()];
    r.farPos += 960;
  }
  if (r.shortPlayout != 0) *length = r.shortPlayout;
}

void RecordDeviceChange() {
  if (const int hold = g_engineRecorder->holdMs.load(); hold > 0) {
    g_engineRecorder->entered.fetch_add(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(hold));
    g_engineRecorder->left.fetch_add(1);
  }
  if (AudioUnitCapture* engine = g_engineRecorder->engine.load())
    g_engineRecorder->countInDeviceChange.store(engine->getCaptureDeviceCount());
  g_engineRecorder->deviceChanges.fetch_add(1);
}

std::vector<int16_t> Noise(size_t count, int amplitude, uint32_t seed) {
  std::vector<int16_t> out(count);
  for (auto& s : out) {
    seed = seed * 1664525u + 1013904223u;
    s = static_cast<int16_t>(static_cast<int>(seed >> 16) % (2 * amplitude + 1) - amplitude);
  }
  return out;
}

// Spoken text at 48 kHz mono 16-bit (espeak-ng through sox).
std::vector<int16_t> Speech(const testsupport::TempDir& dir, const std::string& name, const std::string& text,
                            const std::string& voice = "en") {
  const std::string path = dir / (name + ".raw");
  const std::string command = "espeak-ng -v " + voice + " --stdout '" + text + "' | sox -t wav - -r 48000 -b 16 -e signed -c 1 -t raw " + path;
  if (testsupport::Shell(command) != 0) return {};
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> out(bytes.size() / 2);
  std::memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

bool AllZero(const std::vector<int16_t>& frame) {
  return std::all_of(frame.begin(), frame.end(), [](int16_t s) { return s == 0; });
}

class AudioEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    g_engineRecorder = &m_recorder;
    platform::audio::SetAudioBackend(m_backend);
    m_speaker = m_backend->AddDevice({"uid:spk", "Desk Speaker", Transport::Other, 0, 1});
    m_mic = m_backend->AddDevice({"uid:mic", "Desk Mic", Transport::Other, 1, 0});
    m_backend->DefineControl(m_mic, Direction::Input, Control::Volume, 0, true, 0.5f);
    m_backend->SetDefault(Direction::Output, m_speaker);
    m_backend->SetDefault(Direction::Input, m_mic);
  }
  void TearDown() override {
    // The process's engine outlives the test: take back the callbacks into m_recorder and
    // its listener on m_backend before they go.
    if (m_usesSharedEngine) RealAudioInitialize(false);
    if (m_engine) m_engine->stopAudioUnit();
    m_engine.reset();
    platform::audio::SetAudioBackend(nullptr);
    g_engineRecorder = nullptr;
  }
  void MakeEngine() {
    m_engine = AudioUnitCapture::Create(m_dir.path() + "/");
    ASSERT_TRUE(m_engine);
    m_engine->setCallback(&RecordCapture, &RecordPlayout, &RecordDeviceChange);
  }
  void Open() {
    if (!m_engine) MakeEngine();
    ASSERT_EQ(m_engine->runAudioUnit(), 0);
  }
  // A fresh default microphone: the near-end signal starts with its clock.
  void NewMic(const std::string& name) {
    m_mic = m_backend->AddDevice({"uid:" + name, name, Transport::Other, 1, 0});
    m_backend->DefineControl(m_mic, Direction::Input, Control::Volume, 0, true, 0.5f);
    m_backend->SetDefault(Direction::Input, m_mic);
  }
  void NearEnd(std::vector<int16_t> samples) { m_backend->SetAcoustics(m_mic, m_speaker, {}, 0, std::move(samples), 0); }
  // Moves the virtual clock, letting the capture queue catch up every frame.
  void AdvanceMs(int ms) {
    for (int i = 0; i < ms; ++i) {
      m_backend->Advance(1000000);
      if (i % 20 == 19) m_engine->WaitForQueue();
    }
    m_engine->WaitForQueue();
  }
  std::vector<std::vector<int16_t>> Frames() {
    std::lock_guard<std::mutex> hold(m_recorder.mutex);
    return m_recorder.frames;
  }

  testsupport::TempDir m_dir;
  EngineRecorder m_recorder;
  std::shared_ptr<VirtualBackend> m_backend = std::make_shared<VirtualBackend>();
  uint32_t m_speaker = 0;
  uint32_t m_mic = 0;
  std::shared_ptr<AudioUnitCapture> m_engine;
  bool m_usesSharedEngine = false;
};

// The SDK log writes only once its marker is in the data folder; this points the data
// folder at a fresh one holding the marker for as long as it lives.
class AudioDebugLogOn {
 public:
  AudioDebugLogOn() {
    setenv("CORVALINK_HOME", m_home.path().c_str(), 1);
    platform::EnsureDir(platform::DataDir());
    testsupport::WriteFile(platform::DataDir() + "audio.debug", "");
  }
  ~AudioDebugLogOn() { unsetenv("CORVALINK_HOME"); }

 private:
  testsupport::TempDir m_home;
};

size_t Count(const std::string& text, const std::string& line) {
  size_t count = 0;
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
  return count;
}

// Without a loudspeaker, capture runs on the microphone's clock: its frames reach the
// callback (after the muted start) and, with no reference, the canceller passes them
// through unchanged. The missing speaker is reported once.
TEST_F(AudioEngine, WithoutALoudspeakerCaptureRunsOnItsOwnClock) {
  AudioDebugLogOn log;
  m_backend->RemoveDevice(m_speaker);
  const std::vector<int16_t> near = Noise(48000 * 2, 8000, 1);
  NearEnd(near);
  MakeEngine();
  m_engine->enable_ANS(false);
  testing::internal::CaptureStdout();
  Open();
  AdvanceMs(1500);
  m_engine->resetAudioUnit();
  AdvanceMs(500);
  m_engine->stopAudioUnit();
  const std::string text = testing::internal::GetCapturedStdout();
  const auto frames = Frames();
  ASSERT_GT(frames.size(), 90u);
  EXPECT_LT(frames.size(), 110u);
  EXPECT_TRUE(AllZero(frames[50]));
  // Unchanged: each delivered frame is a run of the near-end signal.
  for (size_t i = 51; i < 70; ++i) {
    const auto& frame = frames[i];
    EXPECT_NE(std::search(near.begin(), near.end(), frame.begin(), frame.end()), near.end()) << i;
  }
  EXPECT_EQ(Count(text, "no playout device: capture runs on its own clock\n"), 1u) << text;
  EXPECT_EQ(Count(text, "no capture device"), 0u);
}

// Without a microphone, playout runs on the speaker's clock and plays what it receives.
TEST_F(AudioEngine, WithoutAMicrophonePlayoutRunsOnItsOwnClock) {
  AudioDebugLogOn log;
  m_backend->RemoveDevice(m_mic);
  std::vector<int16_t> tone(48000);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t(8000 * std::sin(2 * M_PI * 500.0 * double(i) / 48000));
  m_recorder.far = tone;
  testing::internal::CaptureStdout();
  Open();
  AdvanceMs(1000);
  m_engine->resetAudioUnit();
  AdvanceMs(200);
  m_engine->stopAudioUnit();
  const std::string text = testing::internal::GetCapturedStdout();
  const std::vector<int16_t> played = m_backend->Played(m_speaker);
  ASSERT_GT(played.size(), 48000u);
  int peak = 0;
  for (size_t i = played.size() / 2; i < played.size(); ++i) peak = std::max(peak, std::abs(int(played[i])));
  EXPECT_GT(peak, 7000) << "the tone is played";
  EXPECT_LE(peak, 8000);
  EXPECT_TRUE(Frames().empty());
  EXPECT_EQ(Count(text, "no capture device: playout runs on its own clock\n"), 1u) << text;
  EXPECT_EQ(Count(text, "no playout device"), 0u);
}

TEST_F(AudioEngine, FirstFramesAfterOpenAndAfterResetAreSilent) {
  NearEnd(Noise(48000 * 4, 8000, 2));
  MakeEngine();
  m_engine->enable_AEC(false);
  m_engine->enable_ANS(false);
  Open();
  AdvanceMs(1400);
  auto frames = Frames();
  ASSERT_GT(frames.size(), 60u);
  for (size_t i = 0; i < 51; ++i) EXPECT_TRUE(AllZero(frames[i])) << i;
  for (size_t i = 51; i < frames.size(); ++i) EXPECT_FALSE(AllZero(frames[i])) << i;

  const size_t before = frames.size();
  m_engine->resetAudioUnit();
  AdvanceMs(1400);
  frames = Frames();
  ASSERT_GT(frames.size(), before + 60);
  for (size_t i = before; i < before + 51; ++i) EXPECT_TRUE(AllZero(frames[i])) << i;
  for (size_t i = before + 51; i < frames.size(); ++i) EXPECT_FALSE(AllZero(frames[i])) << i;
  EXPECT_EQ(m_recorder.badCaptureArgs.load(), 0);
}

TEST_F(AudioEngine, SwitchesHoldAcrossOpenAndShapeTheOutput) {
  const std::vector<int16_t> near = Speech(m_dir, "near", "one two three four five six seven eight nine ten");
  ASSERT_GT(near.size(), 48000u * 3);
  const struct {
    bool aec, ans;
    bool bitExact;
  } cases[] = {{false, false, true}, {false, true, false}, {true, false, false}, {true, true, false}};
  for (const auto& c : cases) {
    m_engine.reset();
    {
      std::lock_guard<std::mutex> hold(m_recorder.mutex);
      m_recorder.frames.clear();
    }
    NewMic("Mic " + std::to_string(c.aec) + std::to_string(c.ans));
    NearEnd(near);
    MakeEngine();
    m_engine->enable_AEC(c.aec);
    m_engine->enable_ANS(c.ans);
    Open();
    EXPECT_EQ(m_engine->aecEnabled(), c.aec);
    EXPECT_EQ(m_engine->ansEnabled(), c.ans);
    AdvanceMs(3000);
    m_engine->stopAudioUnit();
    const auto frames = Frames();
    ASSERT_GT(frames.size(), 60u);
    // Where the first delivered frame sits in the near-end signal (it starts with silence).
    size_t at = near.size();
    size_t firstLoud = 51;
    while (firstLoud < frames.size() && AllZero(frames[firstLoud])) ++firstLoud;
    if (firstLoud < frames.size()) {
      const auto& first = frames[firstLoud];
      for (size_t pos = 0; pos + 960 <= near.size(); ++pos) {
        if (std::equal(first.begin(), first.end(), near.begin() + pos)) {
          at = pos >= (firstLoud - 51) * 960 ? pos - (firstLoud - 51) * 960 : near.size();
          break;
        }
      }
    }
    bool exact = at != near.size();
    bool sound = false;
    for (size_t i = 51; i < frames.size(); ++i) {
      sound = sound || !AllZero(frames[i]);
      const size_t from = (at + (i - 51) * 960) % near.size();
      if (!exact || from + 960 > near.size()) continue;
      exact = std::equal(frames[i].begin(), frames[i].end(), near.begin() + from);
    }
    EXPECT_EQ(exact, c.bitExact) << "aec " << c.aec << " ans " << c.ans;
    EXPECT_TRUE(sound) << "aec " << c.aec << " ans " << c.ans << ": the microphone is not silenced";
  }
}

TEST_F(AudioEngine, SpeakerRingKeepsAboutNinetyMillisecondsOfLead) {
  m_recorder.far = Noise(48000, 4000, 4);
  Open();
  AdvanceMs(200);
  int checked = 0;
  for (int ms = 0; ms < 1000; ++ms) {
    m_backend->Advance(1000000);
    // After a 1024-byte request: it read 1024 bytes from a ring that held 8640..10560.
    const int fill = m_engine->speakerRingFill() + 1024;
    EXPECT_GE(fill, 8640) << ms;
    EXPECT_LT(fill, 10560) << ms;
    ++checked;
  }
  m_engine->WaitForQueue();
  EXPECT_EQ(checked, 1000);
  EXPECT_EQ(m_recorder.badCaptureArgs.load(), 0);
}

TEST_F(AudioEngine, ShortPlayoutChunkFillsOnlyItsBytes) {
  m_recorder.far = Noise(48000, 4000, 5);
  m_recorder.shortPlayout = 960;
  Open();
  AdvanceMs(300);
  // Each pull adds 960 bytes: the ring at a read holds 8640 up to 8640 + 960.
  for (int ms = 0; ms < 500; ++ms) {
    m_backend->Advance(1000000);
    const int fill = m_engine->speakerRingFill() + 1024;
    EXPECT_GE(fill, 8640) << ms;
    EXPECT_LE(fill, 8640 + 960) << ms;
  }
  m_engine->WaitForQueue();
}

TEST_F(AudioEngine, FrameOfWrongLengthIsDropped) {
  MakeEngine();
  m_engine->enable_AEC(false);
  m_engine->enable_ANS(false);
  Open();
  AdvanceMs(100);
  m_engine->WaitForQueue();
  const size_t before = Frames().size();
  std::vector<int16_t> frame(960, 1234);
  m_engine->outputAudioBuffer(frame.data(), 1918, 48000);
  m_engine->WaitForQueue();
  EXPECT_EQ(Frames().size(), before);
  m_engine->outputAudioBuffer(frame.data(), 1920, 48000);
  m_engine->WaitForQueue();
  EXPECT_EQ(Frames().size(), before + 1);
}

TEST_F(AudioEngine, FrameOfWrongLengthIsLoggedWithItsLength) {
  AudioDebugLogOn log;
  Open();
  AdvanceMs(100);
  testing::internal::CaptureStdout();
  std::vector<int16_t> frame(960, 1234);
  m_engine->outputAudioBuffer(frame.data(), 1918, 48000);
  m_engine->WaitForQueue();
  const std::string text = testing::internal::GetCapturedStdout();
  EXPECT_NE(text.find("] - Invalid data length from microphone 1918\n"), std::string::npos) << text;
}

// A control thread stuck inside the log (its standard output a full pipe) holds the log's
// lock: a render request that reads short and a capture frame of a wrong length, both of
// which log, still return at once, and their lines follow once the log is free.
TEST_F(AudioEngine, RenderAndCaptureNeverWaitForTheLog) {
  m_recorder.far = Noise(48000, 4000, 7);
  Open();
  AdvanceMs(200);
  AudioDebugLogOn log;
  std::fflush(stdout);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const int savedOut = dup(1);
  ASSERT_GE(dup2(fds[1], 1), 0);
  // Fill the pipe so the next large write blocks.
  const int flags = fcntl(fds[1], F_GETFL);
  fcntl(fds[1], F_SETFL, flags | O_NONBLOCK);
  const std::string block(4096, 'f');
  while (write(fds[1], block.data(), block.size()) > 0) {
  }
  fcntl(fds[1], F_SETFL, flags);
  std::atomic<bool> controlEntered{false};
  std::thread control([&] {
    controlEntered.store(true);
    const std::string big(8000, 'x');
    AecDebugLog("%s\n", big.c_str());
  });
  while (!controlEntered.load()) std::this_thread::yield();
  // Give the control thread time to take the lock and block in its write.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  std::atomic<bool> returned{false};
  std::thread realTime([&] {
    std::vector<int16_t> buffer(8000);
    m_engine->getAudioData(buffer.data(), 16000, 48000);  // more than the ring holds
    std::vector<int16_t> frame(960, 5);
    m_engine->outputAudioBuffer(frame.data(), 1918, 48000);
    returned.store(true);
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (!returned.load() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Checked once standard output is back: a failure printed now would block on the pipe.
  const bool returnedInTime = returned.load();

  // Free the log: read the pipe dry until every writer is gone.
  std::string drained;
  std::thread drainer([&] {
    char chunk[4096];
    for (ssize_t n; (n = read(fds[0], chunk, sizeof(chunk))) > 0;) drained.append(chunk, static_cast<size_t>(n));
  });
  control.join();
  realTime.join();
  m_engine->WaitForQueue();
  std::fflush(stdout);
  dup2(savedOut, 1);
  close(savedOut);
  close(fds[1]);
  drainer.join();
  close(fds[0]);
  EXPECT_TRUE(returnedInTime) << "the render or capture thread waited for the log";
  EXPECT_NE(drained.find("] - pRingBuffer 2 GetReadLength not enough data\n"), std::string::npos);
  EXPECT_NE(drained.find("] - Invalid data length from microphone 1918\n"), std::string::npos);
}

TEST_F(AudioEngine, DeviceChangeRebuildsListsWhileTheyAreRead) {
  Open();
  ASSERT_EQ(m_engine->getCaptureDeviceCount(), 1);
  m_recorder.engine.store(m_engine.get());
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    while (!stop.load()) {
      const int count = m_engine->getCaptureDeviceCount();
      for (int i = 0; i < count + 1; ++i) {
        char name[256] = {};
        m_engine->getCaptureDeviceName(i, name);
        m_engine->getPlaybackDeviceName(i, name);
      }
      m_engine->getPlaybackDeviceCount();
    }
  });
  const uint32_t added = m_backend->AddDevice({"uid:mic2", "Second Mic", Transport::Other, 1, 0});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (m_recorder.deviceChanges.load() < 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  for (int i = 0; i < 10; ++i) {
    const uint32_t extra = m_backend->AddDevice({"uid:x" + std::to_string(i), "Extra", Transport::Other, 1, 1});
    m_backend->RemoveDevice(extra);
  }
  stop.store(true);
  reader.join();
  // Let the notifications of the scripted changes arrive.
  for (int seen = -1; seen != m_recorder.deviceChanges.load() && std::chrono::steady_clock::now() < deadline;) {
    seen = m_recorder.deviceChanges.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_GE(m_recorder.deviceChanges.load(), 2);
  EXPECT_EQ(m_recorder.deviceChanges.load() % 2, 0) << "twice per notification";
  // The callback ran outside the arrays' lock and after they were rebuilt.
  EXPECT_EQ(m_recorder.countInDeviceChange.load(), 2);
  m_recorder.engine.store(nullptr);
  while (m_engine->getCaptureDeviceCount() != 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(m_engine->getCaptureDeviceCount(), 2);

  // Index 0 is the default microphone, the one in use.
  const uint64_t resets = m_engine->resets();
  EXPECT_FALSE(m_engine->setCaptureDeviceID(0));
  EXPECT_EQ(m_engine->resets(), resets);
  EXPECT_EQ(m_engine->currentMicID(), m_mic);
  EXPECT_FALSE(m_engine->setCaptureDeviceID(7));
  EXPECT_TRUE(m_engine->setCaptureDeviceID(1));
  EXPECT_EQ(m_engine->currentMicID(), added);
  EXPECT_EQ(m_engine->resets(), resets + 1);
}

TEST_F(AudioEngine, ListsBeforeOpenAnswerMinusOne) {
  MakeEngine();
  EXPECT_EQ(m_engine->getCaptureDeviceCount(), -1);
  EXPECT_EQ(m_engine->getPlaybackDeviceCount(), -1);
  char name[256] = {};
  EXPECT_FALSE(m_engine->getCaptureDeviceName(0, name));
  EXPECT_FALSE(m_engine->setCaptureDeviceID(0));
  // Listing without opening the microphone.
  m_engine->initialize();
  EXPECT_EQ(m_engine->getCaptureDeviceCount(), 1);
  EXPECT_TRUE(m_engine->getCaptureDeviceName(0, name));
  EXPECT_STREQ(name, "Desk Mic");
  EXPECT_EQ(m_engine->sourceChan(), nullptr);
  // Close twice and reset after close are harmless.
  m_engine->stopAudioUnit();
  m_engine->stopAudioUnit();
  m_engine->resetAudioUnit();
  EXPECT_EQ(m_engine->resets(), 0u);
}

std::vector<int16_t> SoxSine(const testsupport::TempDir& dir, double seconds, double volume) {
  const std::string path = dir / "sine.raw";
  const std::string command = "sox -n -r 48000 -b 16 -e signed -c 1 -t raw " + path + " synth " +
                              std::to_string(seconds) + " sine 440 vol " + std::to_string(volume);
  if (testsupport::Shell(command) != 0) return {};
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> out(bytes.size() / 2);
  std::memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

TEST_F(AudioEngine, GainControlTouchesTheMicrophoneOnlyWhenOn) {
  const std::vector<int16_t> sine = SoxSine(m_dir, 4, 0.9);
  ASSERT_FALSE(sine.empty());
  const struct {
    bool set;  // false: left at its default
    bool on;
    bool touched;
  } cases[] = {{true, false, false}, {true, true, true}, {false, false, false}};
  for (const auto& c : cases) {
    m_engine.reset();
    m_backend->DefineControl(m_mic, Direction::Input, Control::Volume, 0, true, 0.72f);
    const int writesBefore = m_backend->ControlWrites(m_mic, Direction::Input, Control::Volume, 0);
    NearEnd(sine);
    MakeEngine();
    if (c.set) m_engine->setMicGainControl(c.on);
    Open();
    m_engine->resetAudioUnit();
    AdvanceMs(1500);
    m_engine->stopAudioUnit();
    const int writes = m_backend->ControlWrites(m_mic, Direction::Input, Control::Volume, 0) - writesBefore;
    const float volume = m_backend->ControlValue(m_mic, Direction::Input, Control::Volume, 0);
    if (c.touched) {
      EXPECT_GE(writes, 2) << "starting volume, then clip-driven decreases";
      EXPECT_LT(volume, 0.60f) << "clipping lowers the starting volume";
    } else {
      EXPECT_EQ(writes, 0) << "set " << c.set;
      EXPECT_FLOAT_EQ(volume, 0.72f);
    }
  }
}

double LevelDb(const std::vector<std::vector<int16_t>>& frames, size_t from) {
  double sum = 0;
  size_t count = 0;
  for (size_t i = from; i < frames.size(); ++i)
    for (int16_t s : frames[i]) sum += double(s) * s, ++count;
  return count > 0 ? 10 * std::log10(sum / double(count) / (32768.0 * 32768.0) + 1e-12) : -120;
}

// One click of 12 samples, then a quiet talker: the click is answered once and forgotten,
// so the speech detector, the canceller's near-end flag and the output gain follow the
// talker as they would without it, whether the gain control is off (the default) or on.
TEST_F(AudioEngine, OneClickLeavesAQuietTalkerAtItsLevel) {
  std::vector<int16_t> talker =
      Speech(m_dir, "quiet", "the quiet talker keeps on speaking after the click, one two three four five six seven");
  ASSERT_GT(talker.size(), 48000u * 3);
  double energy = 0;
  for (int16_t s : talker) energy += double(s) * s;
  const double scale = std::pow(10.0, -38.0 / 20.0) * 32768.0 / std::sqrt(energy / double(talker.size()));
  for (int16_t& s : talker) s = int16_t(std::lround(s * scale));
  constexpr size_t kClickAt = 48000 * 3 / 2;
  constexpr size_t kTalkerAt = 48000 * 2;
  for (bool gainControl : {false, true}) {
    double level[2] = {};
    for (bool click : {false, true}) {
      m_engine.reset();
      {
        std::lock_guard<std::mutex> hold(m_recorder.mutex);
        m_recorder.frames.clear();
      }
      std::vector<int16_t> near(kTalkerAt, 0);
      if (click)
        for (size_t i = 0; i < 12; ++i) near[kClickAt + i] = 25000;
      near.insert(near.end(), talker.begin(), talker.end());
      near.resize(near.size() + 48000, 0);
      NewMic(std::string("Mic ") + (gainControl ? "on " : "off ") + (click ? "click" : "plain"));
      m_backend->SetAcoustics(m_mic, m_speaker, {}, 0, near, 0);
      MakeEngine();
      m_engine->setMicGainControl(gainControl);
      Open();
      AdvanceMs(int(near.size() / 48));
      m_engine->stopAudioUnit();
      // From half a second into the talker on.
      level[click] = LevelDb(Frames(), (kTalkerAt + 24000) / 960);
    }
    EXPECT_GT(level[0], -60.0) << "gain control " << gainControl << ": the talker is heard";
    EXPECT_NEAR(level[1], level[0], 1.0) << "gain control " << gainControl;
  }
}

TEST_F(AudioEngine, VolumeCallsReportWhetherTheyTookEffect) {
  Open();
  EXPECT_TRUE(m_engine->setCaptureVolume(40));
  EXPECT_NEAR(m_backend->ControlValue(m_mic, Direction::Input, Control::Volume, 0), 0.40f, 1e-6);
  EXPECT_FALSE(m_engine->setCaptureVolume(101));
  EXPECT_FALSE(m_engine->setPlaybackVolume(-1));
  // A microphone without a volume control: nothing took effect.
  const uint32_t bare = m_backend->AddDevice({"uid:bare", "Bare Mic", Transport::Other, 1, 0});
  m_engine->stopAudioUnit();
  m_backend->SetDefault(Direction::Input, bare);
  m_engine.reset();
  Open();
  EXPECT_FALSE(m_engine->setCaptureVolume(40));
}

TEST_F(AudioEngine, PlayoutVolumeScalesWhatIsPlayed) {
  std::vector<int16_t> tone(48000);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 500.0 * i / 48000));
  m_recorder.far = tone;
  Open();
  ASSERT_TRUE(m_engine->setPlaybackVolume(50));
  AdvanceMs(600);
  const std::vector<int16_t> played = m_backend->Played(m_speaker);
  int peak = 0;
  for (size_t i = played.size() / 2; i < played.size(); ++i) peak = std::max(peak, std::abs(int(played[i])));
  EXPECT_GT(peak, 3500);
  EXPECT_LT(peak, 4300);
}

TEST_F(AudioEngine, RenderAndCaptureHandOffDoNotAllocate) {
  m_recorder.far = Noise(48000, 4000, 6);
  MakeEngine();
  m_engine->enable_AEC(false);
  m_engine->enable_ANS(false);
  Open();
  AdvanceMs(200);
  std::vector<int16_t> buffer(512);
  std::vector<int16_t> frame(960, 100);
  for (int i = 0; i < 20; ++i) {
    m_engine->getAudioData(buffer.data(), 1024, 48000);
    m_engine->outputAudioBuffer(frame.data(), 1920, 48000);
    m_engine->WaitForQueue();
  }
  testsupport::AllocationCount count;
  for (int i = 0; i < 300; ++i) {
    m_engine->getAudioData(buffer.data(), 1024, 48000);
    if (i % 4 == 0) m_engine->outputAudioBuffer(frame.data(), 1920, 48000);
  }
  EXPECT_EQ(count.Made(), 0u);
  m_engine->WaitForQueue();
}

// The capture processing on "AECQueue" (echo cancellation, noise suppression, the gain
// control's checks, the in-memory settings update every 500 frames, the capture callback)
// runs on without allocating once warmed up, with both processing steps on.
TEST_F(AudioEngine, CaptureProcessingDoesNotAllocate) {
  m_recorder.far = Noise(48000, 4000, 8);
  Open();
  AdvanceMs(300);
  const std::vector<int16_t> near = Noise(960 * 8, 3000, 9);
  const std::vector<int16_t> loud = Noise(960, 32767, 10);  // clips
  uint64_t made = 0;
  m_recorder.countOnly.store(true);
  m_engine->WithSettings([&](AudioSettingsContext*) {
    // Warm-up takes in the clipping line's first few writes, which the log may allocate for.
    for (int i = 0; i < 20; ++i) {
      const int16_t* frame = i % 2 == 0 ? loud.data() : near.data();
      m_engine->MicDataProcess(reinterpret_cast<const uint8_t*>(frame), 1920);
    }
    testsupport::AllocationCount count;
    for (int i = 0; i < 520; ++i) {
      const int16_t* frame = i % 50 == 7 ? loud.data() : near.data() + (i % 8) * 960;
      m_engine->MicDataProcess(reinterpret_cast<const uint8_t*>(frame), 1920);
    }
    made = count.Made();
  });
  m_recorder.countOnly.store(false);
  EXPECT_EQ(made, 0u);
  EXPECT_EQ(m_recorder.counted.load(), 540);
}

// Devices with real names (40 characters, past any short-string buffer): the periodic
// settings update on "AECQueue" copies the names the control thread fetched at open and
// asks the backend nothing, so 1,000 frames, two updates among them, allocate nothing.
TEST_F(AudioEngine, SettingsUpdatesWithLongDeviceNamesDoNotAllocate) {
  const std::string micName = "Corvalink Conference Microphone Array 01";
  const std::string spkName = "Corvalink Conference Speaker Left Out 02";
  ASSERT_EQ(micName.size(), 40u);
  ASSERT_EQ(spkName.size(), 40u);
  m_speaker = m_backend->AddDevice({"uid:longspk", spkName, Transport::Other, 0, 1});
  m_backend->SetDefault(Direction::Output, m_speaker);
  NewMic(micName);
  m_recorder.far = Noise(48000, 4000, 11);
  Open();
  AdvanceMs(300);
  const std::vector<int16_t> near = Noise(960 * 8, 3000, 12);
  uint64_t made = 0;
  std::string seenMic;
  m_recorder.countOnly.store(true);
  m_engine->WithSettings([&](AudioSettingsContext* settings) {
    seenMic = settings->micName;
    for (int i = 0; i < 20; ++i)
      m_engine->MicDataProcess(reinterpret_cast<const uint8_t*>(near.data() + (i % 8) * 960), 1920);
    testsupport::AllocationCount count;
    for (int i = 0; i < 1000; ++i)
      m_engine->MicDataProcess(reinterpret_cast<const uint8_t*>(near.data() + (i % 8) * 960), 1920);
    made = count.Made();
  });
  m_recorder.countOnly.store(false);
  EXPECT_EQ(seenMic, micName);
  EXPECT_EQ(made, 0u);
}

// The function interface over the process's engine: switches set before open hold after
// it, the lists answer -1 until built, initializing lists devices without opening the
// microphone, volumes report whether they took effect, and close twice is harmless.
TEST_F(AudioEngine, FunctionInterfaceKeepsRequestedSwitchesAcrossOpen) {
  m_usesSharedEngine = true;
  EXPECT_EQ(RealAudioGetCaptureDevsCount(), -1);
  EXPECT_EQ(RealAudioGetPlayoutDevsCount(), -1);
  RealAudioInitialize(true);
  EXPECT_EQ(RealAudioGetCaptureDevsCount(), 1);
  char name[256] = {};
  EXPECT_EQ(RealAudioGetPlayoutDevsName(0, name), 0);
  EXPECT_STREQ(name, "Desk Speaker");
  AudioUnitCapture* engine = AudioUnitCapture::sharedAudioUnitCapture();
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(engine->sourceChan(), nullptr) << "the microphone stays closed until open";

  SetRealAudioConfig(false, true, true);
  ASSERT_EQ(OpenRealAudioEngine(&RecordCapture, &RecordPlayout, &RecordDeviceChange), 0);
  EXPECT_FALSE(engine->aecEnabled());
  EXPECT_TRUE(engine->ansEnabled());
  EXPECT_EQ(engine->currentMicID(), m_mic);
  EXPECT_EQ(RealAudioSetPlayoutVolume(80), 0);
  EXPECT_EQ(RealAudioSetPlayoutVolume(101), -1);
  EXPECT_EQ(RealAudioSetCaptureVolume(30), 0);
  EXPECT_NEAR(m_backend->ControlValue(m_mic, Direction::Input, Control::Volume, 0), 0.30f, 1e-6);
  EXPECT_EQ(RealAudioSetCaptureDevID(0), -1) << "the device in use";
  CloseRealAudioEngine();
  CloseRealAudioEngine();
  ResetRealAudioEngine();
  EXPECT_EQ(engine->aec(), nullptr);
}

// The media sender resets the engine when it adds its first capture sink and pauses it
// when it removes its last (ResetRealAudioEngine and PauseRealAudioEngine), on its own
// thread, while the control thread opens and closes the engine: each reset and pause works
// on the canceller of the moment, or after a close on none, and never on one a close freed.
// The pair has converged before, so every reset loads its record and the canceller's state.
TEST_F(AudioEngine, OpenAndCloseRaceTheResetsAndPausesOfCaptureSinks) {
  {
    AudioSettingsContext saved;
    saved.path = m_dir / ".AECParam";
    saved.statePath = m_dir / ".AECParam2";
    std::strcpy(saved.micName, "Desk Mic");
    std::strcpy(saved.spkName, "Desk Speaker");
    CAEC* aec = AecCreate((m_dir.path() + "/").c_str());
    ASSERT_NE(aec, nullptr);
    AecSetDataFile(aec, saved.statePath.c_str());
    const AecStats converged{600, 1.0, 0.0f, 0.0f};
    AecSetStats(aec, &converged);
    saved.maxErle = 20.0f;
    EXPECT_TRUE(AudioSettings_Save(&saved, aec, nullptr, true));
    AecDestroy(&aec);
  }
  MakeEngine();
  m_engine->setMicGainControl(true);
  std::atomic<bool> stop{false};
  std::atomic<int> sinkChanges{0};
  std::thread sender([&] {
    while (!stop.load()) {
      m_engine->resetAudioUnit();  // the first capture sink added
      m_engine->pauseAudioUnit();  // the last one removed
      sinkChanges.fetch_add(1);
    }
  });
  int opened = 0;
  for (int i = 0; i < 400; ++i) {
    if (m_engine->runAudioUnit() != 0) break;
    ++opened;
    m_engine->stopAudioUnit();
  }
  stop.store(true);
  sender.join();
  EXPECT_EQ(opened, 400);
  EXPECT_GT(sinkChanges.load(), 0);
  EXPECT_GT(m_engine->resets(), 0u) << "some resets found the engine open";
  EXPECT_EQ(m_engine->aec(), nullptr);
  // After the close, a reset does nothing.
  const uint64_t resets = m_engine->resets();
  m_engine->resetAudioUnit();
  m_engine->pauseAudioUnit();
  EXPECT_EQ(m_engine->resets(), resets);
}

// The close's task is queued behind a frame still being processed, and a reset from the
// sender's thread behind the close: the reset finds the canceller gone and does nothing.
TEST_F(AudioEngine, AResetQueuedBehindTheCloseFindsNoCanceller) {
  Open();
  AdvanceMs(100);
  m_recorder.holdCapture.store(true);
  std::vector<int16_t> frame(960, 100);
  m_engine->outputAudioBuffer(frame.data(), 1920, 48000);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!m_recorder.captureHeld.load() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(m_recorder.captureHeld.load());
  const uint64_t resets = m_engine->resets();
  std::thread closer([&] { m_engine->stopAudioUnit(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::thread sender([&] { m_engine->resetAudioUnit(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  m_recorder.holdCapture.store(false);
  closer.join();
  sender.join();
  EXPECT_EQ(m_engine->aec(), nullptr);
  EXPECT_EQ(m_engine->resets(), resets) << "a reset queued after the close worked on its canceller";
}

// Withdrawing from the process's engine: a device-change call running on the backend's
// thread has finished when RealAudioInitialize(false) returns, later changes call nothing,
// and the lists answer -1 again.
TEST_F(AudioEngine, FunctionInterfaceCallsNothingOnceWithdrawn) {
  m_usesSharedEngine = true;
  RealAudioInitialize(true);
  ASSERT_EQ(OpenRealAudioEngine(&RecordCapture, &RecordPlayout, &RecordDeviceChange), 0);
  // Installed after the engine's listener, so it hears each change after the engine would.
  auto heard = std::make_shared<std::atomic<int>>(0);
  const int token = m_backend->AddListener([heard](platform::audio::Change) { heard->fetch_add(1); });
  ASSERT_NE(token, 0);

  m_recorder.holdMs.store(300);
  NewMic("Headset Mic");
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (m_recorder.entered.load() == 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_GT(m_recorder.entered.load(), 0);
  RealAudioInitialize(false);
  EXPECT_EQ(m_recorder.left.load(), m_recorder.entered.load()) << "a device-change call outlived the withdrawal";
  EXPECT_EQ(RealAudioGetCaptureDevsCount(), -1);

  const int entered = m_recorder.entered.load();
  const int before = heard->load();
  NewMic("Second Headset");
  while (heard->load() == before && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_GT(heard->load(), before);
  EXPECT_EQ(m_recorder.entered.load(), entered);
  m_backend->RemoveListener(token);
}


// The loudspeaker goes in the middle of a call (unplugged, or its stream failed): capture
// stops waiting for playout requests and the canceller, without a reference, passes the
// talker through, so the far end still hears them. The loss is reported once.
TEST_F(AudioEngine, ALoudspeakerLostMidCallLeavesTheTalkerSent) {
  AudioDebugLogOn log;
  std::vector<int16_t> near =
      Speech(m_dir, "talker", "one two three four five six seven eight nine ten eleven twelve thirteen fourteen");
  ASSERT_GT(near.size(), 48000u * 4);
  NearEnd(near);
  std::vector<int16_t> tone(48000);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t(8000 * std::sin(2 * M_PI * 500.0 * double(i) / 48000));
  m_recorder.far = tone;
  MakeEngine();
  m_engine->enable_ANS(false);
  testing::internal::CaptureStdout();
  Open();
  AdvanceMs(2000);
  m_backend->RemoveDevice(m_speaker);
  AdvanceMs(2000);
  m_engine->stopAudioUnit();
  const std::string text = testing::internal::GetCapturedStdout();
  const auto frames = Frames();
  ASSERT_GE(frames.size(), 195u) << "capture goes on";
  // From a second after the loss: the talker, near the level of their microphone.
  double out = 0;
  double in = 0;
  for (size_t i = 150; i < 200; ++i)
    for (size_t k = 0; k < 960; ++k) {
      out += double(frames[i][k]) * frames[i][k];
      in += double(near[i * 960 + k]) * near[i * 960 + k];
    }
  EXPECT_GT(10 * std::log10((out + 1) / (in + 1)), -20.0) << "the talker is sent";
  std::printf("kept %.1f dB\n", 10 * std::log10((out + 1) / (in + 1)));
  EXPECT_EQ(Count(text, "playout device stopped: capture runs on its own clock\n"), 1u) << text;
  EXPECT_EQ(Count(text, "capture device stopped"), 0u);
  EXPECT_EQ(Count(text, "no playout device"), 0u);
}

// The microphone goes in the middle of a call: playout goes on and the loss is reported
// once.
TEST_F(AudioEngine, AMicrophoneLostMidCallLeavesPlayoutPlaying) {
  AudioDebugLogOn log;
  NearEnd(Noise(48000 * 4, 3000, 5));
  std::vector<int16_t> tone(48000);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t(8000 * std::sin(2 * M_PI * 500.0 * double(i) / 48000));
  m_recorder.far = tone;
  testing::internal::CaptureStdout();
  Open();
  AdvanceMs(1000);
  const size_t before = m_backend->Played(m_speaker).size();
  m_backend->RemoveDevice(m_mic);
  AdvanceMs(2000);
  m_engine->stopAudioUnit();
  const std::string text = testing::internal::GetCapturedStdout();
  const std::vector<int16_t> played = m_backend->Played(m_speaker);
  ASSERT_GT(played.size(), before + 48000u);
  int peak = 0;
  for (size_t i = played.size() - 24000; i < played.size(); ++i) peak = std::max(peak, std::abs(int(played[i])));
  EXPECT_GT(peak, 7000) << "the tone is still played";
  EXPECT_EQ(Count(text, "capture device stopped: playout runs on its own clock\n"), 1u) << text;
  EXPECT_EQ(Count(text, "playout device stopped"), 0u);
}

}  // namespace
