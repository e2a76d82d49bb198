#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Sonvix/waudio/webrtc/WebRTCAECProcessor.h"
#include "Sonvix/waudiofilter/PcmFormat.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/TempDir.h"
#include "tests/waudio/WaudioTestHelpers.h"

namespace {

using testsupport::Pcm;

constexpr int kRate = 48000;
constexpr size_t kFrame = kRate / 100;

// The echo path: 60 ms of nothing, a direct path (inverted, as a loudspeaker wired the
// other way round would give) and a room tail of noise decaying exponentially, from a
// fixed seed. About 7 dB of echo return loss.
std::vector<double> RoomResponse() {
  std::vector<double> taps(size_t(kRate * 60 / 1000), 0.0);
  std::mt19937 random(20261214);
  std::normal_distribution<double> gauss(0.0, 1.0);
  taps.push_back(-0.4);
  const double decay = 0.015 * kRate;
  for (int k = 1; k < kRate * 30 / 1000; ++k) taps.push_back(0.012 * gauss(random) * std::exp(-k / decay));
  return taps;
}

// The far end convolved with the room response, by sox (FFT filter).
bool Convolve(const Pcm& far, const testsupport::TempDir& dir, Pcm* echo) {
  std::ofstream coefs(dir / "room.txt");
  for (double tap : RoomResponse()) coefs << tap << "\n";
  coefs.close();
  if (!testsupport::WriteWav(dir / "far.wav", far)) return false;
  // fir keeps its own delay out of the output: the echo stays aligned with the far end.
  if (testsupport::Shell("sox -D '" + (dir / "far.wav") + "' -b 16 '" + (dir / "echo.wav") + "' fir '" +
                         (dir / "room.txt") + "' 2>/dev/null") != 0) {
    return false;
  }
  return testsupport::ReadWav(dir / "echo.wav", echo) && echo->samples.size() >= far.samples.size();
}

struct EchoScene {
  Pcm far;
  Pcm mic;
  size_t farOnlyEnd = 0;     // far-end speech only before this sample
  size_t doubleTalkEnd = 0;  // both talk before this, then the near end alone
  std::vector<int16_t> nearAlone;  // the near talker as the microphone hears it
};

// Far-end speech twice (far end only), then the far end again with a second voice at
// the near end (double talk), then the near end alone; echo plus noise at -60 dBFS at
// the microphone throughout.
bool MakeScene(const testsupport::TempDir& dir, EchoScene* scene) {
  Pcm farSpeech, nearSpeech;
  if (!testsupport::ReadWav(testsupport::SpeechWav(0, kRate, 1), &farSpeech) ||
      !testsupport::ReadWav(testsupport::SpeechWav(1, kRate, 1), &nearSpeech)) {
    return false;
  }
  // The near voice 6 dB below the far one at the microphone.
  for (int16_t& s : nearSpeech.samples) s = int16_t(s / 2);
  const size_t farLen = farSpeech.samples.size();
  const size_t nearLen = nearSpeech.samples.size();
  scene->farOnlyEnd = 2 * farLen;
  scene->doubleTalkEnd = scene->farOnlyEnd + std::max(farLen, nearLen);
  const size_t total = scene->doubleTalkEnd + nearLen + kRate / 2;
  scene->far = Pcm{kRate, 1, std::vector<int16_t>(total, 0)};
  for (int round = 0; round < 3; ++round) {
    std::copy(farSpeech.samples.begin(), farSpeech.samples.end(), scene->far.samples.begin() + long(round * farLen));
  }
  Pcm echo;
  if (!Convolve(scene->far, dir, &echo)) return false;
  const Pcm noise = testsupport::Noise(kRate, -60.0, double(total) / kRate + 1, 5);
  scene->nearAlone.assign(total, 0);
  for (size_t i = 0; i < nearLen; ++i) {
    scene->nearAlone[scene->farOnlyEnd + i] = nearSpeech.samples[i];
    scene->nearAlone[scene->doubleTalkEnd + i] = nearSpeech.samples[i];
  }
  scene->mic = Pcm{kRate, 1, std::vector<int16_t>(total)};
  for (size_t i = 0; i < total; ++i) {
    const double sum = double(echo.samples[i]) + noise.samples[i] + scene->nearAlone[i];
    scene->mic.samples[i] = int16_t(std::clamp(sum, -32768.0, 32767.0));
  }
  return true;
}

double Energy(const std::vector<int16_t>& s, size_t from, size_t to) {
  double e = 0;
  for (size_t i = from; i < to && i < s.size(); ++i) e += double(s[i]) * s[i];
  return e;
}

std::vector<int16_t> Slice(const std::vector<int16_t>& s, size_t from, size_t to) {
  return std::vector<int16_t>(s.begin() + long(from), s.begin() + long(std::min(to, s.size())));
}

bool InitAt48k(waudio::CWebRTCAECProcessor& processor) {
  WAVEFORMATEX nearFormat, farFormat, outFormat;
  audio_filter::MakePcmFormat(&nearFormat, kRate, 1);
  farFormat = outFormat = nearFormat;
  return processor.Init(&nearFormat, &farFormat, &outFormat);
}

// The echo delay the processor measures on the scene's first second (its detector sees
// the far frames as the far queue hands them over).
int MeasureDelay(const EchoScene& scene) {
  waudiotest::ModuleScope module;
  waudio::CWebRTCAECProcessor processor;
  if (!InitAt48k(processor)) return -1;
  processor.SetAEC(1);
  waudiotest::DelayReports reports;
  processor.StartDelayDetect(&reports, waudiotest::DelayReports::Callback);
  std::vector<int16_t> out(kFrame);
  for (size_t at = 0; at + kFrame <= size_t(kRate) && reports.Count() == 0; at += kFrame) {
    processor.PutPlayData(&scene.far.samples[at], kFrame);
    processor.ProcessCaptureData(&scene.mic.samples[at], kFrame, out.data(), nullptr);
  }
  if (!reports.WaitFor(1, std::chrono::seconds(20)) || reports.result != 1) return -1;
  return processor.GetAecDetectDelay();
}

// Runs the scene through the processor in 10 ms frames, playout before capture; with a
// delay of 0 or more the canceller starts with it, else delay-agnostic.
std::vector<int16_t> RunScene(const EchoScene& scene, int delayMs, bool* agnosticDelay) {
  waudiotest::ModuleScope module;
  waudio::CWebRTCAECProcessor processor;
  EXPECT_TRUE(InitAt48k(processor));
  processor.SetAEC(1);
  if (delayMs >= 0) processor.SetEchoDelayTime(delayMs);
  *agnosticDelay = processor.GetAecDelay() == 20;
  std::vector<int16_t> out(scene.mic.samples.size(), 0);
  for (size_t at = 0; at + kFrame <= out.size(); at += kFrame) {
    processor.PutPlayData(&scene.far.samples[at], kFrame);
    processor.ProcessCaptureData(&scene.mic.samples[at], kFrame, &out[at], nullptr);
  }
  return out;
}

// ERLE per second over the far-end-only stretch, printed; the whole figure after 3 s
// must reach 10 dB. The near end alone keeps its level within 3 dB. These figures are
// the baseline the client's own echo canceller is compared with.
void CheckScene(const EchoScene& scene, const std::vector<int16_t>& out, const char* label) {
  std::printf("%s: ERLE per second over far-end-only speech:", label);
  for (size_t second = 0; (second + 1) * kRate <= scene.farOnlyEnd; ++second) {
    const double erle = 10 * std::log10(Energy(scene.mic.samples, second * kRate, (second + 1) * kRate) /
                                        std::max(1.0, Energy(out, second * kRate, (second + 1) * kRate)));
    std::printf(" %.1f", erle);
  }
  const double erle = 10 * std::log10(Energy(scene.mic.samples, 3 * kRate, scene.farOnlyEnd) /
                                      std::max(1.0, Energy(out, 3 * kRate, scene.farOnlyEnd)));
  const double doubleTalk = testsupport::SegmentalSnrDb(Slice(scene.nearAlone, scene.farOnlyEnd, scene.doubleTalkEnd),
                                                        Slice(out, scene.farOnlyEnd, scene.doubleTalkEnd), kFrame);
  const double micNear = testsupport::LevelDbfs(Slice(scene.mic.samples, scene.doubleTalkEnd, out.size()));
  const double outNear = testsupport::LevelDbfs(Slice(out, scene.doubleTalkEnd, out.size()));
  std::printf("\n%s: ERLE after 3 s %.1f dB; double talk: near-end segmental SNR %.1f dB; near end alone: "
              "%.1f dBFS in, %.1f dBFS out\n",
              label, erle, doubleTalk, micNear, outNear);
  EXPECT_GE(erle, 10.0) << label;
  EXPECT_NEAR(outNear, micNear, 3.0) << label;
}

class WebRTCEchoScene : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_dir = new testsupport::TempDir;
    s_scene = new EchoScene;
    s_ready = MakeScene(*s_dir, s_scene);
  }
  static void TearDownTestSuite() {
    delete s_scene;
    delete s_dir;
  }
  static testsupport::TempDir* s_dir;
  static EchoScene* s_scene;
  static bool s_ready;
};

