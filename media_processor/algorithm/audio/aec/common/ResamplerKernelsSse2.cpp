// The converters' sums of products on 128-bit vectors: eight 16-bit products per
// instruction, four outputs reduced together.
#include <emmintrin.h>

#include "media_processor/algorithm/audio/aec/common/ResamplerKernels.h"

namespace {

// Four vectors of four partial sums each -> the four totals.
inline __m128i SumEach(__m128i v0, __m128i v1, __m128i v2, __m128i v3) {
  // SSE2 has no horizontal add, so the four vectors are transposed while being added. With v0 =
  // (p0, p1, p2, p3), a starts with p0 + p2 and later holds p1 + p3; the last line adds those two
  // halves, leaving one total per input in the order v0 to v3.
  const __m128i a = _mm_add_epi32(_mm_unpacklo_epi32(v0, v1), _mm_unpackhi_epi32(v0, v1));
  const __m128i b = _mm_add_epi32(_mm_unpacklo_epi32(v2, v3), _mm_unpackhi_epi32(v2, v3));
  return _mm_add_epi32(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b));
}

inline __m128i Load(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Each 16-bit product shifted right by 15 on its own: the shifted product of a sample
// and a tap above -32768 fits 16 bits, and is (high half << 1) | top bit of the low half.
inline __m128i ShiftedProducts(__m128i x, __m128i h) {
  // Example: x = -3, h = 16384 give -49152, whose high half is -1 and low half 0x4000. (-1 << 1) |
  // 0 is -2, the same as -49152 >> 15, which rounds towards minus infinity.
  const __m128i high = _mm_mulhi_epi16(x, h), low = _mm_mullo_epi16(x, h);
  return _mm_or_si128(_mm_slli_epi16(high, 1), _mm_srli_epi16(low, 15));
}

// The scalar tail must use the same limits as the vector min and max below, or an output would
// depend on its place in the batch.
inline int32_t ClampScalar(int32_t sum) {
  const int32_t v = sum >> 15;
  return v > 32760 ? 32760 : v < -32761 ? -32761 : v;
}

}  // namespace

int PolyphaseDot_Sse2(const PolyphaseDotJob& job, int16_t* out) {
  const int total = job.steps * job.kernels;
  int step = 0, k = 0, o = 0;
  const __m128i high = _mm_set1_epi16(32760), low = _mm_set1_epi16(-32761);
  // step and k run on across batches, so eight outputs may span several steps: with 4 kernels one
  // batch covers two steps.
  for (; o + 8 <= total; o += 8) {
    __m128i v[8];
    for (int i = 0; i < 8; ++i) {
      const int16_t* x = job.s + step * job.stepInputs + job.offsets[k];
      const int16_t* h = job.taps + k * job.padded;
      __m128i acc = _mm_madd_epi16(Load(x), Load(h));
      // madd already adds neighbouring products into 32-bit lanes. Since padded is a multiple of
      // 16, whole vectors cover the kernel with no remainder.
      for (int c = 8; c < job.padded; c += 8) acc = _mm_add_epi32(acc, _mm_madd_epi16(Load(x + c), Load(h + c)));
      v[i] = acc;
      if (++k == job.kernels) k = 0, ++step;
    }
    const __m128i lo = _mm_srai_epi32(SumEach(v[0], v[1], v[2], v[3]), 15);
    const __m128i hi = _mm_srai_epi32(SumEach(v[4], v[5], v[6], v[7]), 15);
    // Saturating to 16 bits before clamping loses nothing, as both limits lie inside the 16-bit
    // range: 40000 packs to 32767, then becomes 32760.
    const __m128i packed = _mm_max_epi16(_mm_min_epi16(_mm_packs_epi32(lo, hi), high), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o), packed);
  }
  for (; o < total; ++o) {
    const int16_t* x = job.s + step * job.stepInputs + job.offsets[k];
    const int16_t* h = job.taps + k * job.padded;
    uint32_t sum = 0;  // wraps as the vector sums do
    // Unsigned addition keeps the wrap defined, which signed overflow would not be.
    for (int t = 0; t < job.padded; ++t) sum += static_cast<uint32_t>(int32_t{h[t]} * x[t]);
    out[o] = static_cast<int16_t>(ClampScalar(static_cast<int32_t>(sum)));
    if (++k == job.kernels) k = 0, ++step;
  }
  return total;
}

int Interpolate_Sse2(const InterpolatorJob& job, int16_t* out) {
  const int total = job.blocks * job.phases;
  const __m128i ones = _mm_set1_epi16(1);
  int b = 0, k = 0, o = 0;
  for (; o + 4 <= total; o += 4) {
    __m128i v[4];
    for (int i = 0; i < 4; ++i) {
      const int16_t* x = job.s + job.first[k] + job.blockInputs * b;
      const int16_t* h = job.taps + 16 * k;
      const __m128i p0 = ShiftedProducts(Load(x), Load(h));
      const __m128i p1 = ShiftedProducts(Load(x + 8), Load(h + 8));
      // Multiplying by ones widens the shifted products to 32 bits while adding them in pairs, so
      // sixteen of them cannot overflow.
      v[i] = _mm_add_epi32(_mm_madd_epi16(p0, ones), _mm_madd_epi16(p1, ones));
      if (++k == job.phases) k = 0, ++b;
    }
    const __m128i sums = SumEach(v[0], v[1], v[2], v[3]);
    // The pack duplicates the four results; only the low 8 bytes are stored, so nothing past out[o
    // + 3] is touched.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + o), _mm_packs_epi32(sums, sums));
  }
  for (; o < total; ++o) {
    const int16_t* x = job.s + job.first[k] + job.blockInputs * b;
    const int16_t* h = job.taps + 16 * k;
    int32_t sum = 0;
    // Shifting before adding matters: two products of 16384 give 0 + 0 here, while shifting their
    // sum would give 1.
    for (int u = 0; u < 16; ++u) sum += (x[u] * h[u]) >> 15;
    out[o] = static_cast<int16_t>(sum > 32767 ? 32767 : sum < -32768 ? -32768 : sum);
    if (++k == job.phases) k = 0, ++b;
  }
  return total;
}
