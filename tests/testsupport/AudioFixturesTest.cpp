/*
 * Checks the audio fixture helpers against results known beforehand: WAV files written and read
 * back, levels of generated signals, and the delay and noise of a copy built by hand. BestLag is
 * held to a plain double-sum search over seeded random inputs, so a faster search may not change
 * which lag is picked. The last tests cover the speech files and the time limit on commands.
 */
#include "tests/support/AudioFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <random>

#include "tests/support/TempDir.h"

namespace {

TEST(AudioFixtures, WavFilesRoundTripAndSoxReadsThem) {
  testsupport::TempDir dir;
  testsupport::Pcm stereo{44100, 2, {1, -1, 32767, -32768, 0, 5}};
  ASSERT_TRUE(testsupport::WriteWav(dir / "a.wav", stereo));
  testsupport::Pcm back;
  ASSERT_TRUE(testsupport::ReadWav(dir / "a.wav", &back));
  EXPECT_EQ(back.rate, 44100);
  EXPECT_EQ(back.channels, 2);
  EXPECT_EQ(back.samples, stereo.samples);
  // Six interleaved samples in two channels make three frames, and soxi counts samples per
  // channel.
  EXPECT_EQ(testsupport::ShellOutput("soxi -s '" + (dir / "a.wav") + "'"), "3\n");
  EXPECT_FALSE(testsupport::ReadWav(dir / "missing.wav", &back));
}

TEST(AudioFixtures, LevelsOfGeneratedSignals) {
  // A full-scale sine has an RMS of 1/sqrt(2), which is -3.01 dBFS. The sweep peaks at -6 and so
  // lands near -9.01, within its tolerance, while the noise is specified by its RMS level and
  // measures -20 directly.
  EXPECT_NEAR(testsupport::LevelDbfs(testsupport::Tone(48000, 1000, 0, 1).samples), -3.01, 0.05);
  EXPECT_NEAR(testsupport::LevelDbfs(testsupport::Sweep(48000, 100, 8000, -6, 1).samples), -9.03, 0.1);
  EXPECT_NEAR(testsupport::LevelDbfs(testsupport::Noise(16000, -20, 1, 7).samples), -20, 0.2);
  EXPECT_EQ(testsupport::Noise(16000, -20, 0.1, 7).samples, testsupport::Noise(16000, -20, 0.1, 7).samples);
  EXPECT_NE(testsupport::Noise(16000, -20, 0.1, 7).samples, testsupport::Noise(16000, -20, 0.1, 8).samples);
}

TEST(AudioFixtures, SnrAfterAlignmentFindsTheDelayAndTheNoise) {
  const testsupport::Pcm signal = testsupport::Noise(16000, -20, 1, 1);
  const testsupport::Pcm noise = testsupport::Noise(16000, -50, 1, 2);
  // test[i + 37] = reference[i] + noise 30 dB below it; the first half second of the
  // reference is silence, which the segmental measure skips.
  std::vector<int16_t> reference(signal.samples);
  std::fill(reference.begin(), reference.begin() + 8000, 0);
  std::vector<int16_t> test(37, 0);
  // Noise is added only from sample 8000 on, so the silent half second stays exactly zero in both
  // signals.
  for (size_t i = 0; i < reference.size(); ++i) test.push_back(int16_t(reference[i] + (i >= 8000 ? noise.samples[i] : 0)));
  int lag = 0;
  EXPECT_NEAR(testsupport::AlignedSnrDb(reference, test, 100, &lag), 30, 0.5);
  EXPECT_EQ(lag, 37);
  EXPECT_NEAR(testsupport::SegmentalSnrDb(reference, test, 320, 37), 30, 1);
  // Without the lag, unrelated noise samples are subtracted from each other. The error then has
  // about twice the signal's power, near -3 dB.
  EXPECT_LT(testsupport::SegmentalSnrDb(reference, test, 320, 0), 0) << "misaligned";
}

// The lag search as first written: a double sum per lag, the first of equal scores wins.
// BestLag must choose exactly as it does.
int ReferenceBestLag(const std::vector<int16_t>& reference, const std::vector<int16_t>& test, int maxLag) {
  const long n = long(reference.size());
  const long m = long(test.size());
  int best = 0;
  double bestScore = -std::numeric_limits<double>::infinity();
  for (int lag = -maxLag; lag <= maxLag; ++lag) {
    double score = 0;
    // Starting at -lag keeps the test index from going below zero: at lag -3 the sum begins with
    // reference[3] * test[0].
    for (long i = std::max(0L, -long(lag)); i < n && i + lag < m; ++i) score += double(reference[size_t(i)]) * test[size_t(i + lag)];
    // The strict comparison keeps the lowest lag among equal scores, so silence gives -maxLag. A
    // negative maxLag runs no round at all and leaves 0.
    if (score > bestScore) {
      bestScore = score;
      best = lag;
    }
  }
  return best;
}

TEST(AudioFixtures, BestLagChoosesAsTheDoubleSumSearch) {
  std::mt19937 random(5);
  // kind 0: noise; 1: full-scale extremes only; 2: sparse (most lags tie at zero);
  // 3: silence (every lag ties); 4: a shifted copy; 5: a few levels (many equal scores).
  auto make = [&](int kind, size_t length) {
    std::vector<int16_t> v(length, 0);
    for (auto& s : v) {
      const uint32_t r = random();
      switch (kind) {
        case 0: s = int16_t(int(r % 65536) - 32768); break;
        case 1: s = (r & 1) ? int16_t(32767) : int16_t(-32768); break;
        case 2: s = (r % 50 == 0) ? int16_t(int(r % 3) - 1) : int16_t(0); break;
        case 5: s = int16_t(int(r % 3) - 1); break;
        default: break;
      }
    }
    return v;
  };
  for (int round = 0; round < 300; ++round) {
    const int kind = round % 6;
    // Either length can be 0, so empty inputs are compared too.
    const size_t n = random() % 700;
    const size_t m = random() % 700;
    const int maxLag = int(random() % 120) - 2;  // -2 .. 117, wider than some inputs
    std::vector<int16_t> reference = make(kind == 4 ? 0 : kind, n);
    std::vector<int16_t> test = make(kind, m);
    if (kind == 4 && m > 0) {
      const int shift = int(random() % 60) - 30;
      for (size_t i = 0; i < m; ++i) {
        // A shift of 10 puts reference[0] at test[10], a lag of 10; a negative shift drops the
        // start of the reference instead. Places outside the reference are filled with silence.
        const long at = long(i) - shift;
        test[i] = at >= 0 && at < long(n) ? reference[size_t(at)] : int16_t(0);
      }
    }
    SCOPED_TRACE(testing::Message() << "round " << round << " kind " << kind << " n " << n << " m " << m
                                    << " maxLag " << maxLag);
    EXPECT_EQ(testsupport::BestLag(reference, test, maxLag), ReferenceBestLag(reference, test, maxLag));
  }
  // Speech-length noise against a delayed noisy copy, both at full scale.
  const testsupport::Pcm a = testsupport::Noise(16000, 0, 1, 3);
  std::vector<int16_t> b(123, 0);
  b.insert(b.end(), a.samples.begin(), a.samples.end());
  // The 123 zeros in front put reference[i] at test[i + 123].
  EXPECT_EQ(testsupport::BestLag(a.samples, b, 200), 123);
  EXPECT_EQ(testsupport::BestLag(a.samples, b, 200), ReferenceBestLag(a.samples, b, 200));
}

TEST(AudioFixtures, SpeechIsMadeOnceAndKept) {
  const std::string path = testsupport::SpeechWav(1, 16000, 1);
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(testsupport::SpeechWav(1, 16000, 1), path);
  testsupport::Pcm speech;
  ASSERT_TRUE(testsupport::ReadWav(path, &speech));
  EXPECT_EQ(speech.rate, 16000);
  EXPECT_GT(speech.Frames(), 16000u);
  EXPECT_LT(speech.Frames(), 16000u * 10) << "fixtures stay a few seconds long";
  EXPECT_GT(testsupport::LevelDbfs(speech.samples), -30);
  // An index equal to kSpeechTexts is already out of range and gives an empty path.
  EXPECT_EQ(testsupport::SpeechWav(testsupport::kSpeechTexts, 16000, 1), "");
}

TEST(AudioFixtures, AHungCommandIsKilledWithinItsLimit) {
  const auto start = std::chrono::steady_clock::now();
  // The output name stands behind a shell comment sign, so the command only sleeps. The 30 s bound
  // is below the 60 s sleep, so meeting it shows that the command was cut short.
  EXPECT_EQ(testsupport::CachedFile("hung.wav", "sleep 60 # {out}", 1), "");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

}  // namespace