testsupport::TempDir* WebRTCEchoScene::s_dir = nullptr;
EchoScene* WebRTCEchoScene::s_scene = nullptr;
bool WebRTCEchoScene::s_ready = false;

TEST_F(WebRTCEchoScene, DelayAgnosticCancelsTheEcho) {
  ASSERT_TRUE(s_ready) << "espeak-ng and sox make the scene";
  bool agnostic = false;
  const std::vector<int16_t> out = RunScene(*s_scene, -1, &agnostic);
  EXPECT_TRUE(agnostic);
  CheckScene(*s_scene, out, "delay-agnostic");
}

TEST_F(WebRTCEchoScene, WithTheMeasuredDelayCancelsTheEcho) {
  ASSERT_TRUE(s_ready) << "espeak-ng and sox make the scene";
  const int measured = MeasureDelay(*s_scene);
  // 60 ms of echo path less the 20 ms the far queue holds back.
  std::printf("measured delay %d ms\n", measured);
  EXPECT_NEAR(measured, 40, 3);
  bool agnostic = true;
  const std::vector<int16_t> out = RunScene(*s_scene, measured, &agnostic);
  EXPECT_FALSE(agnostic);
  CheckScene(*s_scene, out, "measured delay");
}

TEST(WebRTCAECProcessor, A44100HzNearFormatRunsAt16000Hz) {
  waudio::CWebRTCAECProcessor processor;
  WAVEFORMATEX nearFormat, farFormat, outFormat;
  audio_filter::MakePcmFormat(&nearFormat, 44100, 1);
  audio_filter::MakePcmFormat(&farFormat, 48000, 2);
  audio_filter::MakePcmFormat(&outFormat, 44100, 1);
  ASSERT_TRUE(processor.Init(&nearFormat, &farFormat, &outFormat));
  for (const WAVEFORMATEX* format : {&nearFormat, &farFormat, &outFormat}) {
    EXPECT_EQ(format->nSamplesPerSec, 16000u);
    EXPECT_EQ(format->nChannels, 1u);
    EXPECT_EQ(format->nBlockAlign, 2u);
    EXPECT_EQ(format->nAvgBytesPerSec, 32000u);
  }
  EXPECT_EQ(processor.GetFrameSamples(), 160u);
}

