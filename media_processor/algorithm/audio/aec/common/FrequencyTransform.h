#pragma once
// The echo canceller's spectral domain: 20 ms frames of 960 samples at 48 kHz become
// spectra of 960 complex bins of 25 Hz. Bins 1..959 hold twice the 1920-point DFT of the
// real samples; bin 0 packs twice the DC sum (re) and twice the 24 kHz sum (im).
// Plain functions on caller memory: any thread, no allocation; the twiddle tables are
// built once on first use and only read afterwards. The 1920- and 960-point transforms run
// on the vector level of AecSimd_Current() (the same values within single-precision error).
#include <cstdint>

constexpr int NUMBER_OF_BANDS = 960;
constexpr int LOW_BIN = 2;  // consumers leave bins 0 and 1 alone

struct SpectrumBin {
  float re;
  float im;
};

// direction 1: 1920 real samples -> 960 bins; -1: 960 bins -> 1920 samples (exact
// inverse). In both directions `input` is scratch afterwards.
void RealFFT_1920(float* input, float* output, int direction);
// direction 1: Y[k] = sum X[n] e^(-j2pi nk/960), unscaled; -1: the inverse scaled by
// 1/3840, which makes RealFFT_1920 exact for its doubled spectra. -1 negates the imaginary
// parts of `input` in place. `input` and `output` (960 interleaved pairs each) may be one.
void ComplexFFT_960(float* input, float* output, int direction);

// In place on 128 reals. Layout: data[0] DC, data[1] the 64th bin (both real),
// data[2k], data[2k+1] re and im of bin k = 1..63. direction 1 scales by 1/64;
// direction -1 is its exact inverse.
void RealFFT_128(float* data, int direction);
// In place on 64 interleaved complex values, unscaled: direction 1 with e^(-j...),
// -1 with e^(+j...).
void ComplexFFT_64(float* data, int direction);
