// The transforms' and filter bank's kernels on 256-bit vectors with fused multiply-add:
// four complex values, or eight samples, per vector. Built with AVX2 and FMA enabled and
// used only where the processor has them; it uses nothing from the standard library, whose
// inline functions would otherwise be emitted here with AVX2 and might serve everyone.
#include <immintrin.h>

#include "media_processor/algorithm/audio/aec/common/TransformKernels.h"

namespace {

struct Ops {
  using V = __m256;
  static constexpr int kComplex = 4;
  static V Load(const float* p) { return _mm256_loadu_ps(p); }
  static void Store(float* p, V v) { _mm256_storeu_ps(p, v); }
  // The first `count` complex values (here always three).
  static void StoreFirst(float* p, V v, int) {
    _mm_storeu_ps(p, _mm256_castps256_ps128(v));
    _mm_storel_pi(reinterpret_cast<__m64*>(p + 4), _mm256_extractf128_ps(v, 1));
  }
  static V Set1(float x) { return _mm256_set1_ps(x); }
  static V Zero() { return _mm256_setzero_ps(); }
  static V Add(V a, V b) { return _mm256_add_ps(a, b); }
  static V Sub(V a, V b) { return _mm256_sub_ps(a, b); }
  static V Mul(V a, V b) { return _mm256_mul_ps(a, b); }
  static V MulAdd(V a, V b, V c) { return _mm256_fmadd_ps(a, b, c); }
  static __m128 MulAdd128(__m128 a, __m128 b, __m128 c) { return _mm_fmadd_ps(a, b, c); }
  static V Swap(V a) { return _mm256_permute_ps(a, 0xB1); }
  static V Conj(V a) { return _mm256_xor_ps(a, _mm256_setr_ps(0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f)); }
  static V MulMinusJ(V a) { return Conj(Swap(a)); }  // (re, im) -> (im, -re)
  static V MulPlusJ(V a) {
    return _mm256_xor_ps(Swap(a), _mm256_setr_ps(-0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f));
  }
  static V CMulBroadcast(V a, float wr, float wi) {
    return _mm256_fmaddsub_ps(a, _mm256_set1_ps(wr), _mm256_mul_ps(Swap(a), _mm256_set1_ps(wi)));
  }
  static V CMul(V a, V w) {
    return _mm256_fmaddsub_ps(a, _mm256_moveldup_ps(w), _mm256_mul_ps(Swap(a), _mm256_movehdup_ps(w)));
  }
  static V ReverseComplex(V a) { return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(a), 0x1B)); }
  static void Transpose(V* r) {
    const __m256d r0 = _mm256_castps_pd(r[0]), r1 = _mm256_castps_pd(r[1]);
    const __m256d r2 = _mm256_castps_pd(r[2]), r3 = _mm256_castps_pd(r[3]);
    const __m256d t0 = _mm256_unpacklo_pd(r0, r1), t1 = _mm256_unpackhi_pd(r0, r1);
    const __m256d t2 = _mm256_unpacklo_pd(r2, r3), t3 = _mm256_unpackhi_pd(r2, r3);
    r[0] = _mm256_castpd_ps(_mm256_permute2f128_pd(t0, t2, 0x20));
    r[1] = _mm256_castpd_ps(_mm256_permute2f128_pd(t1, t3, 0x20));
    r[2] = _mm256_castpd_ps(_mm256_permute2f128_pd(t0, t2, 0x31));
    r[3] = _mm256_castpd_ps(_mm256_permute2f128_pd(t1, t3, 0x31));
  }
  // Eight samples as floats.
  static V LoadSamples(const int16_t* p) {
    return _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
  }
};

}  // namespace

#include "media_processor/algorithm/audio/aec/common/TransformKernelsImpl.h"

const TransformKernels kTransformKernelsAvx2 = kKernels;
