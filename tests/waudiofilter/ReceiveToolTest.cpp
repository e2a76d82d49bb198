#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/AudioFixtures.h"
#include "tests/support/TempDir.h"

namespace {

std::vector<std::string> LinesWith(const std::string& text, const std::string& key) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.find(key) != std::string::npos) lines.push_back(line);
  return lines;
}

// The integer after "key": in a JSON line; -1 when absent.
long Field(const std::string& line, const std::string& key) {
  const size_t at = line.find("\"" + key + "\":");
  return at == std::string::npos ? -1 : std::stol(line.substr(at + key.size() + 3));
}

// Speech (with seconds of silence after it) encoded by audiotool, decoded directly as
// the reference.
struct Encoded {
  explicit Encoded(double silence = 0) {
    testsupport::Pcm speech;
    EXPECT_TRUE(testsupport::ReadWav(testsupport::SpeechWav(0, 48000, 1), &speech));
    EXPECT_TRUE(testsupport::WriteWav(dir / "in.wav", silence > 0 ? testsupport::WithSilence(speech, silence) : speech));
    EXPECT_EQ(testsupport::Shell(Tool() + " encode '" + (dir / "in.wav") + "' '" + (dir / "a.pkt") + "' >/dev/null 2>&1"), 0);
    EXPECT_EQ(testsupport::Shell(Tool() + " decode '" + (dir / "a.pkt") + "' '" + (dir / "dec.wav") + "' 2>/dev/null"), 0);
    EXPECT_TRUE(testsupport::ReadWav(dir / "dec.wav", &reference));
  }
  static std::string Tool() { return AUDIOTOOL; }
  // The tool's standard output; the mix is read into *mix.
  std::string Receive(const std::string& options, testsupport::Pcm* mix) {
    const std::string out = testsupport::ShellOutput(Tool() + " receive '" + (dir / "a.pkt") + "' --out '" +
                                                     (dir / "mix.wav") + "' " + options + " 2>/dev/null");
    EXPECT_TRUE(testsupport::ReadWav(dir / "mix.wav", mix));
    return out;
  }
  testsupport::TempDir dir;
  testsupport::Pcm reference;
};

TEST(ReceiveTool, UnimpairedReplayMatchesADirectDecodeAfterTheStartDelay) {
  Encoded e;
  testsupport::Pcm mix;
  const std::string out = e.Receive("", &mix);
  int lag = 0;
  EXPECT_GE(testsupport::AlignedSnrDb(e.reference.samples, mix.samples, 4800, &lag), 30.0);
  // Playback waits for 80 ms queued: the second 40 ms packet arrives at 40 ms, so the
  // pulls at 10, 20 and 30 ms are silent.
  EXPECT_EQ(lag, 3 * 480);
  const std::vector<std::string> summary = LinesWith(out, "\"title\":\"receive\"");
  ASSERT_EQ(summary.size(), 1u);
  EXPECT_EQ(Field(summary[0], "lost"), 0);
  EXPECT_EQ(Field(summary[0], "refills"), 0);
}

TEST(ReceiveTool, JitterAndReorderingWithoutLossNeverStall) {
  Encoded e;
  testsupport::Pcm mix;
  const std::string out = e.Receive("--seed 3 --jitter 20 --reorder 0.1", &mix);
  EXPECT_TRUE(LinesWith(out, "audiostuck").empty()) << out;
  const std::vector<std::string> summary = LinesWith(out, "\"title\":\"receive\"");
  ASSERT_EQ(summary.size(), 1u);
  EXPECT_GT(Field(summary[0], "reordered"), 0);
  EXPECT_EQ(Field(summary[0], "refills"), 0);
}

TEST(ReceiveTool, SilenceUnderLossIsAccountedForByLostPacketsAndWaitsForTheStartDelay) {
  Encoded e;
  testsupport::Pcm mix;
  const std::string out = e.Receive("--seed 5 --loss 0.05", &mix);
  const std::vector<std::string> summary = LinesWith(out, "\"title\":\"receive\"");
  ASSERT_EQ(summary.size(), 1u);
  const long lost = Field(summary[0], "lost");
  EXPECT_GT(lost, 0);
  const std::vector<std::string> refills = LinesWith(out, "\"title\":\"refill\"");
  EXPECT_LE(long(refills.size()), lost);
  EXPECT_EQ(long(refills.size()), Field(summary[0], "refills"));
  for (const std::string& refill : refills) {
    EXPECT_GE(Field(refill, "waitms"), 80) << refill;
    EXPECT_GE(Field(refill, "waitms") + 40, Field(refill, "startdelay")) << refill;
  }
}

TEST(ReceiveTool, GapsStallAndTheStallLineWaitsFiveSeconds) {
  Encoded e(5.0);
  testsupport::Pcm mix;
  // The burst after the first gap deepens the buffer: the second gap must be longer.
  const std::string out = e.Receive("--gap 1000:300 --gap 6500:600", &mix);
  const std::vector<std::string> stuck = LinesWith(out, "audiostuck");
  ASSERT_EQ(stuck.size(), 1u) << out;
  EXPECT_EQ(Field(stuck[0], "stmid"), 1);
  EXPECT_EQ(Field(stuck[0], "stuckcount"), 2) << "the first stall waited for the second report";
  EXPECT_GE(Field(stuck[0], "duration"), 5000);
  EXPECT_GE(Field(stuck[0], "stucktime"), 2 * 80);
}

}  // namespace
