#include "media_processor/algorithm/audio/aec/common/FftPlan.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "media_processor/algorithm/audio/aec/common/AecAssert.h"
#include "media_processor/audio_device/AecDebugLog.h"

namespace {

constexpr int kFftMaxStages = 32;  // a radix is at least 2
// A gigabyte of twiddles; keeps N plus a work buffer within 32 bits.
constexpr int32_t kFftLargestLength = 1 << 27;
constexpr float kFftTwoPi = 6.2831855f;

inline FftComplex FftAdd(FftComplex a, FftComplex b) { return {a.re + b.re, a.im + b.im}; }
inline FftComplex FftSub(FftComplex a, FftComplex b) { return {a.re - b.re, a.im - b.im}; }
inline FftComplex FftScale(FftComplex a, float s) { return {a.re * s, a.im * s}; }
inline FftComplex FftMul(FftComplex a, FftComplex w) {
  return {a.re * w.re - a.im * w.im, a.re * w.im + a.im * w.re};
}
// a * conj(w)
inline FftComplex FftMulConj(FftComplex a, FftComplex w) {
  return {a.re * w.re + a.im * w.im, a.im * w.re - a.re * w.im};
}
// -j * a
inline FftComplex FftMinusJ(FftComplex a) { return {a.im, -a.re}; }

// The small DFTs, in place: y[p] = sum over q of x[q] e^(-j2pi pq/R).
template <int R>
void FftSmallDft(FftComplex* x);

template <>
void FftSmallDft<2>(FftComplex* x) {
  const FftComplex a = x[0], b = x[1];
  x[0] = FftAdd(a, b);
  x[1] = FftSub(a, b);
}

template <>
void FftSmallDft<3>(FftComplex* x) {
  const FftComplex sum = FftAdd(x[1], x[2]);
  const FftComplex mid = FftSub(x[0], FftScale(sum, 0.5f));
  const FftComplex rot = FftMinusJ(FftScale(FftSub(x[1], x[2]), 0.8660254f));
  x[0] = FftAdd(x[0], sum);
  x[1] = FftAdd(mid, rot);
  x[2] = FftSub(mid, rot);
}

template <>
void FftSmallDft<4>(FftComplex* x) {
  const FftComplex s02 = FftAdd(x[0], x[2]), d02 = FftSub(x[0], x[2]);
  const FftComplex s13 = FftAdd(x[1], x[3]), d13 = FftMinusJ(FftSub(x[1], x[3]));
  x[0] = FftAdd(s02, s13);
  x[1] = FftAdd(d02, d13);
  x[2] = FftSub(s02, s13);
  x[3] = FftSub(d02, d13);
}

template <>
void FftSmallDft<5>(FftComplex* x) {
  const FftComplex t1 = FftAdd(x[1], x[4]), t2 = FftAdd(x[2], x[3]);
  const FftComplex d1 = FftSub(x[1], x[4]), d2 = FftSub(x[2], x[3]);
  const FftComplex a = FftSub(x[0], FftScale(FftAdd(t1, t2), 0.25f));
  const FftComplex b = FftScale(FftSub(t1, t2), 0.559017f);
  const FftComplex r1 = FftMinusJ(FftAdd(FftScale(d1, 0.95105654f), FftScale(d2, 0.58778524f)));
  const FftComplex r2 = FftMinusJ(FftSub(FftScale(d1, 0.58778524f), FftScale(d2, 0.95105654f)));
  x[0] = FftAdd(x[0], FftAdd(t1, t2));
  x[1] = FftAdd(FftAdd(a, b), r1);
  x[4] = FftSub(FftAdd(a, b), r1);
  x[2] = FftAdd(FftSub(a, b), r2);
  x[3] = FftSub(FftSub(a, b), r2);
}

template <>
void FftSmallDft<6>(FftComplex* x) {
  FftComplex even[3] = {x[0], x[2], x[4]}, odd[3] = {x[1], x[3], x[5]};
  FftSmallDft<3>(even);
  FftSmallDft<3>(odd);
  // e^(-j pi p/3) for p = 0, 1, 2
  const FftComplex w1 = {0.5f, -0.8660254f}, w2 = {-0.5f, -0.8660254f};
  const FftComplex o1 = FftMul(odd[1], w1), o2 = FftMul(odd[2], w2);
  x[0] = FftAdd(even[0], odd[0]);
  x[3] = FftSub(even[0], odd[0]);
  x[1] = FftAdd(even[1], o1);
  x[4] = FftSub(even[1], o1);
  x[2] = FftAdd(even[2], o2);
  x[5] = FftSub(even[2], o2);
}

template <>
void FftSmallDft<7>(FftComplex* x) {
  // cos and sin of 2pi n/7 for n = 1..3
  static constexpr float c[3] = {0.6234898f, -0.22252093f, -0.90096885f};
  static constexpr float s[3] = {0.7818315f, 0.9749279f, 0.43388373f};
  FftComplex sum[3], diff[3];
  for (int q = 0; q < 3; ++q) {
    sum[q] = FftAdd(x[q + 1], x[6 - q]);
    diff[q] = FftSub(x[q + 1], x[6 - q]);
  }
  const FftComplex x0 = x[0];
  x[0] = FftAdd(x0, FftAdd(sum[0], FftAdd(sum[1], sum[2])));
  for (int p = 1; p <= 3; ++p) {
    FftComplex re = x0, im = {0.0f, 0.0f};
    for (int q = 1; q <= 3; ++q) {
      const int n = (p * q) % 7;  // cos(2pi n/7) and sin(2pi n/7) from the n <= 3 half
      const float cn = n <= 3 ? c[n - 1] : c[7 - n - 1];
      const float sn = n <= 3 ? s[n - 1] : -s[7 - n - 1];
      re = FftAdd(re, FftScale(sum[q - 1], cn));
      im = FftAdd(im, FftScale(diff[q - 1], sn));
    }
    const FftComplex rot = FftMinusJ(im);
    x[p] = FftAdd(re, rot);
    x[7 - p] = FftSub(re, rot);
  }
}

template <>
void FftSmallDft<8>(FftComplex* x) {
  FftComplex even[4] = {x[0], x[2], x[4], x[6]}, odd[4] = {x[1], x[3], x[5], x[7]};
  FftSmallDft<4>(even);
  FftSmallDft<4>(odd);
  constexpr float h = 0.70710677f;
  const FftComplex o1 = {h * (odd[1].re + odd[1].im), h * (odd[1].im - odd[1].re)};    // e^(-j pi/4)
  const FftComplex o2 = FftMinusJ(odd[2]);                                              // e^(-j pi/2)
  const FftComplex o3 = {h * (odd[3].im - odd[3].re), -h * (odd[3].re + odd[3].im)};   // e^(-j 3pi/4)
  x[0] = FftAdd(even[0], odd[0]);
  x[4] = FftSub(even[0], odd[0]);
  x[1] = FftAdd(even[1], o1);
  x[5] = FftSub(even[1], o1);
  x[2] = FftAdd(even[2], o2);
  x[6] = FftSub(even[2], o2);
  x[3] = FftAdd(even[3], o3);
  x[7] = FftSub(even[3], o3);
}

// The butterflies of a radix-R stage over R groups of m values at out. Column k > 0
// first turns x[q] by the conjugate of its stage twiddle (k-1)(R-1) + q-1.
template <int R>
void FftButterflies(FftComplex* out, int m, const FftComplex* twiddles) {
  for (int k = 0; k < m; ++k) {
    FftComplex x[R];
    x[0] = out[k];
    if (k == 0) {
      for (int q = 1; q < R; ++q) x[q] = out[q * m];
    } else {
      const FftComplex* w = twiddles + (k - 1) * (R - 1);
      for (int q = 1; q < R; ++q) x[q] = FftMulConj(out[k + q * m], w[q - 1]);
    }
    FftSmallDft<R>(x);
    for (int p = 0; p < R; ++p) out[k + p * m] = x[p];
  }
}

// A prime radix above 7: each output o = k + p m is sum over q of x[q] conj(w[q f o mod N]),
// through column (r values).
void FftGenericButterflies(const FftPlan* plan, FftComplex* out, int m, int r, int64_t stride, FftComplex* column) {
  const int64_t n = plan->N;
  const FftComplex* w = plan->FullTwiddles;
  for (int k = 0; k < m; ++k) {
    for (int q = 0; q < r; ++q) column[q] = out[k + q * m];
    for (int p = 0; p < r; ++p) {
      const int o = k + p * m;
      const int64_t step = (stride * o) % n;
      int64_t index = 0;
      FftComplex sum = {0.0f, 0.0f};
      for (int q = 0; q < r; ++q) {
        sum = FftAdd(sum, FftMulConj(column[q], w[index]));
        index += step;
        if (index >= n) index -= n;
      }
      out[o] = sum;
    }
  }
}

// Stage `stage` of the recursion: the input starts at in with stride `stride` (the
// product of the earlier radices); the output is the stage's r m values at out.
void FftWork(const FftPlan* plan, int stage, FftComplex* out, const FftComplex* in, int64_t stride,
             FftComplex* column) {
  const int r = plan->Radix[stage];
  const int m = plan->Remainder[stage];
  if (m == 1) {
    for (int i = 0; i < r; ++i) out[i] = in[stride * i];
  } else {
    for (int i = 0; i < r; ++i) FftWork(plan, stage + 1, out + m * i, in + stride * i, stride * r, column);
  }
  const FftComplex* twiddles = plan->StageTwiddles + plan->TwiddleOffset[stage];
  switch (r) {
    case 2: FftButterflies<2>(out, m, twiddles); break;
    case 3: FftButterflies<3>(out, m, twiddles); break;
    case 4: FftButterflies<4>(out, m, twiddles); break;
    case 5: FftButterflies<5>(out, m, twiddles); break;
    case 6: FftButterflies<6>(out, m, twiddles); break;
    case 7: FftButterflies<7>(out, m, twiddles); break;
    case 8: FftButterflies<8>(out, m, twiddles); break;
    default: FftGenericButterflies(plan, out, m, r, stride, column); break;
  }
}

// The largest of 8..2 that divides length, else its smallest divisor (a prime above 7).
int32_t FftStageRadix(int32_t length) {
  for (int32_t r = 8; r >= 2; --r)
    if (length % r == 0) return r;
  for (int32_t d = 11; int64_t{d} * d <= length; d += 2)
    if (length % d == 0) return d;
  return length;
}

// Stage twiddles a stage uses: (r - 1)(m - 1) for radix 2..8, none for a generic stage.
int64_t FftStageTwiddleCount(int32_t radix, int32_t remainder) {
  return radix <= 8 ? int64_t{radix - 1} * (remainder - 1) : 0;
}

}  // namespace

