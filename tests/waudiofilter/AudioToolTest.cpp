/*
 * Runs the command-line program named by AUDIOTOOL through the shell and judges it by its exit
 * status, printed lines and written WAV. Input comes from speech recordings or sox, which also
 * supplies the reference for conversion. Files made by a test go into its own TempDir.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/AudioFixtures.h"
#include "tests/support/TempDir.h"

namespace {

// The newline ending the last line adds no empty entry, so the size equals the number of lines
// printed; empty text gives an empty vector.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The arguments reach a shell unescaped, so callers put paths in single quotes.
std::string Tool(const std::string& args) { return testsupport::ShellOutput(std::string(AUDIOTOOL) + " " + args); }

TEST(AudioTool, ConvertMatchesSox) {
  testsupport::TempDir dir;
  const std::string input = testsupport::SpeechWav(1, 44100, 2);
  ASSERT_FALSE(input.empty());
  ASSERT_EQ(testsupport::Shell(std::string(AUDIOTOOL) + " convert '" + input + "' '" + (dir / "out.wav") + "' 16000 1"), 0);
  testsupport::Pcm ours, reference, source;
  ASSERT_TRUE(testsupport::ReadWav(dir / "out.wav", &ours));
  ASSERT_TRUE(testsupport::ReadWav(input, &source));
  ASSERT_TRUE(testsupport::ReadWav(testsupport::SoxConvertWav(input, 16000, 1), &reference));
  EXPECT_EQ(ours.rate, 16000);
  EXPECT_EQ(ours.channels, 1);
  // 882 frames at 44.1 kHz become 320 at 16 kHz, and a partial last block is dropped: 100000
  // frames would give 113 * 320 = 36160.
  EXPECT_EQ(ours.Frames(), source.Frames() / 882 * 320) << "every whole 20 ms block converted";
  EXPECT_GE(testsupport::AlignedSnrDb(reference.samples, ours.samples, 512), 30.0);
}

TEST(AudioTool, LevelPerTenMilliseconds) {
  const std::string tone = testsupport::SoxSynthWav("0.5 sine 1000 vol -40dB", 16000, 1);
  const std::vector<std::string> levels = Lines(Tool("level '" + tone + "'"));
  // 8000 samples in steps of 160. Without this check, empty output would pass the loop below.
  ASSERT_EQ(levels.size(), 50u);
  // The sampled sine's mean absolute value is 206 (sox stat: mean norm 0.00629):
  // 20 log10(206 / 32768) + 96 = 51.97, so d = 51 and (5100 - 2000) / 76 = 40.
  for (const std::string& level : levels) EXPECT_EQ(level, "40");
}

TEST(AudioTool, VadMarksTheSilenceAfterSpeech) {
  testsupport::TempDir dir;
  testsupport::Pcm speech;
  ASSERT_TRUE(testsupport::ReadWav(testsupport::SpeechWav(0, 16000, 1), &speech));
  ASSERT_TRUE(testsupport::WriteWav(dir / "talk.wav", testsupport::WithSilence(speech, 6)));
  const std::vector<std::string> lines = Lines(Tool("vad '" + (dir / "talk.wav") + "'"));
  // One line per 320 samples; the six seconds of silence alone give 300, so front() and back()
  // have a line to read.
  ASSERT_EQ(lines.size(), (speech.samples.size() + 6 * 16000) / 320);
  EXPECT_EQ(lines.front(), "0 0");
  EXPECT_EQ(lines.back(), std::to_string(lines.size() - 1) + " 1");
}

TEST(AudioTool, WavCheck) {
  testsupport::TempDir dir;
  EXPECT_EQ(Tool("wavcheck '" + testsupport::SoxSynthWav("0.1 sine 440", 44100, 2) + "'"), "accepted 44100 2\n");
  ASSERT_EQ(testsupport::Shell("sox -n -r 22050 -c 1 -b 16 '" + (dir / "odd.wav") + "' synth 0.1 sine 440"), 0);
  EXPECT_EQ(Tool("wavcheck '" + (dir / "odd.wav") + "'"), "rejected\n");
  EXPECT_EQ(Tool("wavcheck '" + (dir / "missing.wav") + "'"), "rejected\n");
}

}  // namespace
