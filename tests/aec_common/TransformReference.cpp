/*
 * Draws repeatable random frames, computes a 1920-point DFT directly from its defining sum, and
 * sends samples through the filter bank and back. The DFT uses nothing of the transform it is
 * compared with, so the two cannot share an error. The round trip keeps one state per direction
 * and moves one hop at a time.
 */
#include "tests/aec_common/TransformReference.h"

#include <cmath>
#include <memory>
#include <random>

#include "media_processor/algorithm/audio/aec/common/FilterBank.h"
#include "media_processor/algorithm/audio/aec/common/FrequencyTransform.h"

namespace transformtest {

std::vector<float> RandomFrame(int length, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> sample(-32768.0f, 32767.0f);
  std::vector<float> frame(length);
  for (float& v : frame) v = sample(random);
  return frame;
}

Spectrum ReferenceSpectrum(const std::vector<float>& x) {
  Spectrum out(960);
  for (int k = 1; k < 960; ++k) {
    std::complex<double> sum = 0;
    // Reads 1920 samples, so x must hold at least that many.
    for (int n = 0; n < 1920; ++n) sum += double(x[n]) * std::polar(1.0, -2 * M_PI * double(n) * k / 1920);
    out[k] = 2.0 * sum;
  }
  double dc = 0, nyquist = 0;
  for (int n = 0; n < 1920; ++n) {
    dc += x[n];
    nyquist += (n % 2 ? -1.0 : 1.0) * x[n];
  }
  out[0] = {2 * dc, 2 * nyquist};
  return out;
}

std::vector<int16_t> FilterBankRoundTrip(const std::vector<int16_t>& in) {
  auto analysis = std::make_unique<FilterBankState>();
  auto synthesis = std::make_unique<FilterBankState>();
  FilterBank_AnalysisInit(FilterBankWindowA, analysis.get());
  FilterBank_SynthesisInit(FilterBankWindowA, synthesis.get());
  // Starts as zeros, which is what a last partial hop keeps.
  std::vector<int16_t> out(in.size());
  float spectrum[2 * NUMBER_OF_BANDS];
  for (size_t at = 0; at + FILTER_BANK_HOP <= in.size(); at += FILTER_BANK_HOP) {
    FilterBank_Analysis(&in[at], spectrum, analysis.get());
    FilterBank_Synthesis(spectrum, &out[at], synthesis.get());
  }
  return out;
}

}  // namespace transformtest
