// audiodev engine: the audio engine on a virtual room. An espeak-ng far end plays through
// a decaying room response 30 ms late into the microphone, and a second voice speaks
// there from the fifth second: the capture callback's frames have the echo taken out while
// the far end talks alone, and keep the near-end voice.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tools/aectool/Wav.h"

namespace {

std::string AudiodevEngine(const std::string& args) { return std::string(AUDIODEV) + " engine " + args; }

bool Speak(const std::string& voice, const std::string& text, const std::string& path, const std::string& pad) {
  return testsupport::Shell("espeak-ng -v " + voice + " --stdout '" + text +
                            "' | sox -t wav - -r 48000 -b 16 -e signed -c 1 " + path + " " + pad) == 0;
}

double EnergyFrom(const std::vector<int16_t>& x, size_t from) {
  double sum = 0;
  for (size_t i = from; i < x.size(); ++i) sum += double(x[i]) * x[i];
  return sum;
}

TEST(AudiodevEngine, EchoIsReducedAndTheNearEndKept) {
  testsupport::TempDir dir;
  ASSERT_TRUE(Speak("en",
                    "The quick brown fox jumps over the lazy dog. She sells sea shells by the sea shore. "
                    "Peter piper picked a peck of pickled peppers.",
                    dir / "far.wav", ""));
  ASSERT_TRUE(Speak("en+f3", "Hello there, can you hear me now? I am the near end talker.", dir / "near.wav",
                    "pad 5 0"));
  aectool::WavAudio room{48000, 1, {}};
  std::mt19937 random(7);
  std::uniform_real_distribution<double> spread(-1.0, 1.0);
  room.samples.push_back(16384);
  for (int i = 1; i < 480; ++i) room.samples.push_back(int16_t(6500 * std::exp(-i / 80.0) * spread(random)));
  std::string reason;
  ASSERT_TRUE(aectool::WriteWav(dir / "ir.wav", room, &reason)) << reason;

  const std::string output = testsupport::ShellOutput(
      AudiodevEngine("--backend virtual --far " + dir / "far.wav" + " --near " + dir / "near.wav" + " --response " +
                     dir / "ir.wav" + " --delay 30 --out " + dir / "sent.wav 2>/dev/null"));
  std::vector<double> erle;
  const std::regex line(R"(second (\d+): mic .* dB, sent .* dB, ERLE (-?[0-9.]+) dB)");
  std::istringstream lines(output);
  for (std::string text; std::getline(lines, text);) {
    std::smatch match;
    if (std::regex_search(text, match, line)) erle.push_back(std::stod(match[2]));
  }
  ASSERT_GE(erle.size(), 6u) << output;
  // Seconds 1..3 after the muted start: the far end talks alone.
  for (int second = 0; second < 3; ++second) EXPECT_GT(erle[second], 15.0) << output;

  aectool::WavAudio sent, near;
  ASSERT_TRUE(aectool::ReadWav(dir / "sent.wav", &sent, &reason)) << reason;
  ASSERT_TRUE(aectool::ReadWav(dir / "near.wav", &near, &reason)) << reason;
  // The near-end voice (from 5 s on) reaches the callback at most 10 dB down.
  const double nearEnergy = EnergyFrom(near.samples, 5 * 48000);
  const double sentEnergy = EnergyFrom(sent.samples, 5 * 48000 - 4800);
  EXPECT_GT(sentEnergy, nearEnergy / 10) << output;
}

TEST(AudiodevEngine, RefusesMissingOrUnsuitableInputs) {
  testsupport::TempDir dir;
  aectool::WavAudio stereo{48000, 2, std::vector<int16_t>(9600)};
  std::string reason;
  ASSERT_TRUE(aectool::WriteWav(dir / "stereo.wav", stereo, &reason));
  const struct {
    std::string args;
    int status;
  } cases[] = {
      {"--backend alsa --far x.wav --near y.wav --out z.wav", 2},
      {"--backend virtual --near " + dir / "stereo.wav" + " --out " + dir / "z.wav", 2},
      {"--backend virtual --far " + dir / "missing.wav" + " --near " + dir / "stereo.wav" + " --out " + dir / "z.wav",
       1},
      {"--backend virtual --far " + dir / "stereo.wav" + " --near " + dir / "stereo.wav" + " --out " + dir / "z.wav",
       1},
  };
  for (const auto& c : cases) {
    const int status = testsupport::Shell(AudiodevEngine(c.args) + " >/dev/null 2>&1");
    EXPECT_EQ(status, c.status) << c.args;
  }
}

}  // namespace
