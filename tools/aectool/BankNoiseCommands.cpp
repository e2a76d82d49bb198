/*
 * Implements two command-line checks of the echo canceller's signal blocks. One sends a recording
 * through the analysis and synthesis filter bank and writes the result aligned with the input; the
 * other tracks noise over the analysed spectrum and prints averages per bin band. Both work hop by
 * hop on filter states that carry history, so hops must be fed in order. They return 2 for wrong
 * usage, 1 for a file error and 0 on success.
 */
#include "tools/aectool/BankNoiseCommands.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/FilterBank.h"
#include "media_processor/algorithm/audio/aec/common/NoisePSD.h"
#include "media_processor/algorithm/audio/aec/common/FrequencyTransform.h"
#include "tools/aectool/Wav.h"
#include "tools/aectool/WavInput.h"

namespace aectool {
namespace {

constexpr uint32_t kBankRate = 48000;
constexpr int kBankDelay = 2880;
// Exclusive ends of the echo canceller's six bin bands, which start at LOW_BIN.
constexpr int kBandEnds[] = {12, 24, 60, 140, 280, 959};

}  // namespace

int RunBank(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr,
                 "usage: aectool bank in.wav out.wav\n"
                 "  48 kHz mono through the analysis and synthesis filter bank; the output is\n"
                 "  aligned with the input (the bank's 2880-sample delay taken out)\n");
    return 2;
  }
  WavAudio input;
  if (!ReadMonoWav(argv[0], kBankRate, &input)) return 1;
  // Zeros behind the input let its end come out; the output drops the delay.
  std::vector<int16_t> padded(input.samples);
  // Adds the delay and rounds up to whole hops. With hops of 960 samples, an input of 1000 needs
  // 3880 and gets 4800.
  padded.resize((padded.size() + kBankDelay + FILTER_BANK_HOP - 1) / FILTER_BANK_HOP * FILTER_BANK_HOP);
  std::vector<int16_t> out(padded.size());
  // Analysis and synthesis keep separate histories, so each direction needs its own state.
  auto analysis = std::make_unique<FilterBankState>();
  auto synthesis = std::make_unique<FilterBankState>();
  FilterBank_AnalysisInit(FilterBankWindowA, analysis.get());
  FilterBank_SynthesisInit(FilterBankWindowA, synthesis.get());
  float spectrum[2 * NUMBER_OF_BANDS];
  for (size_t at = 0; at < padded.size(); at += FILTER_BANK_HOP) {
    FilterBank_Analysis(&padded[at], spectrum, analysis.get());
    FilterBank_Synthesis(spectrum, &out[at], synthesis.get());
  }
  // The padding guarantees at least input length plus delay, so this range stays inside the
  // output.
  const WavAudio output{kBankRate, 1,
                        std::vector<int16_t>(out.begin() + kBankDelay, out.begin() + kBankDelay + input.samples.size())};
  std::string error;
  if (!WriteWav(argv[1], output, &error)) {
    std::fprintf(stderr, "aectool: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

int RunNoise(int argc, char** argv) {
  if (argc != 1) {
    std::fprintf(stderr,
                 "usage: aectool noise in.wav\n"
                 "  tracks the noise of every 20 ms frame of 48 kHz mono (never held) and prints,\n"
                 "  per bin band, the final mean noise power, threshold and inverse gain as CSV\n");
    return 2;
  }
  WavAudio input;
  if (!ReadMonoWav(argv[0], kBankRate, &input)) return 1;
  auto analysis = std::make_unique<FilterBankState>();
  auto noise = std::make_unique<NoisePSDState>();
  auto floor = std::make_unique<NoiseFloorState>();
  FilterBank_AnalysisInit(FilterBankWindowA, analysis.get());
  NoisePSD_Init(noise.get());
  NoiseFloor_Init(floor.get());
  float spectrum[2 * NUMBER_OF_BANDS];
  float power[NUMBER_OF_BANDS];
  // Only whole hops are read, so a shorter remainder at the end is left out. An input below one
  // hop prints the tables as initialised.
  for (size_t at = 0; at + FILTER_BANK_HOP <= input.samples.size(); at += FILTER_BANK_HOP) {
    FilterBank_Analysis(&input.samples[at], spectrum, analysis.get());
    for (int k = 0; k < NUMBER_OF_BANDS; ++k)
      power[k] = spectrum[2 * k] * spectrum[2 * k] + spectrum[2 * k + 1] * spectrum[2 * k + 1];
    NoisePSD(power, 0, NUMBER_OF_BANDS, noise.get());
    // Must follow NoisePSD, whose fresh estimate it reads to update the threshold and gain tables.
    NoiseFloor(noise->noise, NUMBER_OF_BANDS, floor.get());
  }
  std::printf("first_bin,end_bin,noise,threshold,inverse_gain\n");
  int first = LOW_BIN;
  for (int end : kBandEnds) {
    double n = 0, t = 0, g = 0;
    for (int k = first; k < end; ++k) {
      n += noise->noise[k];
      t += floor->threshold[k];
      g += floor->inverseGain[k];
    }
    const int count = end - first;
    std::printf("%d,%d,%.6g,%.6g,%.6g\n", first, end, n / count, t / count, g / count);
    // Bands join without gap or overlap: the second covers bins 12 to 23, the third 24 to 59.
    first = end;
  }
  return 0;
}

}  // namespace aectool
