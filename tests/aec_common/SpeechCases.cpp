/*
 * Mixes a speech fixture over generated noise, and times pitched stretches by parsing the text an
 * external pitch tracker prints.
 */
#include "tests/aec_common/SpeechCases.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "tests/support/TempDir.h"

testsupport::Pcm SpeechAfterQuietNoise(int index, int rate) {
  testsupport::Pcm speech;
  if (!testsupport::ReadWav(testsupport::SpeechWav(index, rate, 1), &speech)) return {};
  const size_t lead = size_t(rate);
  // The extra 0.1 s lets the resize below trim noise; any shortfall would be padded with zeros.
  testsupport::Pcm out =
      testsupport::Noise(rate, -60.0, double(lead + speech.samples.size()) / rate + 0.1, 7 + uint32_t(index));
  out.samples.resize(lead + speech.samples.size());
  // The noise goes on under the speech: no frame of it is digital silence.
  for (size_t i = 0; i < speech.samples.size(); ++i)
    out.samples[lead + i] = int16_t(std::clamp(out.samples[lead + i] + speech.samples[i], -32768, 32767));
  return out;
}

std::vector<VoicedStretch> VoicedStretches(const std::string& path, double minSeconds) {
  // 16 ms, tied to -H 128 in the command.
  constexpr double kHop = 128.0 / 8000.0;
  std::istringstream lines(
      testsupport::ShellOutput("timeout 60 aubiopitch -i '" + path + "' -p yin -l 0.15 -s -40 -B 512 -H 128 2>/dev/null"));
  std::vector<VoicedStretch> stretches;
  double start = -1, last = -1;
  std::string line;
  // Adds one hop because last is where the final voiced hop starts: 1.000 to 1.032 becomes 1.000
  // to 1.048. A negative start means none is open.
  auto close = [&] {
    if (start >= 0 && last + kHop - start >= minSeconds) stretches.push_back({start, last + kHop});
    start = -1;
  };
  while (std::getline(lines, line)) {
    double time = 0, pitch = 0;
    if (std::sscanf(line.c_str(), "%lf %lf", &time, &pitch) != 2) continue;
    if (pitch >= 75.0 && pitch <= 400.0) {
      if (start < 0) start = time;
      last = time;
    } else {
      close();
    }
  }
  // Keeps a stretch still voiced when the output ends.
  close();
  return stretches;
}
