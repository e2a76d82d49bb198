/*
 * Runs the aectool limit command on synthesized speech and compares the samples that come out with
 * those that went in. Each test gets its own temporary directory, where the speech is rendered,
 * then rescaled, limited and read back into memory. The helpers pass files on by name, so a level
 * must be rendered before it can be limited.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/TempDir.h"
#include "tools/aectool/Wav.h"

namespace {

constexpr int kChunk = 960;  // samples of one 1920-byte pull
constexpr int kBlock = 48;   // the limiter's block, faded in first

// Speech from espeak-ng at 48 kHz mono, its level changed by the given dB.
class AectoolLimit : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(testsupport::Shell("espeak-ng -w " + dir / "speech.wav" +
                                 " 'The quick brown fox jumps over the lazy dog, twice, and then sleeps.'"),
              0);
  }
  aectool::WavAudio Speech(const std::string& name, int gainDb) {
    const std::string path = dir / name;
    // sox gain works in dB: 12 is about four times the amplitude, -12 about a quarter.
    EXPECT_EQ(testsupport::Shell("sox -V1 " + dir / "speech.wav" + " -r 48000 -c 1 -b 16 " + path + " gain " +
                                 std::to_string(gainDb)),
              0);
    return Read(path);
  }
  static aectool::WavAudio Read(const std::string& path) {
    aectool::WavAudio audio;
    std::string reason;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return void and this function
    // returns a value.
    EXPECT_TRUE(aectool::ReadWav(path, &audio, &reason)) << reason;
    return audio;
  }
  aectool::WavAudio Limit(const std::string& in, const std::string& extra = {}) {
    // The output name depends on the input name alone, so a second run on the same input
    // overwrites the first; each result is already in memory by then.
    const std::string out = dir / ("limited-" + in);
    EXPECT_EQ(testsupport::Shell(std::string(AECTOOL) + " limit " + dir / in + " " + out + " " + extra + " >/dev/null"), 0);
    return Read(out);
  }
  static std::pair<int, int> Range(const aectool::WavAudio& audio, size_t from, size_t to) {
    // Only the end is clamped; from must lie below the sample count, or there is no element to
    // dereference.
    to = std::min(to, audio.samples.size());
    const auto [low, high] = std::minmax_element(audio.samples.begin() + from, audio.samples.begin() + to);
    return {*low, *high};
  }

  testsupport::TempDir dir;
};

TEST_F(AectoolLimit, LoudSpeechNeverPassesTheThresholdAfterTheFirstBlock) {
  const aectool::WavAudio in = Speech("loud.wav", 12);
  // The input has to peak well above 20000, or the limits checked below would hold without any
  // limiting.
  ASSERT_GT(Range(in, 0, in.samples.size()).second, 30000);
  const aectool::WavAudio out = Limit("loud.wav");
  ASSERT_EQ(out.samples.size(), in.samples.size());
  const auto [low, high] = Range(out, kBlock, out.samples.size());
  EXPECT_LE(high, 20000);
  EXPECT_GE(low, -20001);
}

TEST_F(AectoolLimit, QuietSpeechPassesUnchangedAfterTheFadeIn) {
  const aectool::WavAudio in = Speech("quiet.wav", -12);
  ASSERT_LT(Range(in, 0, in.samples.size()).second, 15000);
  const aectool::WavAudio out = Limit("quiet.wav");
  // The loop below indexes both buffers by the input's length, so a mismatch must end the test
  // here.
  ASSERT_EQ(out.samples.size(), in.samples.size());
  int worst = 0;
  for (size_t i = kBlock; i < in.samples.size(); ++i) worst = std::max(worst, std::abs(out.samples[i] - in.samples[i]));
  EXPECT_LE(worst, 1);
}

// Double talk over chunks 20..39 holds the threshold at 6000 until 20 chunks without
// double talk have passed (chunk 59).
TEST_F(AectoolLimit, DoubleTalkFramesLowerTheThreshold) {
  Speech("loud.wav", 12);
  const aectool::WavAudio plain = Limit("loud.wav");
  const aectool::WavAudio talk = Limit("loud.wav", "--double-talk 20:40");
  // Samples 19200 up to but not including 56640, which is 0.4 s to 1.18 s at 48 kHz.
  const auto [low, high] = Range(talk, 20 * kChunk, 59 * kChunk);
  EXPECT_LE(high, 6000);
  EXPECT_GE(low, -6001);
  // Without the option the same span rises above 6000, so the lower peak comes from the double
  // talk.
  EXPECT_GT(Range(plain, 20 * kChunk, 59 * kChunk).second, 6000);
  EXPECT_EQ(Range(talk, 0, 20 * kChunk), Range(plain, 0, 20 * kChunk));
}

TEST_F(AectoolLimit, RefusesAnythingButFortyEightKilohertzMono) {
  ASSERT_EQ(testsupport::Shell("sox -V1 " + dir / "speech.wav" + " -r 16000 " + dir / "narrow.wav"), 0);
  // The space inside the quoted file name ends up in the command line and separates the two paths.
  EXPECT_NE(testsupport::Shell(std::string(AECTOOL) + " limit " + dir / "narrow.wav " + dir / "o.wav 2>/dev/null"), 0);
  EXPECT_NE(testsupport::Shell(std::string(AECTOOL) + " limit " + dir / "speech.wav " + dir / "o.wav --double-talk 5 2>/dev/null"), 0);
}

}  // namespace
