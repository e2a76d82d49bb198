#pragma once
// What the transform and filter-bank tests compare with: random frames, the 1920-point
// DFT in double precision packed as the real transform packs it, and a filter-bank
// round trip through window A.
#include <complex>
#include <cstdint>
#include <vector>

namespace transformtest {

using Spectrum = std::vector<std::complex<double>>;

// Samples uniform over the 16-bit range, the same for the same seed.
std::vector<float> RandomFrame(int length, unsigned seed);
// Twice the 1920-point DFT, bin 0 packing twice the DC and twice the 24 kHz sums.
Spectrum ReferenceSpectrum(const std::vector<float>& x);
// Analysis then synthesis, both with window A, of whole frames; output as long as input.
std::vector<int16_t> FilterBankRoundTrip(const std::vector<int16_t>& in);

}  // namespace transformtest
