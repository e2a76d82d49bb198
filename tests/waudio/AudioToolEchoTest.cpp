/*
 * Drives the audiotool binary through a shell and checks both what it prints and what it writes.
 * Each test builds its signals in memory, stores them as WAV files in a temporary directory and
 * passes the quoted paths on the command line. Fixed delays are built into the signals, so the
 * expected delay and the echo reduction are known beforehand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tests/support/AudioFixtures.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::Pcm;

// Error output is merged into the returned text, so refusals can be compared like normal output.
// The shell parses args, which is why callers quote their paths.
std::string EchoTool(const std::string& args) {
  return testsupport::ShellOutput(std::string(AUDIOTOOL) + " " + args + " 2>&1");
}

// A plain sum, not a mean: two results compare fairly only over ranges of about the same length. A
// start at or past the end gives 0.
double EnergyFrom(const std::vector<int16_t>& s, size_t from) {
  double e = 0;
  for (size_t i = from; i < s.size(); ++i) e += double(s[i]) * s[i];
  return e;
}

TEST(AudioToolEcho, EchoDelayPrintsTheDelayAndTheCorrelation) {
  testsupport::TempDir dir;
  Pcm far{16000, 1, {}}, near{16000, 1, {}};
  std::mt19937 random(3);
  std::normal_distribution<double> gauss(0.0, 3000.0);
  for (int i = 0; i < 16000; ++i) far.samples.push_back(int16_t(std::clamp(gauss(random), -32000.0, 32000.0)));
  near.samples.assign(far.samples.size(), 0);
  // 1600 samples at 16 kHz are 100 ms. The copy is negated, yet the tool must print a correlation
  // of plus 1.000.
  for (size_t i = 1600; i < far.samples.size(); ++i) near.samples[i] = int16_t(-far.samples[i - 1600]);
  ASSERT_TRUE(testsupport::WriteWav(dir / "near.wav", near));
  ASSERT_TRUE(testsupport::WriteWav(dir / "far.wav", far));
  EXPECT_EQ(EchoTool("echodelay '" + (dir / "near.wav") + "' '" + (dir / "far.wav") + "'"),
            "delay_ms 100 correlation 1.000\n");
  EXPECT_EQ(EchoTool("echodelay '" + (dir / "missing.wav") + "' '" + (dir / "far.wav") + "'"),
            "audiotool: " + (dir / "missing.wav") + " is not a WAV file\n");
  // A rate whose 10 ms frame holds no sample is refused, not fed forever.
  const Pcm slow{50, 1, std::vector<int16_t>(500, 100)};
  ASSERT_TRUE(testsupport::WriteWav(dir / "slow.wav", slow));
  // The timeout ends a tool that never finishes; its output then lacks the refusal and the
  // comparison fails.
  EXPECT_EQ(testsupport::ShellOutput("timeout 20 " + std::string(AUDIOTOOL) + " echodelay '" + (dir / "slow.wav") +
                                     "' '" + (dir / "slow.wav") + "' 2>&1"),
            "audiotool: the delay detector does not take these formats\n");
}

// Far-end speech at 16 kHz and a microphone that hears it 40 ms later at -6 dB, inverted,
// over noise at -60 dBFS: the echo processor takes at least 10 dB off after 3 s.
TEST(AudioToolEcho, ApmCancelsAnEcho) {
  testsupport::TempDir dir;
  Pcm speech;
  ASSERT_TRUE(testsupport::ReadWav(testsupport::SpeechWav(0, 16000, 1), &speech));
  Pcm far{16000, 1, speech.samples};
  far.samples.insert(far.samples.end(), speech.samples.begin(), speech.samples.end());
  // The extra second keeps noise.samples[i] in range for the whole microphone signal.
  const Pcm noise = testsupport::Noise(16000, -60.0, double(far.samples.size()) / 16000 + 1, 9);
  Pcm mic{16000, 1, std::vector<int16_t>(far.samples.size())};
  for (size_t i = 0; i < mic.samples.size(); ++i) {
    // 640 samples are 40 ms at 16 kHz, and halving gives the -6 dB. Before that point i - 640
    // would wrap, so only noise is present.
    const int echo = i >= 640 ? -far.samples[i - 640] / 2 : 0;
    mic.samples[i] = int16_t(std::clamp(echo + noise.samples[i], -32768, 32767));
  }
  ASSERT_TRUE(testsupport::WriteWav(dir / "mic.wav", mic));
  ASSERT_TRUE(testsupport::WriteWav(dir / "ref.wav", far));
  struct Case {
    const char* options;
    const char* printed;
    bool cancels;  // the threaded output lags by the worker: only its length is checked
  } cases[] = {
      {"", "delay_ms 20", true},
      {" --delay 40", "delay_ms 40", true},
      {" --thread", "delay_ms 20", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const std::string printed = EchoTool("apm '" + (dir / "mic.wav") + "' '" + (dir / "ref.wav") + "' '" +
                                         (dir / "out.wav") + "'" + c.options);
    EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
    Pcm out;
    ASSERT_TRUE(testsupport::ReadWav(dir / "out.wav", &out));
    // Only whole 10 ms frames of 160 samples come out: 1000 samples in would give 960.
    EXPECT_EQ(out.samples.size(), mic.samples.size() / 160 * 160);
    if (!c.cancels) continue;
    // The floor of 1.0 keeps a silent output from dividing by zero. A tenth of the energy left
    // reads as 10 dB.
    const double erle = 10 * std::log10(EnergyFrom(mic.samples, 3 * 16000) / std::max(1.0, EnergyFrom(out.samples, 3 * 16000)));
    std::printf("apm%s: ERLE after 3 s %.1f dB\n", c.options, erle);
    EXPECT_GE(erle, 10.0);
  }
}

}  // namespace
