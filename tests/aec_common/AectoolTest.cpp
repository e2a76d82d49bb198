// aectool resample on WAV files made by sox.
#include <gtest/gtest.h>

#include "tests/aec_common/ConverterCases.h"
#include "tests/aec_common/measure/AudioMeasure.h"
#include "tests/support/TempDir.h"
#include "tools/aectool/WavFile.h"

namespace {

WavAudio ReadWav(const std::string& path) {
  const std::string image = testsupport::ReadFile(path);
  WavAudio audio;
  std::string error;
  EXPECT_TRUE(ParseWav(reinterpret_cast<const uint8_t*>(image.data()), image.size(), &audio, &error)) << error;
  return audio;
}

TEST(AectoolResample, ConvertsAFileWithEachConverter) {
  testsupport::TempDir dir;
  for (const ConverterRates& rates : AllConverters()) {
    const std::string in = dir / ("in" + std::to_string(rates.from) + ".wav");
    const std::string out = dir / "out.wav";
    ASSERT_EQ(testsupport::Shell("sox -D -n -r " + std::to_string(rates.from) +
                                 " -b 16 -c 1 -e signed " + in + " synth 0.5 sine 440 vol 0.5"),
              0);
    ASSERT_EQ(testsupport::Shell(std::string(AECTOOL_PATH) + " resample --from " + std::to_string(rates.from) +
                                 " --to " + std::to_string(rates.to) + " " + in + " " + out),
              0)
        << RatesName(rates);
    const WavAudio input = ReadWav(in);
    const WavAudio output = ReadWav(out);
    EXPECT_EQ(output.rate, rates.to);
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
  EXPECT_NE(testsupport::Shell(tool + "--from 16000 --to 22050 " + in + " " + (dir / "o.wav") + " 2>/dev/null"), 0);
  EXPECT_NE(testsupport::Shell(tool + "--from 8000 --to 48000 " + in + " " + (dir / "o.wav") + " 2>/dev/null"), 0);
  EXPECT_NE(testsupport::Shell(tool + "--from 16000 --to 48000 " + (dir / "missing.wav") + " " + (dir / "o.wav") +
                               " 2>/dev/null"),
            0);
}

TEST(AectoolResample, ReportsAnOutputItCouldNotWrite) {
  testsupport::TempDir dir;
  const std::string in = dir / "in.wav";
  ASSERT_EQ(testsupport::Shell("sox -D -n -r 16000 -b 16 -c 1 " + in + " synth 0.01 sine 440"), 0);
  // A short file fits the stream's buffer: the write fails only when it is flushed.
  EXPECT_NE(testsupport::Shell(std::string(AECTOOL_PATH) + " resample --from 16000 --to 48000 " + in +
                               " /dev/full 2>/dev/null"),
            0);
}

}  // namespace
