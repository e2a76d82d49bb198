#include "media_processor/algorithm/audio/aec/common/RealFFT256Fx.h"

#include <cmath>

#include "media_processor/algorithm/audio/aec/common/FixedPoint.h"

namespace {

struct Fx256Complex {
  float re, im;
};

// The constant tables, built once (thread-safe static initialisation).
struct Fx256Tables {
  uint8_t reverse[128];  // 7-bit bit reversal
  Fx256Complex twiddle[128];  // (cos, sin)(2pi k/256) on the Q15 grid

  Fx256Tables() {
    for (int i = 0; i < 128; ++i) {
      int r = 0;
      for (int bit = 0; bit < 7; ++bit) r |= ((i >> bit) & 1) << (6 - bit);
      reverse[i] = static_cast<uint8_t>(r);
      twiddle[i] = {Q15(std::cos(2.0 * M_PI * i / 256)), Q15(std::sin(2.0 * M_PI * i / 256))};
    }
  }
  // The nearest multiple of 1/32768, with 1.0 held as 32767/32768.
  static float Q15(double value) {
    long q = std::lround(value * 32768.0);
    if (q > 32767) q = 32767;
    return static_cast<float>(q) / 32768.0f;
  }
};

const Fx256Tables& Fx256() {
  static const Fx256Tables tables;
  return tables;
}

inline Fx256Complex Fx256Mul(Fx256Complex a, Fx256Complex b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
inline Fx256Complex Fx256Conj(Fx256Complex a) { return {a.re, -a.im}; }

// The 128-point complex transform of z (already in bit-reversed order), in place: the
// first stage unscaled, each later one halved, so the result is 2^-6 of the DFT.
// inverse selects the conjugate twiddles.
void Fx256Stages(Fx256Complex* z, bool inverse, const Fx256Tables& t) {
  for (int j = 0; j < 128; j += 2) {
    const Fx256Complex a = z[j], b = z[j + 1];
    z[j] = {a.re + b.re, a.im + b.im};
    z[j + 1] = {a.re - b.re, a.im - b.im};
  }
  for (int span = 2; span < 128; span *= 2) {
    const int step = 128 / span;
    for (int group = 0; group < 128; group += 2 * span) {
      for (int k = 0; k < span; ++k) {
        Fx256Complex w = t.twiddle[k * step];
        if (inverse) w = Fx256Conj(w);
        Fx256Complex& top = z[group + k];
        Fx256Complex& bottom = z[group + k + span];
        const Fx256Complex u = {0.5f * top.re, 0.5f * top.im};
        const Fx256Complex v = Fx256Mul({0.5f * bottom.re, 0.5f * bottom.im}, w);
        top = {u.re + v.re, u.im + v.im};
        bottom = {u.re - v.re, u.im - v.im};
      }
    }
  }
}

// The shift that brings the largest magnitude of values[0..count) to bit 30.
int16_t Fx256Normalisation(const int32_t* values, int count) {
  int64_t bits = 0;
  for (int i = 0; i < count; ++i) bits |= AbsSat32(values[i]);
  return NormShift(static_cast<int32_t>(bits));
}

}  // namespace

int16_t RealFFT256Fx_Forward(const int32_t* in, int32_t* out) {
  const Fx256Tables& t = Fx256();
  const int16_t a = Fx256Normalisation(in, 256);
  // 2^(a-3) leaves three bits of headroom: the stages can at most double a magnitude.
  const float scale = std::ldexp(1.0f, a - 3);
  Fx256Complex z[128];
  for (int n = 0; n < 128; ++n)
    z[t.reverse[n]] = {scale * static_cast<float>(in[2 * n]), scale * static_cast<float>(in[2 * n + 1])};
  Fx256Stages(z, false, t);
  // z is now 2^(a-9) of the 128-point transform of x[2n] + j x[2n+1]; the split halves
  // it once more, so every bin holds 2^(a-10) of the 256-point DFT.
  out[0] = static_cast<int32_t>(0.5f * (z[0].re + z[0].im));
  out[1] = static_cast<int32_t>(0.5f * (z[0].re - z[0].im));
  for (int k = 1; k < 64; ++k) {
    const Fx256Complex x = {0.25f * z[k].re, 0.25f * z[k].im};
    const Fx256Complex y = {0.25f * z[128 - k].re, 0.25f * z[128 - k].im};
    const Fx256Complex even = {x.re + y.re, x.im - y.im};      // x + conj(y)
    const Fx256Complex odd = {x.im + y.im, -(x.re - y.re)};    // -j (x - conj(y))
    const Fx256Complex rotated = Fx256Mul(odd, t.twiddle[k]);
    out[2 * k] = static_cast<int32_t>(even.re + rotated.re);
    out[2 * k + 1] = static_cast<int32_t>(even.im + rotated.im);
    out[2 * (128 - k)] = static_cast<int32_t>(even.re - rotated.re);
    out[2 * (128 - k) + 1] = static_cast<int32_t>(-(even.im - rotated.im));
  }
  out[128] = static_cast<int32_t>(0.5f * z[64].re);
  out[129] = static_cast<int32_t>(0.5f * z[64].im);
  out[256] = out[1];
  out[257] = 0;
  return static_cast<int16_t>(2 - a);
}

int16_t RealFFT256Fx_Inverse(const int32_t* in, int32_t* out) {
  const Fx256Tables& t = Fx256();
  const int16_t a = Fx256Normalisation(in, 256);
  const float scale = std::ldexp(1.0f, a - 3);
  auto bin = [&](int k) {
    return Fx256Complex{scale * static_cast<float>(in[2 * k]), scale * static_cast<float>(in[2 * k + 1])};
  };
  // Rebuild the 128-point spectrum of x[2n] + j x[2n+1] from the bins: its even part
  // and, rotated back by the conjugate twiddle, its odd part.
  Fx256Complex z[128];
  const float dc = scale * static_cast<float>(in[0]), nyquist = scale * static_cast<float>(in[1]);
  z[0] = {0.5f * (dc + nyquist), 0.5f * (dc - nyquist)};
  for (int k = 1; k < 64; ++k) {
    const Fx256Complex x = bin(k), y = bin(128 - k);
    const Fx256Complex even = {0.5f * (x.re + y.re), 0.5f * (x.im - y.im)};  // (x + conj y) / 2
    const Fx256Complex diff = {0.5f * (x.re - y.re), 0.5f * (x.im + y.im)};  // (x - conj y) / 2
    const Fx256Complex odd = Fx256Mul(diff, Fx256Conj(t.twiddle[k]));
    // Z[k] = even + j odd; Z[128 - k] = conj(even) + j conj(odd).
    z[t.reverse[k]] = {even.re - odd.im, even.im + odd.re};
    z[t.reverse[128 - k]] = {even.re + odd.im, -even.im + odd.re};
  }
  z[t.reverse[64]] = bin(64);
  Fx256Stages(z, true, t);
  for (int n = 0; n < 128; ++n) {
    out[2 * n] = static_cast<int32_t>(z[n].re);
    out[2 * n + 1] = static_cast<int32_t>(z[n].im);
  }
  return static_cast<int16_t>(10 - a);
}
