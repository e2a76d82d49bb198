#pragma once
// Vector forms of the spectral transforms' and the filter bank's inner loops, one set per
// vector level (AecSimd.h). They compute the same definitions as the plain code of
// FrequencyTransform.cpp and FilterBank.cpp, in another order of operations, so results
// agree within single-precision error. No allocation; the tables are the shared ones.
#include <cstdint>

#include "media_processor/algorithm/audio/aec/common/AecSimd.h"

struct TransformKernels {
  // Y[k] = sum X[n] e^(-j2pi nk/960), unscaled; `in` and `out` may be one.
  void (*forward960)(const float* in, float* out);
  // data[i] = conj(data[i]) * scale over `count` complex values (count a multiple of 4).
  void (*conjugateScaled)(float* data, int count, float scale);
  // The real transform's split of RealFFT_1920, in place: direction 1 from Z to the
  // spectrum, -1 from the spectrum back to Z (bins 1..959; the caller does 0 and 480).
  void (*splitForward)(float* z);
  void (*splitInverse)(float* s);
  // e[n] = x[n] - 0.9 x[n-1] for 960 samples, x[-1] = previous.
  void (*preEmphasis)(const int16_t* x, float previous, float* e);
  // out[m] = sum over q < 3 of segment[half + 2q][n] * window[half + 2q][n], both halves.
  void (*fold)(float* const* segment, const float* const* window, float* out);
  // segment[i][n] += window[i][n] * v[960 (i % 2) + n] for the six segments.
  void (*overlapAdd)(float* const* segment, const float* const* window, const float* v);
  // y[n] = acc[n] + 0.9 y[n-1], y[-1] = previous, stored saturated and truncated to 16 bits;
  // returns y[959].
  float (*deEmphasis)(const float* acc, float previous, int16_t* out);
};

extern const TransformKernels kTransformKernelsSse2;
extern const TransformKernels kTransformKernelsAvx2;

// The kernels of the level in use; null for the plain path.
inline const TransformKernels* CurrentTransformKernels() {
  switch (AecSimd_Current()) {
    case AecSimd::Avx2: return &kTransformKernelsAvx2;
    case AecSimd::Sse2: return &kTransformKernelsSse2;
    default: return nullptr;
  }
}
