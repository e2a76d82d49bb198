#pragma once
// Which vector instructions the echo canceller's transforms, filter bank and converters
// use. The level is chosen once, at start-up, from what the processor offers and the
// setting below; a lower level may be forced (the tests check that every level gives the
// same output). Any
// thread may read it; change it only while no transform or converter runs.
enum class AecSimd : int {
  Scalar = 0,  // plain C++
  Sse2 = 1,    // 128-bit vectors, always present on x86-64
  Avx2 = 2,    // 256-bit vectors with fused multiply-add
};

// The highest level this processor runs.
AecSimd AecSimd_Best();
// The level the setting CORVA_AEC_SIMD ("scalar", "sse2"; anything else: `best`) asks for,
// never above `best`. Read once, when the level is first used.
AecSimd AecSimd_Setting(const char* text, AecSimd best);
// The level in use.
AecSimd AecSimd_Current();
// Uses `level`, lowered to AecSimd_Best() when the processor lacks it; returns the
// previous level.
AecSimd AecSimd_Use(AecSimd level);
