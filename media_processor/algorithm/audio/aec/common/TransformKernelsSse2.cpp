// The transforms' and filter bank's kernels on 128-bit vectors: two complex values, or four
// samples, per vector.
#include <emmintrin.h>

#include "media_processor/algorithm/audio/aec/common/TransformKernels.h"

namespace {

// Every operation works on interleaved (re, im) lanes, so a vector reads (re0, im0, re1, im1).
// Loads and stores use the unaligned forms, so callers may pass any float address.
struct Ops {
  using V = __m128;
  static constexpr int kComplex = 2;
  static V Load(const float* p) { return _mm_loadu_ps(p); }
  static void Store(float* p, V v) { _mm_storeu_ps(p, v); }
  // The first `count` complex values (here always one).
  static void StoreFirst(float* p, V v, int) { _mm_storel_pi(reinterpret_cast<__m64*>(p), v); }
  static V Set1(float x) { return _mm_set1_ps(x); }
  static V Zero() { return _mm_setzero_ps(); }
  static V Add(V a, V b) { return _mm_add_ps(a, b); }
  static V Sub(V a, V b) { return _mm_sub_ps(a, b); }
  static V Mul(V a, V b) { return _mm_mul_ps(a, b); }
  // SSE2 has no fused multiply-add: the product is rounded before the sum, so the last bits can
  // differ from a fused result.
  static V MulAdd(V a, V b, V c) { return _mm_add_ps(_mm_mul_ps(a, b), c); }
  static __m128 MulAdd128(__m128 a, __m128 b, __m128 c) { return MulAdd(a, b, c); }
  static V Swap(V a) { return _mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 3, 0, 1)); }
  // Flips only the sign bits of the imaginary lanes; -0.0f is the sign bit alone.
  static V Conj(V a) { return _mm_xor_ps(a, _mm_setr_ps(0.0f, -0.0f, 0.0f, -0.0f)); }
  static V MulMinusJ(V a) { return Conj(Swap(a)); }  // (re, im) -> (im, -re)
  static V MulPlusJ(V a) { return _mm_xor_ps(Swap(a), _mm_setr_ps(-0.0f, 0.0f, -0.0f, 0.0f)); }
  // Each value of a times the same wr + j wi. With a = 1 + 2j and w = 3 + 4j, (3, 6) + (-8, 4)
  // gives (-5, 10).
  static V CMulBroadcast(V a, float wr, float wi) {
    return _mm_add_ps(_mm_mul_ps(a, _mm_set1_ps(wr)), _mm_mul_ps(Swap(a), _mm_setr_ps(-wi, wi, -wi, wi)));
  }
  // Like CMulBroadcast, but each value has its own factor in w. The sign goes into wi because SSE2
  // has no alternating add and subtract.
  static V CMul(V a, V w) {
    const V wr = _mm_shuffle_ps(w, w, _MM_SHUFFLE(2, 2, 0, 0));
    const V wi = _mm_shuffle_ps(w, w, _MM_SHUFFLE(3, 3, 1, 1));
    return _mm_add_ps(_mm_mul_ps(a, wr), _mm_mul_ps(Swap(a), _mm_xor_ps(wi, _mm_setr_ps(-0.0f, 0.0f, -0.0f, 0.0f))));
  }
  static V ReverseComplex(V a) { return _mm_shuffle_ps(a, a, _MM_SHUFFLE(1, 0, 3, 2)); }
  // Turns rows (A0, A1), (B0, B1) into (A0, B0), (A1, B1). Both results are formed before either
  // row is overwritten.
  static void Transpose(V* r) {
    const V a = _mm_movelh_ps(r[0], r[1]), b = _mm_movehl_ps(r[1], r[0]);
    r[0] = a;
    r[1] = b;
  }
  // Four samples as floats.
  static V LoadSamples(const int16_t* p) {
    const __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    // Pairing each sample with itself puts it in the top half of a 32-bit lane, and the arithmetic
    // shift brings it down with its sign: -2 becomes 0xFFFEFFFE, then -2 again. Values are not
    // scaled.
    return _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16));
  }
};

}  // namespace

#include "media_processor/algorithm/audio/aec/common/TransformKernelsImpl.h"

const TransformKernels kTransformKernelsSse2 = kKernels;
