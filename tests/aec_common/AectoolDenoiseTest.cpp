// aectool denoise on espeak speech in sox pink noise at 10 dB SNR: the noise floor drops
// by 10 dB or more while the speech keeps its level within 2 dB.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/support/AudioFixtures.h"
#include "tests/support/TempDir.h"

namespace {

constexpr int kDenoiseRate = 48000;

double DenoiseLevel(const std::vector<int16_t>& samples, size_t from, size_t to) {
  return testsupport::LevelDbfs(std::vector<int16_t>(samples.begin() + long(from), samples.begin() + long(to)));
}

TEST(AectoolDenoise, LowersPinkNoiseByTenDecibelsAndKeepsTheSpeechLevel) {
  testsupport::Pcm speech;
  const std::string speechWav = testsupport::SpeechWav(0, kDenoiseRate, 1);
  ASSERT_FALSE(speechWav.empty()) << "espeak-ng or sox missing";
  ASSERT_TRUE(testsupport::ReadWav(speechWav, &speech));
  // One second of noise alone to learn it from, the speech, one second of noise alone.
  const size_t lead = kDenoiseRate, speechEnd = lead + speech.samples.size(), length = speechEnd + kDenoiseRate;
  testsupport::Pcm noise;
  const std::string noiseWav =
      testsupport::SoxSynthWav(std::to_string(double(length) / kDenoiseRate) + " pinknoise", kDenoiseRate, 1);
  ASSERT_TRUE(testsupport::ReadWav(noiseWav, &noise));
  ASSERT_GE(noise.samples.size(), length);

  const double speechDb = testsupport::LevelDbfs(speech.samples);
  const double noiseDb = DenoiseLevel(noise.samples, 0, length);
  const double scale = std::pow(10.0, (speechDb - 10.0 - noiseDb) / 20.0);
  std::vector<int16_t> clean(length, 0), noisy(length);
  std::copy(speech.samples.begin(), speech.samples.end(), clean.begin() + long(lead));
  std::vector<int16_t> noiseOnly(length);
  for (size_t n = 0; n < length; ++n) {
    noiseOnly[n] = int16_t(std::lround(noise.samples[n] * scale));
    noisy[n] = int16_t(std::clamp(long(clean[n]) + noiseOnly[n], -32768L, 32767L));
  }

  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::WriteWav(dir / "noisy.wav", testsupport::Pcm{kDenoiseRate, 1, noisy}));
  ASSERT_EQ(testsupport::Shell(std::string(AECTOOL_PATH) + " denoise " + (dir / "noisy.wav") + " " +
                               (dir / "out.wav")),
            0);
  testsupport::Pcm out;
  ASSERT_TRUE(testsupport::ReadWav(dir / "out.wav", &out));
  ASSERT_EQ(out.samples.size(), length);

  // The floor in the trailing noise, once learnt; the speech over its own span.
  const double floorIn = DenoiseLevel(noiseOnly, speechEnd + kDenoiseRate / 5, length);
  const double floorOut = DenoiseLevel(out.samples, speechEnd + kDenoiseRate / 5, length);
  const double speechIn = DenoiseLevel(clean, lead, speechEnd);
  const double speechOut = DenoiseLevel(out.samples, lead, speechEnd);
  std::printf("noise floor %.1f -> %.1f dBFS, speech %.1f -> %.1f dBFS\n", floorIn, floorOut, speechIn, speechOut);
  EXPECT_LE(floorOut, floorIn - 10.0);
  EXPECT_NEAR(speechOut, speechIn, 2.0);
}

}  // namespace