// The engine and its buffers know mono and stereo only; other channel counts are refused
// instead of running stereo over one channel's buffers.
TEST(WebRTCAECProcessor, TakesOneOrTwoChannelsOnly) {
  struct Case {
    uint16_t channels;
    bool taken;
  } cases[] = {{1, true}, {2, true}, {0, false}, {3, false}, {6, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channels);
    waudio::CWebRTCAECProcessor processor;
    WAVEFORMATEX nearFormat, farFormat, outFormat;
    audio_filter::MakePcmFormat(&nearFormat, 16000, c.channels);
    farFormat = outFormat = nearFormat;
    processor.SetAEC(1);
    ASSERT_EQ(processor.Init(&nearFormat, &farFormat, &outFormat), c.taken);
    const std::vector<int16_t> frame(160 * 8, 1000);
    std::vector<int16_t> out(frame.size(), 0);
    for (int i = 0; i < 20; ++i) {
      processor.PutPlayData(frame.data(), 160);
      processor.ProcessCaptureData(frame.data(), 160, out.data(), nullptr);
    }
  }
}

TEST(WebRTCAECProcessor, SwitchesAreKeptAndAnswered) {
  waudio::CWebRTCAECProcessor processor;
  WAVEFORMATEX nearFormat, farFormat, outFormat;
  audio_filter::MakePcmFormat(&nearFormat, 16000, 1);
  farFormat = outFormat = nearFormat;
  processor.SetAEC(1);
  processor.SetANS(1);
  ASSERT_TRUE(processor.Init(&nearFormat, &farFormat, &outFormat));
  processor.SetAGC(1);
  processor.SetVAD(1);
  processor.SetCapVolumeAutoAdjust(1);
  EXPECT_EQ(processor.GetAEC(), 1);
  EXPECT_EQ(processor.GetAGC(), 1);
  EXPECT_EQ(processor.GetANS(), 1);
  EXPECT_EQ(processor.GetVAD(), 1);
  EXPECT_EQ(processor.GetCapVolumeAutoAdjust(), 0);
  EXPECT_EQ(processor.GetStatistic(), 0);
  // Frames go through with every switch on.
  const Pcm speech = testsupport::Tone(16000, 440, -10, 0.5);
  std::vector<int16_t> out(speech.samples.size(), 0);
  for (size_t at = 0; at + 160 <= out.size(); at += 160) {
    processor.PutPlayData(&speech.samples[at], 160);
    processor.ProcessCaptureData(&speech.samples[at], 160, &out[at], nullptr);
  }
  EXPECT_GT(testsupport::LevelDbfs(out), -60.0);
}

}  // namespace
