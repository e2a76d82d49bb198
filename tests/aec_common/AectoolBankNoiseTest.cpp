// aectool bank and aectool noise on WAV files made by sox.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/AudioFixtures.h"
#include "tests/support/TempDir.h"

namespace {

std::string Sox(const std::string& path, const std::string& rate, const std::string& synth) {
  return "sox -D -R -n -r " + rate + " -b 16 -c 1 -e signed " + path + " synth " + synth;
}

TEST(AectoolBank, RoundTripGivesTheInputBackAligned) {
  testsupport::TempDir dir;
  const std::string in = dir / "in.wav", out = dir / "out.wav";
  ASSERT_EQ(testsupport::Shell(Sox(in, "48000", "1.01 sine 200-6000 vol 0.5")), 0);
  ASSERT_EQ(testsupport::Shell(std::string(AECTOOL_PATH) + " bank " + in + " " + out), 0);
  testsupport::Pcm input, output;
  ASSERT_TRUE(testsupport::ReadWav(in, &input));
  ASSERT_TRUE(testsupport::ReadWav(out, &output));
  ASSERT_EQ(output.rate, 48000);
  ASSERT_EQ(output.samples.size(), input.samples.size());
  double signal = 0, error = 0;
  for (size_t n = 0; n < input.samples.size(); ++n) {
    signal += double(input.samples[n]) * input.samples[n];
    error += std::pow(double(output.samples[n]) - input.samples[n], 2);
  }
  EXPECT_GE(10 * std::log10(signal / error), 40.0);
}

TEST(AectoolBank, RefusesAnotherRateAndWrongArguments) {
  testsupport::TempDir dir;
  const std::string in = dir / "in.wav";
  ASSERT_EQ(testsupport::Shell(Sox(in, "16000", "0.1 sine 440")), 0);
  EXPECT_EQ(testsupport::Shell(std::string(AECTOOL_PATH) + " bank " + in + " " + (dir / "o.wav") + " 2>/dev/null"), 1);
  EXPECT_EQ(testsupport::Shell(std::string(AECTOOL_PATH) + " noise " + in + " 2>/dev/null"), 1);
  EXPECT_EQ(testsupport::Shell(std::string(AECTOOL_PATH) + " bank " + in + " 2>/dev/null"), 2);
}

std::vector<std::vector<double>> NoiseRows(const std::string& wav) {
  const std::string csv = testsupport::ShellOutput(std::string(AECTOOL_PATH) + " noise " + wav);
  std::istringstream lines(csv);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "first_bin,end_bin,noise,threshold,inverse_gain");
  std::vector<std::vector<double>> rows;
  while (std::getline(lines, line)) {
    std::vector<double> row;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, ',');) row.push_back(std::stod(field));
    rows.push_back(row);
  }
  return rows;
}

// White noise 20 dB apart: every band's estimate 100 times apart after 30 s of rising.
TEST(AectoolNoise, PrintsEachBandsEstimateAndFloorTables) {
  testsupport::TempDir dir;
  const std::string loud = dir / "loud.wav", quiet = dir / "quiet.wav";
  ASSERT_EQ(testsupport::Shell(Sox(loud, "48000", "30 whitenoise vol 0.1")), 0);
  ASSERT_EQ(testsupport::Shell(Sox(quiet, "48000", "30 whitenoise vol 0.01")), 0);
  const auto loudRows = NoiseRows(loud), quietRows = NoiseRows(quiet);
  ASSERT_EQ(loudRows.size(), 6u);
  ASSERT_EQ(quietRows.size(), 6u);
  const int ends[] = {12, 24, 60, 140, 280, 959};
  int first = 2;
  for (size_t b = 0; b < 6; ++b) {
    ASSERT_EQ(loudRows[b].size(), 5u);
    EXPECT_EQ(loudRows[b][0], first);
    EXPECT_EQ(loudRows[b][1], ends[b]);
    first = ends[b];
    EXPECT_NEAR(loudRows[b][2] / quietRows[b][2], 100.0, 25.0) << b;
    EXPECT_NEAR(loudRows[b][3] / quietRows[b][3], 10.0, 1.5) << b;
    EXPECT_LT(loudRows[b][4], quietRows[b][4]) << b;
  }
}

}  // namespace
