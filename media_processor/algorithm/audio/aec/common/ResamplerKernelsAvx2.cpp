// The converters' sums of products on 256-bit vectors: sixteen 16-bit products per
// instruction, eight outputs reduced together. Built with AVX2 enabled; called only when
// the processor has it. Uses nothing from the standard library, whose inline functions
// would otherwise be emitted here with AVX2 and might be picked for the whole program.
#include <immintrin.h>

#include "media_processor/algorithm/audio/aec/common/ResamplerKernels.h"

namespace {

// Eight vectors of eight partial sums each -> the eight totals.
inline __m256i SumEach(const __m256i* v) {
  const __m256i a = _mm256_hadd_epi32(_mm256_hadd_epi32(v[0], v[1]), _mm256_hadd_epi32(v[2], v[3]));
  const __m256i b = _mm256_hadd_epi32(_mm256_hadd_epi32(v[4], v[5]), _mm256_hadd_epi32(v[6], v[7]));
  // a holds outputs 0..3 (low half of each input in its low lane, high half in its high
  // lane), b outputs 4..7.
  return _mm256_add_epi32(_mm256_permute2x128_si256(a, b, 0x20), _mm256_permute2x128_si256(a, b, 0x31));
}

inline __m256i Load(const int16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// Each 16-bit product shifted right by 15 on its own (see ResamplerKernelsSse2.cpp).
inline __m256i ShiftedProducts(__m256i x, __m256i h) {
  const __m256i high = _mm256_mulhi_epi16(x, h), low = _mm256_mullo_epi16(x, h);
  return _mm256_or_si256(_mm256_slli_epi16(high, 1), _mm256_srli_epi16(low, 15));
}

inline int32_t ClampScalar(int32_t sum) {
  const int32_t v = sum >> 15;
  return v > 32760 ? 32760 : v < -32761 ? -32761 : v;
}

// Eight 32-bit values as eight 16-bit ones (saturating), in order.
inline __m128i Pack(__m256i v) {
  return _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
}

}  // namespace

int PolyphaseDot_Avx2(const PolyphaseDotJob& job, int16_t* out) {
  const int total = job.steps * job.kernels;
  int step = 0, k = 0, o = 0;
  const __m128i high = _mm_set1_epi16(32760), low = _mm_set1_epi16(-32761);
  for (; o + 8 <= total; o += 8) {
    __m256i v[8];
    for (int i = 0; i < 8; ++i) {
      const int16_t* x = job.s + step * job.stepInputs + job.offsets[k];
      const int16_t* h = job.taps + k * job.padded;
      __m256i acc = _mm256_madd_epi16(Load(x), Load(h));
      for (int c = 16; c < job.padded; c += 16) acc = _mm256_add_epi32(acc, _mm256_madd_epi16(Load(x + c), Load(h + c)));
      v[i] = acc;
      if (++k == job.kernels) k = 0, ++step;
    }
    const __m128i packed = Pack(_mm256_srai_epi32(SumEach(v), 15));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o), _mm_max_epi16(_mm_min_epi16(packed, high), low));
  }
  for (; o < total; ++o) {
    const int16_t* x = job.s + step * job.stepInputs + job.offsets[k];
    const int16_t* h = job.taps + k * job.padded;
    uint32_t sum = 0;  // wraps as the vector sums do
    for (int t = 0; t < job.padded; ++t) sum += static_cast<uint32_t>(int32_t{h[t]} * x[t]);
    out[o] = static_cast<int16_t>(ClampScalar(static_cast<int32_t>(sum)));
    if (++k == job.kernels) k = 0, ++step;
  }
  return total;
}

int Interpolate_Avx2(const InterpolatorJob& job, int16_t* out) {
  const int total = job.blocks * job.phases;
  const __m256i ones = _mm256_set1_epi16(1);
  int b = 0, k = 0, o = 0;
  for (; o + 8 <= total; o += 8) {
    __m256i v[8];
    for (int i = 0; i < 8; ++i) {
      const int16_t* x = job.s + job.first[k] + job.blockInputs * b;
      v[i] = _mm256_madd_epi16(ShiftedProducts(Load(x), Load(job.taps + 16 * k)), ones);
      if (++k == job.phases) k = 0, ++b;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o), Pack(SumEach(v)));
  }
  for (; o < total; ++o) {
    const int16_t* x = job.s + job.first[k] + job.blockInputs * b;
    const int16_t* h = job.taps + 16 * k;
    int32_t sum = 0;
    for (int u = 0; u < 16; ++u) sum += (x[u] * h[u]) >> 15;
    out[o] = static_cast<int16_t>(sum > 32767 ? 32767 : sum < -32768 ? -32768 : sum);
    if (++k == job.phases) k = 0, ++b;
  }
  return total;
}
