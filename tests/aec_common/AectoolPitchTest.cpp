// aectool pitch beside aubiopitch (aubio-tools) on sox harmonic tones and espeak speech:
// wherever aubio reports a confident pitch, the periods agree within 2 %.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/AudioFixtures.h"
#include "tests/support/TempDir.h"

namespace {

constexpr double kPitchRate = 48000.0;

// The period (48 kHz samples) per 960-sample frame from aectool pitch.
std::vector<int> OurPeriods(const std::string& wav) {
  std::istringstream lines(testsupport::ShellOutput(std::string(AECTOOL_PATH) + " pitch " + wav));
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "frame,period,gain");
  std::vector<int> periods;
  int frame = 0, period = 0;
  float gain = 0;
  while (std::getline(lines, line))
    if (std::sscanf(line.c_str(), "%d,%d,%f", &frame, &period, &gain) == 3) periods.push_back(period);
  return periods;
}

// aubio's pitch (Hz, 0 when it finds none) per hop of 960 samples, by its default method
// (yinfft) or another.
std::vector<double> AubioPitches(const std::string& wav, const std::string& method = "yinfft") {
  std::istringstream lines(
      testsupport::ShellOutput("aubiopitch -i " + wav + " -p " + method + " -H 960 -B 2048 -u Hz 2>/dev/null"));
  std::vector<double> pitches;
  double time = 0, hz = 0;
  std::string line;
  while (std::getline(lines, line))
    if (std::sscanf(line.c_str(), "%lf %lf", &time, &hz) == 2) pitches.push_back(hz);
  return pitches;
}

// aubio is taken as confident where its pitch lies in the analysis' range (62.5..800 Hz)
// and stays within 2 % over the frame and its two neighbours on each side: glides,
// voicing edges and fricatives are left out.
bool AubioConfident(const std::vector<double>& aubio, size_t i) {
  if (i < 2 || i + 2 >= aubio.size()) return false;
  const double hz = aubio[i];
  if (hz < 62.5 || hz > 800.0) return false;
  for (size_t j = i - 2; j <= i + 2; ++j)
    if (std::fabs(aubio[j] - hz) > 0.02 * hz) return false;
  return true;
}

// Frames compared and frames that agree within 2 %.
std::pair<int, int> Compare(const std::string& wav, const std::string& name) {
  const std::vector<int> ours = OurPeriods(wav);
  const std::vector<double> aubio = AubioPitches(wav);
  EXPECT_FALSE(ours.empty()) << name;
  EXPECT_FALSE(aubio.empty()) << name << ": aubiopitch missing?";
  int compared = 0, agreed = 0;
  for (size_t i = 0; i < ours.size() && i < aubio.size(); ++i) {
    if (!AubioConfident(aubio, i)) continue;
    ++compared;
    const double hz = kPitchRate / ours[i];
    if (std::fabs(hz - aubio[i]) <= 0.02 * aubio[i]) ++agreed;
    else ADD_FAILURE() << name << " frame " << i << ": " << hz << " Hz, aubio " << aubio[i] << " Hz";
  }
  std::printf("%s: %d of %d confident frames agree\n", name.c_str(), agreed, compared);
  return {compared, agreed};
}

TEST(AectoolPitch, AgreesWithAubioOnHarmonicTones) {
  for (const char* hz : {"100", "150", "220"}) {
    const std::string wav = testsupport::SoxSynthWav(std::string("2 sawtooth ") + hz + " vol 0.5", 48000, 1);
    ASSERT_FALSE(wav.empty()) << "sox missing";
    const auto [compared, agreed] = Compare(wav, std::string(hz) + " Hz");
    EXPECT_GE(compared, 90) << hz;
    EXPECT_EQ(agreed, compared) << hz;
  }
}

TEST(AectoolPitch, AgreesWithAubioOnSpeech) {
  int total = 0;
  for (int text = 0; text < testsupport::kSpeechTexts; ++text) {
    const std::string wav = testsupport::SpeechWav(text, 48000, 1);
    ASSERT_FALSE(wav.empty()) << "espeak-ng or sox missing";
    const auto [compared, agreed] = Compare(wav, "speech " + std::to_string(text));
    EXPECT_EQ(agreed, compared) << text;
    total += compared;
  }
  EXPECT_GE(total, 40) << "too few confident frames to compare";
}

// A wider view of the same speech: every frame where two of aubio's methods (yinfft and
// yin) agree within 2 %, glides and voicing edges included. There the periods agree on
// about 19 frames in 20; the rest are glides that the two analyses' windows see at
// different moments, and a few octave errors of either side.
TEST(AectoolPitch, MostlyAgreesWhereTwoOfAubiosMethodsAgree) {
  for (int text = 0; text < testsupport::kSpeechTexts; ++text) {
    const std::string wav = testsupport::SpeechWav(text, 48000, 1);
    ASSERT_FALSE(wav.empty()) << "espeak-ng or sox missing";
    const std::vector<int> ours = OurPeriods(wav);
    const std::vector<double> yinfft = AubioPitches(wav), yin = AubioPitches(wav, "yin");
    int compared = 0, agreed = 0;
    for (size_t i = 0; i < ours.size() && i < yinfft.size() && i < yin.size(); ++i) {
      const double hz = yinfft[i];
      if (hz < 62.5 || hz > 800.0 || std::fabs(yin[i] - hz) > 0.02 * hz) continue;
      ++compared;
      agreed += std::fabs(kPitchRate / ours[i] - hz) <= 0.02 * hz;
    }
    std::printf("speech %d: %d of %d frames agree where yinfft and yin agree\n", text, agreed, compared);
    EXPECT_GE(compared, 100) << text;
    EXPECT_GE(agreed * 10, compared * 9) << text;
  }
}

TEST(AectoolPitch, RefusesOtherRatesAndArguments) {
  testsupport::TempDir dir;
  const std::string wav = testsupport::SoxSynthWav("0.1 sine 440", 16000, 1);
  ASSERT_FALSE(wav.empty());
  EXPECT_EQ(testsupport::Shell(std::string(AECTOOL_PATH) + " pitch " + wav + " >/dev/null 2>&1"), 1);
  EXPECT_EQ(testsupport::Shell(std::string(AECTOOL_PATH) + " pitch >/dev/null 2>&1"), 2);
  EXPECT_EQ(testsupport::Shell(std::string(AECTOOL_PATH) + " denoise " + wav + " >/dev/null 2>&1"), 2);
}

}  // namespace
