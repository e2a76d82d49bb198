#include "tests/support/AudioFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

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
  EXPECT_EQ(testsupport::ShellOutput("soxi -s '" + (dir / "a.wav") + "'"), "3\n");
  EXPECT_FALSE(testsupport::ReadWav(dir / "missing.wav", &back));
}

TEST(AudioFixtures, LevelsOfGeneratedSignals) {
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
  for (size_t i = 0; i < reference.size(); ++i) test.push_back(int16_t(reference[i] + (i >= 8000 ? noise.samples[i] : 0)));
  int lag = 0;
  EXPECT_NEAR(testsupport::AlignedSnrDb(reference, test, 100, &lag), 30, 0.5);
  EXPECT_EQ(lag, 37);
  EXPECT_NEAR(testsupport::SegmentalSnrDb(reference, test, 320, 37), 30, 1);
  EXPECT_LT(testsupport::SegmentalSnrDb(reference, test, 320, 0), 0) << "misaligned";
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
  EXPECT_EQ(testsupport::SpeechWav(testsupport::kSpeechTexts, 16000, 1), "");
}

TEST(AudioFixtures, AHungCommandIsKilledWithinItsLimit) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(testsupport::CachedFile("hung.wav", "sleep 60 # {out}", 1), "");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

}  // namespace
