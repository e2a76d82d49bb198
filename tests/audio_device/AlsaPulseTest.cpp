#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/waudio/VolumeMac.h"
#include "media_processor/audio_device/AudioUnitCapture.h"
#include "media_processor/audio_device/AudioUnitSinkChan.h"
#include "media_processor/audio_device/AudioUnitSourceChan.h"
#include "platform/audio/AlsaBackend.h"
#include "platform/paths.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PulseSoundServer.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::ChildProcess;
using testsupport::ShellOutput;
using testsupport::TempDir;

// The test's own sound server (PulseSoundServer: null sink "corva", null source
// "corvamic") that ALSA's pulse plugin reaches as "default". The server ends with the test.
class AlsaPulse : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_pulse.Running()) << m_pulse.Log(); }

  testsupport::PulseSoundServer m_pulse;
  const TempDir& m_home = m_pulse.Home();
  const std::shared_ptr<platform::audio::AlsaBackend>& m_backend = m_pulse.Backend();
};

// A tone for a number of samples, then silence.
class ToneSource : public AudioUnitInputChanDelegate {
 public:
  explicit ToneSource(size_t samples) : m_samples(samples) {}
  void getAudioData(void* buffer, unsigned length, unsigned rate) override {
    auto* out = static_cast<int16_t*>(buffer);
    std::lock_guard<std::mutex> guard(m_mutex);
    for (unsigned i = 0; i < length / 2; ++i, ++m_next) {
      out[i] = m_next < m_samples ? static_cast<int16_t>(16384 * std::sin(2 * M_PI * 1000.0 * m_next / rate)) : 0;
    }
    if (m_next >= m_samples + 4800) m_done.notify_all();
  }
  bool WaitUntilPlayed() {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_done.wait_for(lock, std::chrono::seconds(20), [&] { return m_next >= m_samples + 4800; });
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_done;
  const size_t m_samples;
  size_t m_next = 0;
};

double StatValue(const std::string& stat, const std::string& label) {
  std::istringstream lines(stat);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind(label, 0) == 0) return std::atof(line.substr(line.find(':') + 1).c_str());
  }
  return -1;
}

TEST_F(AlsaPulse, ToneWePlayIsRecordedFromTheMonitor) {
  std::string recording = m_home / "monitor.raw";
  ChildProcess recorder({"sh", "-c",
                         "exec parec --device=corva.monitor --rate=48000 --channels=1 --format=s16le --raw > " +
                             recording},
                        m_home / "parec.log");
  // The recorder is connected before the tone starts.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ShellOutput("pactl list short source-outputs").empty()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << testsupport::ReadFile(m_home / "parec.log");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  auto source = std::make_shared<ToneSource>(48000);
  AudioUnitSinkChan chan;
  chan.setInputDelegate(source);
  ASSERT_EQ(chan.configAudioUnitforSink(), 0);
  ASSERT_EQ(chan.startAudioUnit(), 0);
  ASSERT_TRUE(source->WaitUntilPlayed());
  EXPECT_EQ(chan.stopAudioUnit(), 0);
  recorder.Signal(SIGTERM);
  recorder.Wait(5000);

  // The tone alone: silence cut from both ends.
  std::string stat = ShellOutput("sox -t raw -r 48000 -e signed-integer -b 16 -c 1 " + recording +
                                 " -n silence 1 0.01 1% reverse silence 1 0.01 1% reverse stat 2>&1");
  EXPECT_NEAR(StatValue(stat, "Rough   frequency"), 1000, 30) << stat;
  EXPECT_NEAR(StatValue(stat, "Maximum amplitude"), 0.5, 0.03) << stat;
  EXPECT_NEAR(StatValue(stat, "Length (seconds)"), 1.0, 0.1) << stat;
}

int PactlPercent(const std::string& what) {
  std::string out = ShellOutput("pactl get-sink-" + what + " corva");
  size_t slash = out.find('/');
  return slash == std::string::npos ? -1 : std::atoi(out.c_str() + slash + 1);
}

TEST_F(AlsaPulse, VolumeAndMuteAgreeWithTheServerBothWays) {
  waudio::VolumeMac volume;
  ASSERT_EQ(volume.OpenSpeaker(0), 1);
  ASSERT_EQ(volume.SetSpeakerVolume(32768), 1);
  EXPECT_NEAR(PactlPercent("volume"), 50, 1);
  ASSERT_EQ(volume.SetSpeakerMute(1), 1);
  EXPECT_NE(ShellOutput("pactl get-sink-mute corva").find("yes"), std::string::npos);

  ASSERT_EQ(testsupport::Shell("pactl set-sink-volume corva 25% && pactl set-sink-mute corva 0"), 0);
  uint32_t raw = 0;
  ASSERT_EQ(volume.SpeakerVolume(&raw), 1);
  EXPECT_NEAR(raw, 65535 / 4, 700);
  bool muted = true;
  ASSERT_EQ(volume.SpeakerMute(&muted), 1);
  EXPECT_FALSE(muted);
}

}  // namespace

