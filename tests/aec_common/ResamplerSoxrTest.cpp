// Every converter against libsoxr at very high quality, on speech and on a sweep in the
// converter's pass band: aligned and scaled by the best single gain, at least 20 dB SNR.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/aec_common/ConverterCases.h"
#include "tests/aec_common/measure/AudioMeasure.h"

namespace {

struct PassBand {
  ConverterRates rates;
  int top;  // Hz
};

// Where each converter's prototype is flat: the quarter band to 0.05 F, the half band
// to 0.125 F, A to 2 kHz, B to 6 kHz at 48 kHz (12 kHz where it runs at 96 kHz).
const PassBand kBands[] = {
    {{12000, 48000}, 2400}, {{24000, 48000}, 6000}, {{48000, 12000}, 2400}, {{48000, 24000}, 6000},
    {{8000, 48000}, 2000},  {{16000, 48000}, 6000}, {{32000, 48000}, 12000}, {{48000, 32000}, 12000},
    {{48000, 16000}, 6000}, {{48000, 8000}, 2000},  {{44100, 48000}, 15000}, {{48000, 44100}, 15000},
};

// A second of speech from half a second in, and a half-second sweep over the whole pass
// band: enough to show a converter that differs from soxr, at a fraction of the cost of
// the alignment over the whole recording.
std::vector<int16_t> Excerpt(const std::vector<int16_t>& samples, int rate) {
  const size_t from = std::min(samples.size(), size_t(rate / 2));
  const size_t to = std::min(samples.size(), from + size_t(rate));
  return std::vector<int16_t>(samples.begin() + long(from), samples.begin() + long(to));
}

TEST(ResamplerAgainstSoxr, SpeechAndASweepInThePassBandKeep20DbSnr) {
  for (const PassBand& band : kBands) {
    const std::vector<int16_t> speech = Excerpt(aecmeasure::SpeechAt(band.rates.from, band.top), band.rates.from);
    const std::vector<int16_t> sweep = aecmeasure::SoxSweep(band.rates.from, band.top, 0.5);
    ASSERT_FALSE(speech.empty()) << "espeak-ng and sox";
    ASSERT_FALSE(sweep.empty()) << "sox";
    for (const auto& [name, signal] : {std::pair{"speech", &speech}, std::pair{"sweep", &sweep}}) {
      const std::vector<int16_t> ours = MakeConverter(band.rates)->Convert(*signal);
      const std::vector<double> reference = aecmeasure::SoxrConvert(*signal, band.rates.from, band.rates.to);
      const aecmeasure::Comparison c = aecmeasure::CompareAligned(ours, reference, 64, band.rates.to / 20);
      std::printf("%-14s %-6s to %5d Hz: SNR %5.1f dB, gain %.4f, delay %6.3f samples\n",
                  RatesName(band.rates).c_str(), name, band.top, c.snrDb, c.gain, c.delay);
      EXPECT_GE(c.snrDb, 20.0) << RatesName(band.rates) << " " << name;
    }
  }
}

}  // namespace
