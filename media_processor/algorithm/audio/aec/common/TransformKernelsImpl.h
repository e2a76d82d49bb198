#pragma once
// The body of TransformKernels.h for one vector type, included by the file of each level
// after it has defined `Ops`: interleaved complex values, `Ops::kComplex` per vector.
// Everything here has internal linkage, so each level's copy stays its own.
//
// The 960-point transform is 64 x 15: n = 64 n1 + n2, k = k1 + 15 k2. For each group of
// columns n2 a 15-point transform over n1 (five-point then three-point) and the twiddle
// e^(-j2pi n2 k1/960) run on whole vectors; a transpose stores them as rows of 16 values
// (k1 = 0..14 and one zero). Three radix-4 passes (Stockham, no reordering) then make the
// 64-point transforms over n2 of all rows at once, each vector holding several k1, and the
// last pass writes row k2 to out[15 k2 .. 15 k2 + 14].
#include "media_processor/algorithm/audio/aec/common/TransformTables.h"

namespace {

using V = Ops::V;
constexpr int kW = Ops::kComplex;
constexpr int kRowFloats = 32;  // 16 complex values
constexpr int kRowVectors = 16 / kW;

inline void Dft3(V& x0, V& x1, V& x2) {
  const V sum = Ops::Add(x1, x2), diff = Ops::Sub(x1, x2);
  x0 = Ops::Add(x0, sum);
  const V base = Ops::MulAdd(sum, Ops::Set1(-1.5f), x0);
  const V rot = Ops::MulMinusJ(Ops::Mul(diff, Ops::Set1(0.8660254f)));
  x1 = Ops::Add(base, rot);
  x2 = Ops::Sub(base, rot);
}

inline void Dft5(V* x) {
  const V t1 = Ops::Add(x[1], x[4]), t2 = Ops::Add(x[2], x[3]);
  const V t3 = Ops::Sub(x[1], x[4]), u = Ops::Sub(x[2], x[3]);
  const V t5 = Ops::Add(t1, t2);
  const V y0 = Ops::Add(x[0], t5);
  const V s = Ops::MulAdd(t5, Ops::Set1(-1.25f), y0);
  const V m2 = Ops::Mul(Ops::Sub(t1, t2), Ops::Set1(0.559017f));
  const V common = Ops::Mul(Ops::Add(t3, u), Ops::Set1(0.58778524f));
  const V b1 = Ops::MulMinusJ(Ops::MulAdd(t3, Ops::Set1(0.36327127f), common));
  const V b2 = Ops::MulMinusJ(Ops::MulAdd(u, Ops::Set1(-1.5388417f), common));
  const V a1 = Ops::Add(s, m2), a2 = Ops::Sub(s, m2);
  x[0] = y0;
  x[1] = Ops::Add(a1, b1);
  x[4] = Ops::Sub(a1, b1);
  x[2] = Ops::Add(a2, b2);
  x[3] = Ops::Sub(a2, b2);
}

inline V Twiddled(V v, const float* w) { return Ops::CMulBroadcast(v, w[0], w[1]); }

// 15-point transforms of columns n2 .. n2 + kW - 1, twiddled, stored as rows.
inline void ColumnStage(const float* in, int n2, const TransformTables& t, float* rows) {
  V u[3][5];
  for (int a = 0; a < 3; ++a) {
    for (int b = 0; b < 5; ++b) u[a][b] = Ops::Load(in + 2 * (64 * (3 * b + a) + n2));
    Dft5(u[a]);
    if (a == 0) continue;
    for (int kb = 1; kb < 5; ++kb) u[a][kb] = Twiddled(u[a][kb], t.twiddle15[a][kb]);
  }
  V r[16];
  for (int kb = 0; kb < 5; ++kb) {
    Dft3(u[0][kb], u[1][kb], u[2][kb]);
    r[kb] = u[0][kb];
    r[kb + 5] = u[1][kb];
    r[kb + 10] = u[2][kb];
  }
  r[15] = Ops::Zero();
  for (int k1 = 1; k1 < 15; ++k1) r[k1] = Ops::CMul(r[k1], Ops::Load(t.twiddle960[k1][n2]));
  for (int k1 = 0; k1 < 16; k1 += kW) {
    Ops::Transpose(r + k1);
    for (int i = 0; i < kW; ++i) Ops::Store(rows + kRowFloats * (n2 + i) + 2 * k1, r[k1 + i]);
  }
}

// One Stockham radix-4 pass over rows: length n, stride s (n s = 64).
inline void Radix4Pass(const float* x, float* y, int n, int s, const float (*twiddles)[3][2]) {
  const int m = n / 4;
  for (int p = 0; p < m; ++p) {
    for (int q = 0; q < s; ++q) {
      const float* xa = x + kRowFloats * (q + s * p);
      float* ya = y + kRowFloats * (q + s * 4 * p);
      for (int v = 0; v < kRowVectors; ++v) {
        const int at = 2 * kW * v;
        const V a = Ops::Load(xa + at), b = Ops::Load(xa + kRowFloats * s * m + at);
        const V c = Ops::Load(xa + 2 * kRowFloats * s * m + at), d = Ops::Load(xa + 3 * kRowFloats * s * m + at);
        const V apc = Ops::Add(a, c), amc = Ops::Sub(a, c), bpd = Ops::Add(b, d);
        const V jbmd = Ops::MulPlusJ(Ops::Sub(b, d));
        V y1 = Ops::Sub(amc, jbmd), y2 = Ops::Sub(apc, bpd), y3 = Ops::Add(amc, jbmd);
        if (p != 0) {
          y1 = Twiddled(y1, twiddles[p][0]);
          y2 = Twiddled(y2, twiddles[p][1]);
          y3 = Twiddled(y3, twiddles[p][2]);
        }
        Ops::Store(ya + at, Ops::Add(apc, bpd));
        Ops::Store(ya + kRowFloats * s + at, y1);
        Ops::Store(ya + 2 * kRowFloats * s + at, y2);
        Ops::Store(ya + 3 * kRowFloats * s + at, y3);
      }
    }
  }
}

// The last pass (length 4, stride 16, no twiddles), writing 15 values of each row.
inline void LastPass(const float* x, float* out) {
  for (int q = 0; q < 16; ++q) {
    const float* xa = x + kRowFloats * q;
    for (int v = 0; v < kRowVectors; ++v) {
      const int at = 2 * kW * v;
      const V a = Ops::Load(xa + at), b = Ops::Load(xa + 16 * kRowFloats + at);
      const V c = Ops::Load(xa + 32 * kRowFloats + at), d = Ops::Load(xa + 48 * kRowFloats + at);
      const V apc = Ops::Add(a, c), amc = Ops::Sub(a, c), bpd = Ops::Add(b, d);
      const V jbmd = Ops::MulPlusJ(Ops::Sub(b, d));
      const V results[4] = {Ops::Add(apc, bpd), Ops::Sub(amc, jbmd), Ops::Sub(apc, bpd), Ops::Add(amc, jbmd)};
      for (int r = 0; r < 4; ++r) {
        float* row = out + 2 * 15 * (q + 16 * r) + at;
        if (v + 1 < kRowVectors) Ops::Store(row, results[r]);
        else Ops::StoreFirst(row, results[r], kW - 1);  // k1 = 15 is padding
      }
    }
  }
}

void Forward960(const float* in, float* out) {
  const TransformTables& t = SharedTransformTables();
  alignas(32) float rows[64 * kRowFloats];
  alignas(32) float other[64 * kRowFloats];
  for (int n2 = 0; n2 < 64; n2 += kW) ColumnStage(in, n2, t, rows);
  Radix4Pass(rows, other, 64, 1, t.radix4Of64);
  Radix4Pass(other, rows, 16, 4, t.radix4Of16);
  LastPass(rows, out);
}

void ConjugateScaled(float* data, int count, float scale) {
  const V factor = Ops::Conj(Ops::Set1(scale));
  for (int i = 0; i < count; i += kW) Ops::Store(data + 2 * i, Ops::Mul(Ops::Load(data + 2 * i), factor));
}

// The split's plain form for the bins the vectors leave over.
inline void SplitForwardOne(float* z, int k, const float* w) {
  float* a = z + 2 * k;
  float* b = z + 2 * (960 - k);
  const float sr = a[0] + b[0], si = a[1] - b[1];
  const float dr = a[0] - b[0], di = a[1] + b[1];
  const float wdr = w[0] * dr - w[1] * di, wdi = w[0] * di + w[1] * dr;
  // j W d = (-wdi, wdr)
  a[0] = sr + wdi;
  a[1] = si - wdr;
  b[0] = sr - wdi;
  b[1] = -(si + wdr);
}

void SplitForward(float* z) {
  const TransformTables& t = SharedTransformTables();
  int k = 1;
  for (; k + kW - 1 < 480; k += kW) {
    const V a = Ops::Load(z + 2 * k);
    const V b = Ops::Conj(Ops::ReverseComplex(Ops::Load(z + 2 * (960 - k - kW + 1))));
    const V s = Ops::Add(a, b), d = Ops::Sub(a, b);
    const V jwd = Ops::MulPlusJ(Ops::CMul(d, Ops::Load(t.split1920[k])));
    Ops::Store(z + 2 * k, Ops::Sub(s, jwd));
    Ops::Store(z + 2 * (960 - k - kW + 1), Ops::ReverseComplex(Ops::Conj(Ops::Add(s, jwd))));
  }
  for (; k < 480; ++k) SplitForwardOne(z, k, t.split1920[k]);
}

inline void SplitInverseOne(float* s, int k, const float* w) {
  float* p = s + 2 * k;
  float* q = s + 2 * (960 - k);
  const float sumr = p[0] + q[0], sumi = p[1] - q[1];
  const float er = q[0] - p[0], ei = -q[1] - p[1];  // conj(q) - p
  // conj(W) e, then times -j
  const float cr = w[0] * er + w[1] * ei, ci = w[0] * ei - w[1] * er;
  const float dr = ci, di = -cr;
  p[0] = sumr + dr;
  p[1] = sumi + di;
  q[0] = sumr - dr;
  q[1] = -(sumi - di);
}

void SplitInverse(float* s) {
  const TransformTables& t = SharedTransformTables();
  int k = 1;
  for (; k + kW - 1 < 480; k += kW) {
    const V p = Ops::Load(s + 2 * k);
    const V cq = Ops::Conj(Ops::ReverseComplex(Ops::Load(s + 2 * (960 - k - kW + 1))));
    const V sum = Ops::Add(p, cq);
    const V d = Ops::MulMinusJ(Ops::CMul(Ops::Sub(cq, p), Ops::Conj(Ops::Load(t.split1920[k]))));
    Ops::Store(s + 2 * k, Ops::Add(sum, d));
    Ops::Store(s + 2 * (960 - k - kW + 1), Ops::ReverseComplex(Ops::Conj(Ops::Sub(sum, d))));
  }
  for (; k < 480; ++k) SplitInverseOne(s, k, t.split1920[k]);
}

constexpr int kFloats = 2 * kW;
constexpr int kHop = 960;

void PreEmphasis(const int16_t* x, float previous, float* e) {
  for (int n = 0; n < kFloats; ++n) {
    e[n] = x[n] - 0.9f * previous;
    previous = x[n];
  }
  const V emphasis = Ops::Set1(-0.9f);
  for (int n = kFloats; n < kHop; n += kFloats)
    Ops::Store(e + n, Ops::MulAdd(Ops::LoadSamples(x + n - 1), emphasis, Ops::LoadSamples(x + n)));
}

void Fold(float* const* segment, const float* const* window, float* out) {
  for (int half = 0; half < 2; ++half) {
    const float *s0 = segment[half], *s1 = segment[half + 2], *s2 = segment[half + 4];
    const float *w0 = window[half], *w1 = window[half + 2], *w2 = window[half + 4];
    float* o = out + kHop * half;
    for (int n = 0; n < kHop; n += kFloats) {
      V sum = Ops::Mul(Ops::Load(s0 + n), Ops::Load(w0 + n));
      sum = Ops::MulAdd(Ops::Load(s1 + n), Ops::Load(w1 + n), sum);
      Ops::Store(o + n, Ops::MulAdd(Ops::Load(s2 + n), Ops::Load(w2 + n), sum));
    }
  }
}

void OverlapAdd(float* const* segment, const float* const* window, const float* v) {
  for (int i = 0; i < 6; ++i) {
    float* acc = segment[i];
    const float* w = window[i];
    const float* block = v + kHop * (i % 2);
    for (int n = 0; n < kHop; n += kFloats)
      Ops::Store(acc + n, Ops::MulAdd(Ops::Load(w + n), Ops::Load(block + n), Ops::Load(acc + n)));
  }
}

// The recursion on 128-bit vectors: each group of four is first summed within itself
// (a scan with 0.9 and 0.81), then the two groups of eight samples take the carried value
// with one multiply-add each, so the chain from sample to sample is one step per eight.
float DeEmphasis(const float* acc, float previous, int16_t* out) {
  const __m128 p1 = _mm_set1_ps(0.9f), p2 = _mm_set1_ps(0.81f);
  const __m128 powers = _mm_setr_ps(0.9f, 0.81f, 0.729f, 0.6561f);
  const __m128 powers8 = _mm_setr_ps(0.59049f, 0.531441f, 0.4782969f, 0.43046721f);
  const __m128 top = _mm_set1_ps(32767.0f), bottom = _mm_set1_ps(-32768.0f);
  __m128 carried = _mm_set1_ps(previous);
  for (int n = 0; n < kHop; n += 8) {
    __m128 v0 = _mm_loadu_ps(acc + n), v1 = _mm_loadu_ps(acc + n + 4);
    v0 = Ops::MulAdd128(_mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v0), 4)), p1, v0);
    v1 = Ops::MulAdd128(_mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v1), 4)), p1, v1);
    v0 = Ops::MulAdd128(_mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v0), 8)), p2, v0);
    v1 = Ops::MulAdd128(_mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v1), 8)), p2, v1);
    v1 = Ops::MulAdd128(_mm_shuffle_ps(v0, v0, 0xFF), powers, v1);
    const __m128 y0 = Ops::MulAdd128(carried, powers, v0);
    const __m128 y1 = Ops::MulAdd128(carried, powers8, v1);
    carried = _mm_shuffle_ps(y1, y1, 0xFF);
    // Saturate, then truncate toward zero.
    const __m128i i0 = _mm_cvttps_epi32(_mm_max_ps(_mm_min_ps(y0, top), bottom));
    const __m128i i1 = _mm_cvttps_epi32(_mm_max_ps(_mm_min_ps(y1, top), bottom));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n), _mm_packs_epi32(i0, i1));
  }
  return _mm_cvtss_f32(carried);
}

constexpr TransformKernels kKernels{Forward960, ConjugateScaled, SplitForward, SplitInverse,
                                    PreEmphasis, Fold, OverlapAdd, DeEmphasis};

}  // namespace