namespace {

// Counts the frames and keeps their samples.
class PulseFrameCollector : public AudioUnitOutputChanDelegate {
 public:
  void outputAudioBuffer(void* bytes, unsigned length, unsigned rate) override {
    std::lock_guard<std::mutex> guard(mutex);
    if (length != 1920 || rate != 48000) ++badFrames;
    const auto* s = static_cast<const int16_t*>(bytes);
    samples.insert(samples.end(), s, s + length / 2);
    ++frames;
  }
  std::mutex mutex;
  int frames = 0;
  int badFrames = 0;
  std::vector<int16_t> samples;
};

double PulseToneAmplitude(const std::vector<int16_t>& x, size_t from, size_t count, double frequency) {
  double re = 0, im = 0, wsum = 0;
  for (size_t n = 0; n < count; ++n) {
    const double w = 0.5 - 0.5 * std::cos(2 * M_PI * double(n) / double(count));
    re += w * x[from + n] * std::cos(2 * M_PI * frequency * double(n) / 48000);
    im -= w * x[from + n] * std::sin(2 * M_PI * frequency * double(n) / 48000);
    wsum += w;
  }
  return 2 * std::sqrt(re * re + im * im) / wsum;
}

// Ten seconds from a 44.1 kHz sine source through the capture channel, in real time.
TEST_F(AlsaPulse, CaptureChannelRecordsTheSineSource) {
  ASSERT_EQ(testsupport::Shell("pactl load-module module-sine-source source_name=sine rate=44100 frequency=440 "
                               ">/dev/null && pactl set-default-source sine"),
            0);
  auto collector = std::make_shared<PulseFrameCollector>();
  AudioUnitSourceChan chan;
  chan.setDelegate(collector);
  ASSERT_EQ(chan.configAudioUnitforSource(), 0);
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(chan.startAudioUnit(), 0);
  std::this_thread::sleep_until(started + std::chrono::seconds(10));
  EXPECT_EQ(chan.stopAudioUnit(), 0);
  std::lock_guard<std::mutex> guard(collector->mutex);
  std::printf("%d frames in 10 s, device rate %d\n", collector->frames, chan.sampleRate());
  // Real time at 20 ms a frame. The server may hand over up to a buffer of four periods
  // late or early around a stall of a loaded machine; a wrong rate (44.1 against 48 kHz)
  // is 40 frames off.
  EXPECT_NEAR(collector->frames, 500, 6);
  EXPECT_EQ(collector->badFrames, 0);
  ASSERT_GE(collector->samples.size(), size_t{48000 * 3});
  const double at440 = PulseToneAmplitude(collector->samples, 48000, 96000, 440);
  EXPECT_GT(at440, 1000);
  for (double other : {220.0, 400.0, 480.0, 880.0, 1000.0})
    EXPECT_LT(PulseToneAmplitude(collector->samples, 48000, 96000, other), at440 / 10) << other;
}

}  // namespace

namespace {

// The period arecord is granted on the default PCM for the same request as a stream of
// the backend (period near the request, then a buffer near four of them).
int ArecordGrantedPeriod(int rate, int request) {
  const std::string out = ShellOutput("arecord -D default -f S16_LE -c 1 -r " + std::to_string(rate) +
                                      " --period-size=" + std::to_string(request) + " --buffer-size=" +
                                      std::to_string(request * 4) + " -s 1 -v /dev/null 2>&1");
  const size_t at = out.find("period_size  :");
  return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + std::strlen("period_size  :"));
}

