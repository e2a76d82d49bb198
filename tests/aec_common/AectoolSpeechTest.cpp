// aectool speech and aectool gate on espeak speech and sox noise.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/SpeechGate.h"
#include "tests/aec_common/SpeechCases.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/TempDir.h"

namespace {

// The fields are grouped by type, not in the order of the printed columns: time and level stand
// between the integers in the output, so the sscanf below must follow the header, not this struct.
struct SpeechLine {
  int frame = 0, tonal = 0, fxStrong = 0, fxOnset = 0, fxWeak = 0, strong = 0, quiet = 0, onset = 0, crest = 0;
  double time = 0, level = 0;
};

// A line that fails to parse is reported yet still kept, with zeros in the fields not read. The
// row count thus stays equal to the number of printed lines, which the caller compares with the
// number of frames.
std::vector<SpeechLine> RunSpeech(const std::string& path) {
  std::istringstream lines(testsupport::ShellOutput(std::string(AECTOOL_PATH) + " speech " + path));
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "frame time tonal level fx_strong fx_onset fx_weak strong quiet onset crest");
  std::vector<SpeechLine> out;
  while (std::getline(lines, line)) {
    SpeechLine s;
    EXPECT_EQ(std::sscanf(line.c_str(), "%d %lf %d %lf %d %d %d %d %d %d %d", &s.frame, &s.time, &s.tonal, &s.level,
                          &s.fxStrong, &s.fxOnset, &s.fxWeak, &s.strong, &s.quiet, &s.onset, &s.crest),
              11)
        << line;
    out.push_back(s);
  }
  return out;
}

TEST(AectoolSpeech, PrintsEveryDetectorsDecisionPerFrame) {
  testsupport::TempDir dir;
  const testsupport::Pcm speech = SpeechAfterQuietNoise(0, 48000);
  ASSERT_FALSE(speech.samples.empty());
  const std::string in = dir / "speech.wav";
  ASSERT_TRUE(testsupport::WriteWav(in, speech));
  const std::vector<SpeechLine> lines = RunSpeech(in);
  // One line per whole frame of 960 samples (20 ms); the integer division leaves out a partial
  // frame at the end.
  ASSERT_EQ(lines.size(), speech.samples.size() / 960);
  int counts[8] = {};
  for (size_t f = 0; f < lines.size(); ++f) {
    const SpeechLine& s = lines[f];
    EXPECT_EQ(s.frame, int(f));
    // 50 frames of 960 samples are 48000, the first second. fxOnset, quiet and crest are not part
    // of the sum, so they may be set during the lead-in.
    if (f < 50) {
      // The lead-in of quiet noise.
      EXPECT_EQ(s.tonal + s.fxStrong + s.fxWeak + s.strong + s.onset, 0) << f;
    }
    const int flags[8] = {s.tonal, s.fxStrong, s.fxOnset, s.fxWeak, s.strong, s.quiet, s.onset, s.crest};
    for (int i = 0; i < 8; ++i) counts[i] += flags[i];
  }
  // Each of the eight flags must be set at least once, so a detector stuck at zero fails. The
  // index in the message is the place in flags, not the printed column: 5 is quiet.
  for (int i = 0; i < 8; ++i) EXPECT_GT(counts[i], 0) << "column " << i << " is set on speech";
  // Noise: no speech decision at all.
  const std::string pink = testsupport::SoxSynthWav("3 pinknoise vol 0.3", 48000, 1);
  ASSERT_FALSE(pink.empty());
  for (const SpeechLine& s : RunSpeech(pink))
    EXPECT_EQ(s.tonal + s.fxStrong + s.fxWeak + s.crest, 0) << s.frame;
}

TEST(AectoolGate, GatesAFileAsTheGateDoes) {
  testsupport::TempDir dir;
  const testsupport::Pcm speech = SpeechAfterQuietNoise(1, 48000);
  ASSERT_FALSE(speech.samples.empty());
  const std::string in = dir / "in.wav", comfort = dir / "comfort.wav", out = dir / "out.wav";
  ASSERT_TRUE(testsupport::WriteWav(in, speech));
  const testsupport::Pcm noise = testsupport::Noise(48000, -50.0, 0.25, 4);
  ASSERT_TRUE(testsupport::WriteWav(comfort, noise));
  ASSERT_EQ(testsupport::Shell(std::string(AECTOOL_PATH) + " gate " + in + " " + comfort + " " + out), 0);
  testsupport::Pcm gated;
  ASSERT_TRUE(testsupport::ReadWav(out, &gated));
  EXPECT_EQ(gated.rate, 48000);
  // The tool writes whole blocks of 480 samples and drops the rest: 48100 input samples would give
  // 48000.
  ASSERT_EQ(gated.samples.size(), speech.samples.size() / 480 * 480);
  // The same gate in this process, the comfort noise repeated.
  SpeechGate gate;
  SpeechGate_Init(&gate);
  SpeechGate_SetEnable(&gate, 1);
  // The gate works in place, so this begins as a copy of the speech. It is cut to the output's
  // length, a multiple of 480, which keeps the last block inside the vector.
  std::vector<int16_t> expected(speech.samples.begin(), speech.samples.begin() + long(gated.samples.size()));
  size_t at = 0;
  for (size_t block = 0; block < expected.size(); block += 480) {
    std::vector<int16_t> alt(480);
    // The position runs on from block to block and wraps at the end of the noise; starting again
    // at each block would give other samples than the tool's.
    for (int16_t& s : alt) s = noise.samples[at++ % noise.samples.size()];
    SpeechGate_Process(&gate, &expected[block], alt.data());
  }
  // The comparison is exact to the sample, so a change in block size, gate state or noise position
  // on either side shows up here.
  EXPECT_EQ(gated.samples, expected);
  EXPECT_EQ(testsupport::ShellOutput("soxi -r " + out), "48000\n");
}

TEST(AectoolSpeech, RefusesOtherRatesAndMissingFiles) {
  testsupport::TempDir dir;
  const std::string tool = AECTOOL_PATH;
  const std::string at16k = testsupport::SoxSynthWav("0.2 sine 440", 16000, 1);
  const std::string at48k = testsupport::SoxSynthWav("0.2 sine 440", 48000, 1);
  const std::string empty = dir / "empty.wav";
  // This file has the right rate but no samples, so the gate run that uses it as comfort noise is
  // refused for having nothing to repeat, not for its rate.
  ASSERT_TRUE(testsupport::WriteWav(empty, testsupport::Pcm{48000, 1, {}}));
  EXPECT_EQ(testsupport::Shell(tool + " speech " + at16k + " >/dev/null 2>&1"), 1);
  EXPECT_EQ(testsupport::Shell(tool + " speech " + (dir / "missing.wav") + " >/dev/null 2>&1"), 1);
  EXPECT_EQ(testsupport::Shell(tool + " speech >/dev/null 2>&1"), 2);
  // The speech is valid here and only the comfort noise has the wrong rate, so this covers the
  // check on the second file.
  EXPECT_EQ(testsupport::Shell(tool + " gate " + at48k + " " + at16k + " " + (dir / "o.wav") + " 2>/dev/null"), 1);
  EXPECT_EQ(testsupport::Shell(tool + " gate " + at48k + " " + empty + " " + (dir / "o.wav") + " 2>/dev/null"), 1);
  EXPECT_EQ(testsupport::Shell(tool + " gate " + at48k + " " + at48k + " 2>/dev/null"), 2);
}

}  // namespace
