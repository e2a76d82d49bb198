#include "media_processor/algorithm/audio/aec/common/FrequencyTransform.h"

#include <cmath>

#include "media_processor/algorithm/audio/aec/common/TransformKernels.h"
#include "media_processor/algorithm/audio/aec/common/TransformTables.h"

namespace {

struct Cplx {
  float re, im;
};

inline Cplx Mul(Cplx a, Cplx b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
inline Cplx Add(Cplx a, Cplx b) { return {a.re + b.re, a.im + b.im}; }
inline Cplx Sub(Cplx a, Cplx b) { return {a.re - b.re, a.im - b.im}; }
inline Cplx Conj(Cplx a) { return {a.re, -a.im}; }
// -j * a
inline Cplx MulMinusJ(Cplx a) { return {a.im, -a.re}; }

// The shared tables seen as complex values.
struct TablesView {
  const Cplx* split1920;
  const Cplx (*twiddle960)[64];
  const Cplx (*twiddle15)[5];
  const Cplx* fft64;
  const Cplx* split128;
  const uint8_t* reverse64;
};

const TablesView& Tables() {
  static const TablesView view = [] {
    const TransformTables& t = SharedTransformTables();
    return TablesView{reinterpret_cast<const Cplx*>(t.split1920), reinterpret_cast<const Cplx(*)[64]>(t.twiddle960),
                      reinterpret_cast<const Cplx(*)[5]>(t.twiddle15), reinterpret_cast<const Cplx*>(t.fft64),
                      reinterpret_cast<const Cplx*>(t.split128), t.reverse64};
  }();
  return view;
}

// In-place radix-2 64-point forward transform of data already in bit-reversed order.
void Radix2Stages64(Cplx* x, const TablesView& t) {
  for (int half = 1, step = 32; half < 64; half *= 2, step /= 2) {
    for (int start = 0; start < 64; start += 2 * half) {
      for (int j = 0; j < half; ++j) {
        const Cplx w = Mul(x[start + half + j], t.fft64[j * step]);
        const Cplx u = x[start + j];
        x[start + j] = Add(u, w);
        x[start + half + j] = Sub(u, w);
      }
    }
  }
}

// 3-point DFT (forward), with the constants -3/2 and -sin 60 degrees.
inline void Dft3(Cplx& x0, Cplx& x1, Cplx& x2) {
  const Cplx sum = Add(x1, x2), diff = Sub(x1, x2);
  x0 = Add(x0, sum);
  const Cplx base = {x0.re - 1.5f * sum.re, x0.im - 1.5f * sum.im};
  const Cplx rot = {0.8660254f * diff.im, -0.8660254f * diff.re};  // -j sin60 (x1 - x2)
  x1 = Add(base, rot);
  x2 = Sub(base, rot);
}

// 5-point DFT (forward), Winograd form: five real multiplications per component.
inline void Dft5(Cplx* x) {
  const float kMean = -1.25f;        // (cos 72 + cos 144)/2 - 1
  const float kHalfDiff = 0.559017f;  // (cos 72 - cos 144)/2
  const float kSin144 = 0.58778524f;
  const float kNegSinSum = -1.5388417f;  // -(sin 72 + sin 144)
  const float kSinDiff = 0.36327127f;    // sin 72 - sin 144
  const Cplx t1 = Add(x[1], x[4]), t2 = Add(x[2], x[3]);
  const Cplx t3 = Sub(x[1], x[4]), u = Sub(x[2], x[3]);
  const Cplx t5 = Add(t1, t2);
  const Cplx y0 = Add(x[0], t5);
  const Cplx s = {y0.re + kMean * t5.re, y0.im + kMean * t5.im};
  const Cplx m2 = {kHalfDiff * (t1.re - t2.re), kHalfDiff * (t1.im - t2.im)};
  // -j times: sin144 (t3 + u), (sin72 - sin144) t3, -(sin72 + sin144) u
  const Cplx common = {kSin144 * (t3.im + u.im), -kSin144 * (t3.re + u.re)};
  const Cplx b1 = {common.re + kSinDiff * t3.im, common.im - kSinDiff * t3.re};
  const Cplx b2 = {common.re + kNegSinSum * u.im, common.im - kNegSinSum * u.re};
  const Cplx a1 = Add(s, m2), a2 = Sub(s, m2);
  x[0] = y0;
  x[1] = Add(a1, b1);
  x[4] = Sub(a1, b1);
  x[2] = Add(a2, b2);
  x[3] = Sub(a2, b2);
}

void Forward960(const Cplx* in, Cplx* out) {
  const TablesView& t = Tables();
  Cplx stage[15][64];  // 64-point transforms of the 15 decimated sequences
  for (int n1 = 0; n1 < 15; ++n1) {
    Cplx* row = stage[n1];
    for (int n2 = 0; n2 < 64; ++n2) row[t.reverse64[n2]] = in[15 * n2 + n1];
    Radix2Stages64(row, t);
    for (int k2 = 1; k2 < 64; ++k2) row[k2] = Mul(row[k2], t.twiddle960[n1][k2]);
  }
  // 15-point transforms over n1 = 3 b + a: five-point over b, twiddle, three-point over a.
  for (int k2 = 0; k2 < 64; ++k2) {
    Cplx u[3][5];
    for (int a = 0; a < 3; ++a) {
      for (int b = 0; b < 5; ++b) u[a][b] = stage[3 * b + a][k2];
      Dft5(u[a]);
      for (int kb = 1; kb < 5; ++kb) u[a][kb] = Mul(u[a][kb], t.twiddle15[a][kb]);
    }
    for (int kb = 0; kb < 5; ++kb) {
      Cplx x0 = u[0][kb], x1 = u[1][kb], x2 = u[2][kb];
      Dft3(x0, x1, x2);
      out[k2 + 64 * (kb + 0)] = x0;
      out[k2 + 64 * (kb + 5)] = x1;
      out[k2 + 64 * (kb + 10)] = x2;
    }
  }
}

}  // namespace

void ComplexFFT_960(float* input, float* output, int direction) {
  if (const TransformKernels* kernels = CurrentTransformKernels()) {
    if (direction != 1) kernels->conjugateScaled(input, 960, 1.0f);
    kernels->forward960(input, output);
    if (direction != 1) kernels->conjugateScaled(output, 960, 1.0f / 3840.0f);
    return;
  }
  Cplx* in = reinterpret_cast<Cplx*>(input);
  Cplx* out = reinterpret_cast<Cplx*>(output);
  if (direction == 1) {
    Forward960(in, out);
    return;
  }
  for (int i = 0; i < 960; ++i) in[i].im = -in[i].im;
  Forward960(in, out);
  const float scale = 1.0f / 3840.0f;
  for (int i = 0; i < 960; ++i) out[i] = {out[i].re * scale, -out[i].im * scale};
}

namespace {

// The real transform's split, bins 1..959, from Z to the spectrum.
void SplitForward(Cplx* z, const TablesView& t) {
  for (int k = 1; k < 480; ++k) {
    const Cplx a = z[k], b = z[960 - k];
    const Cplx s = Add(a, Conj(b)), d = Sub(a, Conj(b));
    const Cplx jwd = Mul({0.0f, 1.0f}, Mul(t.split1920[k], d));
    z[k] = Sub(s, jwd);
    z[960 - k] = Conj(Add(s, jwd));
  }
}

// Its inverse, from the spectrum back to Z.
void SplitInverse(Cplx* s, const TablesView& t) {
  for (int k = 1; k < 480; ++k) {
    const Cplx p = s[k], q = s[960 - k];
    const Cplx sum = Add(p, Conj(q));
    // j W d = conj(q) - p, so d = -j conj(W) (conj(q) - p).
    const Cplx d = MulMinusJ(Mul(Conj(t.split1920[k]), Sub(Conj(q), p)));
    s[k] = Add(sum, d);
    s[960 - k] = Conj(Sub(sum, d));
  }
}

}  // namespace

void RealFFT_1920(float* input, float* output, int direction) {
  const TransformKernels* kernels = CurrentTransformKernels();
  if (direction == 1) {
    ComplexFFT_960(input, output, 1);
    Cplx* z = reinterpret_cast<Cplx*>(output);
    if (kernels) kernels->splitForward(output);
    else SplitForward(z, Tables());
    // At 24 kHz / 2 the split's twiddle is -j, which leaves twice the conjugate.
    z[480] = {2.0f * z[480].re, -2.0f * z[480].im};
    const Cplx z0 = z[0];
    z[0] = {2.0f * (z0.re + z0.im), 2.0f * (z0.re - z0.im)};
    return;
  }
  Cplx* s = reinterpret_cast<Cplx*>(input);
  if (kernels) kernels->splitInverse(input);
  else SplitInverse(s, Tables());
  s[480] = {2.0f * s[480].re, -2.0f * s[480].im};
  const Cplx s0 = s[0];
  s[0] = {s0.re + s0.im, s0.re - s0.im};
  ComplexFFT_960(input, output, -1);
}

void ComplexFFT_64(float* data, int direction) {
  const TablesView& t = Tables();
  Cplx* x = reinterpret_cast<Cplx*>(data);
  Cplx ordered[64];
  for (int i = 0; i < 64; ++i) {
    const Cplx v = x[i];
    ordered[t.reverse64[i]] = direction == 1 ? v : Conj(v);
  }
  Radix2Stages64(ordered, t);
  for (int i = 0; i < 64; ++i) x[i] = direction == 1 ? ordered[i] : Conj(ordered[i]);
}

// Over the 64-point transform Z of z[m] = x[2m] + j x[2m+1]: the transforms of the even
// and the odd samples are Fe[k] = (Z[k] + conj Z[64-k])/2 and Fo[k] = (Z[k] - conj Z[64-k])/2j,
// and F[k] = Fe[k] + W^k Fo[k] with W = e^(-j2pi/128).
void RealFFT_128(float* data, int direction) {
  const TablesView& t = Tables();
  Cplx* x = reinterpret_cast<Cplx*>(data);
  if (direction == 1) {
    ComplexFFT_64(data, 1);
    const float scale = 0.015625f;
    for (int k = 1; k <= 32; ++k) {
      const int m = 64 - k;
      const Cplx a = x[k], b = x[m];
      const Cplx even = {0.5f * (a.re + b.re), 0.5f * (a.im - b.im)};
      const Cplx odd = {0.5f * (a.im + b.im), -0.5f * (a.re - b.re)};
      const Cplx fk = Add(even, Mul(t.split128[k], odd));
      const Cplx fm = Add(Conj(even), Mul(t.split128[m], Conj(odd)));
      x[k] = {fk.re * scale, fk.im * scale};
      x[m] = {fm.re * scale, fm.im * scale};
    }
    const Cplx z0 = x[0];
    x[0] = {(z0.re + z0.im) * scale, (z0.re - z0.im) * scale};
    return;
  }
  // Rebuilt from X = F/64, the unscaled inverse of Z/64 gives the samples themselves.
  for (int k = 1; k <= 32; ++k) {
    const int m = 64 - k;
    const Cplx f = x[k], g = x[m];
    const Cplx even = {0.5f * (f.re + g.re), 0.5f * (f.im - g.im)};
    const Cplx oddW = {0.5f * (f.re - g.re), 0.5f * (f.im + g.im)};  // W^k Fo[k]
    const Cplx odd = Mul(oddW, Conj(t.split128[k]));
    x[k] = {even.re - odd.im, even.im + odd.re};     // Fe + j Fo
    x[m] = {even.re + odd.im, -even.im + odd.re};    // conj(Fe) + j conj(Fo)
  }
  const Cplx ends = x[0];
  const float even0 = 0.5f * (ends.re + ends.im), odd0 = 0.5f * (ends.re - ends.im);
  x[0] = {even0, odd0};
  ComplexFFT_64(data, -1);
}