// Through the pulse plugin: the range the stream reads holds the period granted, a request
// below it gets its minimum, the grant is arecord's for the same request, and the capture
// callbacks come in granted periods. The capture channel logs the range and the grant.
TEST_F(AlsaPulse, StreamsReportAndRunAtTheGrantedPeriod) {
  ASSERT_EQ(testsupport::Shell("pactl load-module module-sine-source source_name=sine rate=44100 frequency=440 "
                               ">/dev/null && pactl set-default-source sine"),
            0);
  uint32_t mic = 0;
  ASSERT_TRUE(m_backend->DefaultDevice(platform::audio::Direction::Input, &mic));
  for (int request : {441, 8, 128}) {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<int> sizes;
    std::unique_ptr<platform::audio::AudioStream> stream;
    ASSERT_EQ(m_backend->OpenInputAtRate(mic, 44100, request,
                                         [&](const int16_t*, int frames) {
                                           std::lock_guard<std::mutex> guard(mutex);
                                           sizes.push_back(frames);
                                           arrived.notify_all();
                                         },
                                         &stream),
              platform::audio::OpenStatus::Ok);
    int minimum = 0, maximum = 0, granted = 0;
    ASSERT_TRUE(stream->PeriodRange(&minimum, &maximum));
    ASSERT_TRUE(stream->GrantedPeriod(&granted));
    std::printf("request %d: range %d..%d, granted %d\n", request, minimum, maximum, granted);
    EXPECT_LE(minimum, granted);
    EXPECT_LE(granted, maximum);
    if (request < minimum) {
      EXPECT_EQ(granted, minimum);
    }
    ASSERT_EQ(stream->Start(), 0);
    {
      std::unique_lock<std::mutex> lock(mutex);
      EXPECT_TRUE(arrived.wait_for(lock, std::chrono::seconds(5), [&] { return sizes.size() >= 8; }));
    }
    EXPECT_EQ(stream->Close(), 0);
    // Closed, the stream's PCM is free for arecord.
    EXPECT_EQ(granted, ArecordGrantedPeriod(44100, request)) << request;
    for (int frames : sizes) ASSERT_EQ(frames, granted) << request;
  }

  setenv("CORVALINK_HOME", m_home.path().c_str(), 1);
  std::filesystem::create_directories(platform::DataDir());
  testsupport::WriteFile(platform::DataDir() + "audio.debug", "");
  AudioUnitSourceChan chan;
  ASSERT_EQ(chan.configAudioUnitforSource(), 0);
  std::unique_ptr<platform::audio::AudioStream> twin;
  ASSERT_EQ(m_backend->OpenInputAtRate(mic, chan.sampleRate(), chan.sampleRate() / 100, [](const int16_t*, int) {},
                                       &twin),
            platform::audio::OpenStatus::Ok);
  int minimum = 0, maximum = 0, granted = 0;
  ASSERT_TRUE(twin->PeriodRange(&minimum, &maximum));
  ASSERT_TRUE(twin->GrantedPeriod(&granted));
  twin->Close();
  EXPECT_EQ(chan.ioBufferFrames(), granted);
  char range[160];
  std::snprintf(range, sizeof range, "Configure: BufFrameSizeRange.mMinimum = %f, BufFrameSizeRange.mMaximum = %f\n",
                double(minimum), double(maximum));
  const std::string log = testsupport::ReadFile(platform::DataDir() + "AEC.log");
  EXPECT_NE(log.find(range), std::string::npos) << range << "in:\n" << log;
  EXPECT_NE(log.find("Configure: IO buffer size: " + std::to_string(granted) + "\n"), std::string::npos) << log;
  EXPECT_EQ(chan.deleteAudioUnit(), 0);
  unsetenv("CORVALINK_HOME");
}

}  // namespace

namespace {

std::atomic<int> g_pulseEngineFrames{0};
void CountPulseEngineFrame(int16_t*, int count, int channels) {
  if (count == 960 && channels == 1) g_pulseEngineFrames.fetch_add(1);
}
void SilentPulsePlayout(uint8_t*, int*, int*) {}
void IgnorePulseDeviceChange() {}

// The engine on the null sink, its monitor as microphone: once data flows (capture waits
// for playout's first request, which the pulse plugin makes about a second after the
// start), five seconds reach the callback as 250 frames.
TEST_F(AlsaPulse, EngineDeliversFiftyFramesASecond) {
  ASSERT_EQ(testsupport::Shell("pactl set-default-source corva.monitor"), 0);
  auto engine = AudioUnitCapture::Create(m_home.path() + "/");
  ASSERT_TRUE(engine);
  engine->setCallback(&CountPulseEngineFrame, &SilentPulsePlayout, &IgnorePulseDeviceChange);
  g_pulseEngineFrames.store(0);
  ASSERT_EQ(engine->runAudioUnit(), 0);
  ASSERT_NE(engine->currentMicID(), 0u);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (g_pulseEngineFrames.load() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const int first = g_pulseEngineFrames.load();
  ASSERT_GT(first, 0);
  std::this_thread::sleep_for(std::chrono::seconds(5));
  const int frames = g_pulseEngineFrames.load() - first;
  engine->stopAudioUnit();
  std::printf("%d engine frames in 5 s, %llu dropped by the queue\n", frames,
              static_cast<unsigned long long>(engine->droppedFrames()));
  EXPECT_NEAR(frames, 250, 2);
  EXPECT_EQ(engine->droppedFrames(), 0u);
}

}  // namespace
