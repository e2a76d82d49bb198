// aectool resample on WAV files made by sox.
#include <gtest/gtest.h>

#include "tests/aec_common/ConverterCases.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/TempDir.h"

namespace {

// Read with the shared fixtures' reader, not the tool's own.
testsupport::Pcm ReadMono(const std::string& path) {
  testsupport::Pcm pcm;
  EXPECT_TRUE(testsupport::ReadWav(path, &pcm)) << path;
  EXPECT_EQ(pcm.channels, 1) << path;
  return pcm;
}

TEST(AectoolResample, ConvertsAFileWithEachConverter) {
  testsupport::TempDir dir;
  for (const ConverterRates& rates : AllConverters()) {
    // The input is named after its source rate, while out.wav is reused by each pass, so a pass
    // has to read it back before the next one starts.
    const std::string in = dir / ("in" + std::to_string(rates.from) + ".wav");
    const std::string out = dir / "out.wav";
    ASSERT_EQ(testsupport::Shell("sox -D -n -r " + std::to_string(rates.from) +
                                 " -b 16 -c 1 -e signed " + in + " synth 0.5 sine 440 vol 0.5"),
              0);
    ASSERT_EQ(testsupport::Shell(std::string(AECTOOL_PATH) + " resample --from " + std::to_string(rates.from) +
                                 " --to " + std::to_string(rates.to) + " " + in + " " + out),
              0)
        << RatesName(rates);
    const testsupport::Pcm input = ReadMono(in);
    const testsupport::Pcm output = ReadMono(out);
    EXPECT_EQ(output.rate, rates.to);
    // The expected samples come from running the library's converter on the file as read back, so
    // how sox rounded the sine does not matter: tool and library start from the same samples and
    // must agree exactly.
    EXPECT_EQ(output.samples, MakeConverter(rates)->Convert(input.samples)) << RatesName(rates);
    // sox reads what the tool wrote.
    EXPECT_EQ(testsupport::ShellOutput("soxi -r " + out), std::to_string(rates.to) + "\n");
  }
}

TEST(AectoolResample, RefusesRatesWithoutAConverterAndFilesAtAnotherRate) {
  testsupport::TempDir dir;
  const std::string in = dir / "in.wav";
  ASSERT_EQ(testsupport::Shell("sox -D -n -r 16000 -b 16 -c 1 " + in + " synth 0.1 sine 440"), 0);
  const std::string tool = std::string(AECTOOL_PATH) + " resample ";
  // The file holds 16000 Hz. This call asks for a target rate without a converter, the next claims
  // 8000 Hz for the same file, and the last names an input that does not exist. A non-zero exit
  // status is what counts in each.
  EXPECT_NE(testsupport::Shell(tool + "--from 16000 --to 22050 " + in + " " + (dir / "o.wav") + " 2>/dev/null"), 0);
  EXPECT_NE(testsupport::Shell(tool + "--from 8000 --to 48000 " + in + " " + (dir / "o.wav") + " 2>/dev/null"), 0);
  EXPECT_NE(testsupport::Shell(tool + "--from 16000 --to 48000 " + (dir / "missing.wav") + " " + (dir / "o.wav") +
                               " 2>/dev/null"),
            0);
}

TEST(AectoolResample, ReportsAnOutputItCouldNotWrite) {
  testsupport::TempDir dir;
  const std::string in = dir / "in.wav";
  // 0.01 s at 16000 Hz is 160 samples, about 480 after conversion to 48000 Hz, or 960 bytes at 16
  // bits each. /dev/full can be opened, but writes to it fail as on a full disk.
  ASSERT_EQ(testsupport::Shell("sox -D -n -r 16000 -b 16 -c 1 " + in + " synth 0.01 sine 440"), 0);
  // A short file fits the stream's buffer: the write fails only when it is flushed.
  EXPECT_NE(testsupport::Shell(std::string(AECTOOL_PATH) + " resample --from 16000 --to 48000 " + in +
                               " /dev/full 2>/dev/null"),
            0);
}

}  // namespace