FftPlan* FftPlanCreate(int32_t N) {
  if (N < 2 || N > kFftLargestLength) {
    AecDebugLog("FftPlanCreate: no plan for length %d\n", N);
    return nullptr;
  }
  int32_t radix[kFftMaxStages], remainder[kFftMaxStages];
  int stages = 0;
  int32_t maxGeneric = 0;
  int64_t twiddleTotal = 0;
  for (int32_t length = N; length > 1; ++stages) {
    radix[stages] = FftStageRadix(length);
    remainder[stages] = length / radix[stages];
    if (radix[stages] > 8 && radix[stages] > maxGeneric) maxGeneric = radix[stages];
    twiddleTotal += FftStageTwiddleCount(radix[stages], remainder[stages]);
    length = remainder[stages];
  }
  // The exact twiddle count, not a bound: a bound of (r - 1)(L - 1) per stage would ask
  // for about N^2 values for a large prime, where no stage twiddle is used at all.
  const size_t fullCount = maxGeneric > 0 ? static_cast<size_t>(N) : 0;
  const size_t complexCount = fullCount + static_cast<size_t>(twiddleTotal);
  const size_t bytes = sizeof(FftPlan) + complexCount * sizeof(FftComplex) + 3 * stages * sizeof(int32_t);
  void* block = ::operator new(bytes, std::nothrow);
  if (block == nullptr) {
    AecDebugLog("FftPlanCreate: no memory for a plan of %d points (%zu bytes)\n", N, bytes);
    return nullptr;
  }
  std::memset(block, 0, bytes);
  FftPlan* plan = new (block) FftPlan{};
  auto* complexes = reinterpret_cast<FftComplex*>(plan + 1);
  auto* ints = reinterpret_cast<int32_t*>(complexes + complexCount);
  plan->N = N;
  plan->StageCount = stages;
  plan->MaxGenericRadix = maxGeneric;
  plan->FullTwiddles = fullCount > 0 ? complexes : nullptr;
  plan->StageTwiddles = complexes + fullCount;
  plan->Radix = ints;
  plan->Remainder = ints + stages;
  plan->TwiddleOffset = ints + 2 * stages;

  if (plan->FullTwiddles != nullptr) {
    const float step = kFftTwoPi / static_cast<float>(N);
    double x = 0.0;
    for (int32_t i = 0; i < N; ++i, x += step)
      plan->FullTwiddles[i] = {static_cast<float>(std::cos(x)), static_cast<float>(std::sin(x))};
  }
  int64_t before = 0;  // twiddles of the stages so far
  int64_t product = 1;  // radices of the earlier stages
  for (int s = 0; s < stages; ++s) {
    const int32_t r = radix[s], m = remainder[s];
    plan->Radix[s] = r;
    plan->Remainder[s] = m;
    before += FftStageTwiddleCount(r, m);
    plan->TwiddleOffset[s] = static_cast<int32_t>(twiddleTotal - before);
    if (r <= 8) {
      const float phase = kFftTwoPi * static_cast<float>(product) / static_cast<float>(N);
      FftComplex* own = plan->StageTwiddles + plan->TwiddleOffset[s];
      for (int32_t k = 1; k < m; ++k) {
        for (int32_t l = 1; l < r; ++l) {
          const double theta = static_cast<double>(phase) * k * l;
          own[(k - 1) * (r - 1) + (l - 1)] = {static_cast<float>(std::cos(theta)),
                                              static_cast<float>(std::sin(theta))};
        }
      }
    }
    product *= r;
  }
  return plan;
}

