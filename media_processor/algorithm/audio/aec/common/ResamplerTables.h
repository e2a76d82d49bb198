#pragma once
// Coefficient tables of the fixed-point resamplers, designed by design_resampler_tables.py
// (which writes ResamplerTables.cpp; regenerate rather than edit). Read-only data.
#include <cstdint>

// 48-tap linear-phase low-pass prototypes of the 2x and 4x converters: tap 0 is zero,
// tap i equals tap 48 - i, the taps sum to 1. Frequencies below as fractions of the
// higher rate F.
extern const float kResampler2x4xQuarterBand[48];  // 4x: -3.7 dB at 0.1 F, -67 dB from 0.2 F
extern const float kResampler2x4xHalfBand[48];     // 2x: flat to 0.125 F, -1 dB at 0.2 F, -59 dB from 0.3 F

// 64-tap prototypes of the factor-3 converters at 48 kHz: tap 0 is zero, tap i equals
// tap 64 - i, the taps sum to 1.
extern const float ResamplerPrototypeA[64];  // for 8 kHz: -17 dB at 4 kHz, -55 dB from 6 kHz
extern const float ResamplerPrototypeB[64];  // for 16 kHz: flat to 6 kHz, -67 dB from 12 kHz

// 44.1 <-> 48 kHz interpolators in Q15: output phase k of a block reads 16 history
// samples ending at Start[k]; each phase's taps sum to about 31400.
extern const int16_t kRate441To48Start[160];
extern const int16_t kRate441To48Taps[160][16];
extern const int16_t kRate48To441Start[147];
extern const int16_t kRate48To441Taps[147][16];
