/*
 * Computes the twiddle factors and the bit-reversal order in one constructor, run by the static
 * inside SharedTransformTables. Callers share that single object through a const reference.
 */
#include "media_processor/algorithm/audio/aec/common/TransformTables.h"

#include <cmath>

namespace {

// e^(-j 2 pi k / n), computed in double and rounded once.
void SetTwiddle(float* out, int k, int n) {
  const double angle = -2.0 * M_PI * k / n;
  out[0] = static_cast<float>(std::cos(angle));
  out[1] = static_cast<float>(std::sin(angle));
}

struct BuiltTables : TransformTables {
  // Value-initialising the base zeroes it before the loops fill it.
  BuiltTables() : TransformTables() {
    for (int k = 0; k < 480; ++k) SetTwiddle(split1920[k], k, 1920);
    for (int a = 0; a < 15; ++a)
      for (int b = 0; b < 64; ++b) SetTwiddle(twiddle960[a][b], a * b, 960);
    for (int a = 0; a < 3; ++a)
      for (int kb = 0; kb < 5; ++kb) SetTwiddle(twiddle15[a][kb], a * kb, 15);
    for (int k = 0; k < 32; ++k) SetTwiddle(fft64[k], k, 64);
    for (int k = 0; k < 64; ++k) SetTwiddle(split128[k], k, 128);
    for (int i = 0; i < 64; ++i) {
      int r = 0;
      // Bit 0 moves to bit 5, bit 1 to bit 4 and so on: 1 becomes 32, and 6 (000110) becomes 24
      // (011000).
      for (int bit = 0; bit < 6; ++bit) r |= ((i >> bit) & 1) << (5 - bit);
      reverse64[i] = static_cast<uint8_t>(r);
    }
    // The factor for r = 0 is 1 and is not stored, so r sits at index r - 1.
    for (int p = 0; p < 16; ++p)
      for (int r = 1; r <= 3; ++r) SetTwiddle(radix4Of64[p][r - 1], p * r, 64);
    for (int p = 0; p < 4; ++p)
      for (int r = 1; r <= 3; ++r) SetTwiddle(radix4Of16[p][r - 1], p * r, 16);
  }
};

}  // namespace

const TransformTables& SharedTransformTables() {
  static const BuiltTables tables;
  return tables;
}
