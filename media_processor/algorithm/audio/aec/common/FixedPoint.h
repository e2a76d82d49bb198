#pragma once
// Integer primitives of the fixed-point signal path.
#include <cstdint>

// The value limited to the 32-bit range.
int32_t Sat32(int64_t value);
// |value|, limited to 2^31 - 1.
int64_t AbsSat32(int32_t value);
// Left shift that brings |value| to at least 2^30 without leaving 32 bits; 0 for 0.
int16_t NormShift(int32_t value);
// A Q15 sum of products as a sample, clamped to -32761..32760 (the converters' range).
int16_t ClampQ15Sum(int32_t sum);
// The nearest 16-bit sample.
int16_t Sat16(int32_t value);
