#pragma once
// The constant tables of the spectral transforms, built once (on first use, thread-safe)
// and only read afterwards; shared by the plain and the vector paths. Complex values are
// (re, im) pairs.
#include <cstdint>

struct TransformTables {
  float split1920[480][2];                // e^(-j2pi k/1920), the real-transform split
  alignas(32) float twiddle960[15][64][2];  // e^(-j2pi a b/960), between the 15- and 64-point stages
  float twiddle15[3][5][2];               // e^(-j2pi a kb/15), inside the 15-point stage
  float fft64[32][2];                     // e^(-j2pi k/64)
  float split128[64][2];                  // e^(-j2pi k/128)
  uint8_t reverse64[64];                  // bit reversal of 6 bits
  // The radix-4 passes of the vector 64-point transform: e^(-j2pi p r/n) for r = 1, 2, 3.
  float radix4Of64[16][3][2];
  float radix4Of16[4][3][2];
};

const TransformTables& SharedTransformTables();