void FftPlanFree(FftPlan* plan) {
  if (plan == nullptr) return;
  plan->~FftPlan();
  ::operator delete(static_cast<void*>(plan));
}

int32_t FftWorkLength(const FftPlan* plan) {
  AEC_ASSERT(plan != NULL);
  return plan->N + plan->MaxGenericRadix;
}

bool FftRun(const FftPlan* plan, const FftComplex* in, FftComplex* out, FftComplex* work, int32_t workLength) {
  AEC_ASSERT(plan != NULL && in != NULL && out != NULL);
  const bool inPlace = in == out;
  const int32_t needed = (inPlace ? plan->N : 0) + plan->MaxGenericRadix;
  std::unique_ptr<FftComplex[]> owned;
  if (needed > 0 && work == nullptr) {
    owned.reset(new (std::nothrow) FftComplex[needed]);
    if (!owned) {
      AecDebugLog("FftRun: no memory for %d temporary values of a %d-point transform\n", needed, plan->N);
      return false;
    }
    work = owned.get();
  } else if (needed > workLength && work != nullptr) {
    // A buffer sized wrong fails every frame of the audio thread: the log (which
    // allocates and locks) hears of it once.
    static std::atomic<bool> s_shortWorkReported{false};
    if (!s_shortWorkReported.exchange(true, std::memory_order_relaxed))
      AecDebugLog("FftRun: work buffer of %d values, a %d-point run needs %d\n", workLength, plan->N, needed);
    return false;
  }
  FftComplex* target = inPlace ? work : out;
  FftComplex* column = inPlace ? work + plan->N : work;
  FftWork(plan, 0, target, in, 1, column);
  if (inPlace) std::memcpy(out, target, sizeof(FftComplex) * plan->N);
  return true;
}
