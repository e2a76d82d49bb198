// Gains of every converter at pass-band and stop-band frequencies, measured on tones made
// by sox. A stop-band tone is measured where it lands in the output: an up-converter's
// image, or a down-converter's alias.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tests/aec_common/ConverterCases.h"
#include "tests/aec_common/measure/AudioMeasure.h"

namespace {

struct ToneCase {
  ConverterRates rates;
  int repeat;  // times each input is repeated before the filter (1 for plain down-conversion)
  int tone;    // Hz at the input
  int heard;   // Hz where it is measured at the output
  double lowDb, highDb;
};

// The droop of repeating each input `repeat` times, at `hz` on the filter's rate.
double HoldDb(int repeat, int inputRate, int hz) {
  if (repeat == 1) return 0;
  const double filterRate = double(repeat) * inputRate;
  const double x = std::numbers::pi * hz / filterRate;
  return 20 * std::log10(std::abs(std::sin(repeat * x) / (repeat * std::sin(x))));
}

// Pass-band figures are the prototype's, on top of the hold's droop; stop-band figures
// are ceilings (-99 stands for "no floor").
const ToneCase kCases[] = {
    // Up by 4 (quarter band, F = 48 kHz): -3.7 dB at 0.1 F, -67 dB from 0.2 F.
    {{12000, 48000}, 4, 1000, 1000, -0.1, 0.1},
    {{12000, 48000}, 4, 4800, 4800, -4.2, -3.2},
    {{12000, 48000}, 4, 2000, 10000, -200, -67},
    {{12000, 48000}, 4, 2000, 14000, -200, -67},
    // Up by 2 (half band): flat to 0.125 F, -1 dB at 0.2 F, -59 dB from 0.3 F.
    {{24000, 48000}, 2, 6000, 6000, -0.1, 0.1},
    {{24000, 48000}, 2, 9600, 9600, -1.5, -0.5},
    {{24000, 48000}, 2, 4000, 20000, -200, -59},
    // Down by 4 and by 2.
    {{48000, 12000}, 1, 1000, 1000, -0.1, 0.1},
    {{48000, 12000}, 1, 4800, 4800, -4.2, -3.2},
    {{48000, 12000}, 1, 10000, 2000, -200, -67},
    {{48000, 12000}, 1, 20000, 4000, -200, -67},
    {{48000, 24000}, 1, 6000, 6000, -0.1, 0.1},
    {{48000, 24000}, 1, 9600, 9600, -1.5, -0.5},
    {{48000, 24000}, 1, 15000, 9000, -200, -59},
    {{48000, 24000}, 1, 20000, 4000, -200, -59},
    // x6 (prototype A at 48 kHz): 0 dB to 2 kHz, -2.4 dB at 3 kHz, -55 dB from 6 kHz.
    {{8000, 48000}, 6, 1000, 1000, -0.1, 0.1},
    {{8000, 48000}, 6, 2000, 2000, -0.1, 0.1},
    {{8000, 48000}, 6, 3000, 3000, -2.9, -1.9},
    {{8000, 48000}, 6, 1000, 7000, -200, -55},
    {{8000, 48000}, 6, 1000, 9000, -200, -55},
    // x3 (prototype B at 48 kHz): within 0.25 dB to 6 kHz, -67 dB from 12 kHz.
    {{16000, 48000}, 3, 3000, 3000, -0.25, 0.25},
    {{16000, 48000}, 3, 6000, 6000, -0.25, 0.25},
    {{16000, 48000}, 3, 3000, 13000, -200, -67},
    {{16000, 48000}, 3, 3000, 19000, -200, -67},
    // x3/2: prototype B on 96 kHz, so flat to 12 kHz and -67 dB from 24 kHz; the images
    // at 29 and 35 kHz fold to 19 and 13 kHz.
    {{32000, 48000}, 3, 6000, 6000, -0.25, 0.25},
    {{32000, 48000}, 3, 12000, 12000, -0.25, 0.25},
    {{32000, 48000}, 3, 3000, 19000, -200, -67},
    {{32000, 48000}, 3, 3000, 13000, -200, -67},
    // x2/3: B on 96 kHz; the image at 43 kHz folds to 11 kHz; a 20 kHz input lies in
    // the transition (below -31 dB from 16 kHz) and folds to 12 kHz.
    {{48000, 32000}, 2, 6000, 6000, -0.25, 0.25},
    {{48000, 32000}, 2, 12000, 12000, -0.25, 0.25},
    {{48000, 32000}, 2, 5000, 11000, -200, -67},
    {{48000, 32000}, 2, 20000, 12000, -200, -31},
    // /3 (B): -31 dB at 8 kHz, -67 dB from 12 kHz, which fold to 8, 4 and 2 kHz.
    {{48000, 16000}, 1, 1000, 1000, -0.25, 0.25},
    {{48000, 16000}, 1, 6000, 6000, -0.25, 0.25},
    {{48000, 16000}, 1, 9000, 7000, -200, -31},
    {{48000, 16000}, 1, 12000, 4000, -200, -67},
    {{48000, 16000}, 1, 14000, 2000, -200, -67},
    {{48000, 16000}, 1, 20000, 4000, -200, -67},
    // /6 (A): alias of 6 kHz and above at least 55 dB down.
    {{48000, 8000}, 1, 1000, 1000, -0.1, 0.1},
    {{48000, 8000}, 1, 2000, 2000, -0.1, 0.1},
    {{48000, 8000}, 1, 3000, 3000, -2.9, -1.9},
    {{48000, 8000}, 1, 6000, 2000, -200, -55},
    {{48000, 8000}, 1, 7000, 1000, -200, -55},
    {{48000, 8000}, 1, 10000, 2000, -200, -55},
    // 44.1 <-> 48 kHz: a gain of about 0.958 (-0.37 dB), flat through the speech band.
    {{44100, 48000}, 1, 1000, 1000, -0.6, -0.15},
    {{44100, 48000}, 1, 10000, 10000, -0.8, 0.0},
    {{48000, 44100}, 1, 1000, 1000, -0.6, -0.15},
    {{48000, 44100}, 1, 10000, 10000, -0.8, 0.0},
};

TEST(ResamplerResponse, SoxTonesMeetThePrototypesFigures) {
  for (const ToneCase& c : kCases) {
    const std::vector<int16_t> tone = aecmeasure::SoxTone(c.rates.from, c.tone, 1.2, 0.5);
    ASSERT_FALSE(tone.empty()) << "sox";
    auto converter = MakeConverter(c.rates);
    const std::vector<int16_t> out = converter->Convert(tone);
    const double amplitude = aecmeasure::ToneAmplitude(out, c.rates.to, c.heard, c.rates.to / 10);
    const double db = 20 * std::log10(amplitude / 0.5 + 1e-12);
    // Pass-band figures ride on the hold's droop at the tone.
    const double hold = c.heard == c.tone ? HoldDb(c.repeat, c.rates.from, c.tone) : 0;
    std::printf("%-14s %5d Hz heard at %5d Hz: %7.2f dB (hold %5.2f)\n", RatesName(c.rates).c_str(), c.tone, c.heard,
                db, hold);
    EXPECT_GE(db, c.lowDb + hold) << RatesName(c.rates) << " " << c.tone << " Hz at " << c.heard;
    EXPECT_LE(db, c.highDb + hold) << RatesName(c.rates) << " " << c.tone << " Hz at " << c.heard;
  }
}

}  // namespace
