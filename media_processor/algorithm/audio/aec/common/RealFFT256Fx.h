#pragma once
// 256-point real transforms of 32-bit integer signals with a block exponent, for the
// fixed-point speech detector. Both normalise their input by a power of two (NormShift
// of the OR of all magnitudes) and work on a stack buffer of 128 complex floats: no
// allocation, any thread. Twiddles are Q15 (1.0 held as 32767/32768); the forward
// transform uses the kernel e^(+j2pi kn/256), the inverse e^(-j2pi kn/256). Callers use
// powers and the inverse of a power spectrum, which do not depend on that sign.
#include <cstdint>

constexpr int REAL_FFT256_SPECTRUM = 258;

// in: 128 pairs (256 samples, even sample first). out: REAL_FFT256_SPECTRUM values:
// out[0] DC, out[1] the 128th (Nyquist) bin, out[2k], out[2k+1] re and im of bin k for
// k = 1..127 (bin 64 at out[128], out[129]), out[256], out[257] the Nyquist bin again as
// (re, 0). Returns e with out x 2^e = (1/256) x the DFT, the scale on which the speech
// detector's level sums, shifted by e + 9, meet its thresholds. in may equal out (room
// for 258).
int16_t RealFFT256Fx_Forward(const int32_t* in, int32_t* out);
// in: a spectrum packed as above (only in[0..255] is read). out: 128 pairs. Returns e
// with out x 2^e = sum over the 256 bins of X[k] e^(-j2pi kn/256), so a forward
// transform followed by this one gives the input back as out x 2^(e1 + e2). in may
// equal out.
int16_t RealFFT256Fx_Inverse(const int32_t* in, int32_t* out);
