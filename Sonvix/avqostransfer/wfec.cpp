#include "Sonvix/avqostransfer/wfec.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define WFEC_HAVE_SSSE3 1
#endif

#include "platform/cpu_features.h"

struct wfec_t {
  int k = 0;
  int n = 0;
  std::unique_ptr<uint8_t[]> matrix;  // n x k, rows 0..k-1 the identity
};

namespace {

constexpr int kFieldSize = 255;
constexpr unsigned kPolynomial = 0x11D;

struct GfTables {
  uint8_t exp[2 * kFieldSize];
  int log[256];
  uint8_t inverse[256];
  uint8_t mul[256][256];
};

GfTables g_gf;
std::once_flag g_gfOnce;

int Modnn(int x) {
  while (x >= kFieldSize) {
    x -= kFieldSize;
    x = (x >> 8) + (x & kFieldSize);
  }
  return x;
}

void BuildTables() {
  uint8_t mask = 1;
  g_gf.exp[8] = 0;
  for (int i = 0; i < 8; ++i, mask <<= 1) {
    g_gf.exp[i] = mask;
    g_gf.log[mask] = i;
    if (kPolynomial & (1u << i)) g_gf.exp[8] ^= mask;
  }
  g_gf.log[g_gf.exp[8]] = 8;
  for (int i = 9; i < kFieldSize; ++i) {
    const uint8_t previous = g_gf.exp[i - 1];
    g_gf.exp[i] = static_cast<uint8_t>(previous << 1);
    if (previous & 0x80) g_gf.exp[i] ^= g_gf.exp[8];
    g_gf.log[g_gf.exp[i]] = i;
  }
  g_gf.log[0] = kFieldSize;  // never used in a product
  for (int i = 0; i < kFieldSize; ++i) g_gf.exp[i + kFieldSize] = g_gf.exp[i];
  g_gf.inverse[0] = 0;
  g_gf.inverse[1] = 1;
  for (int x = 2; x < 256; ++x) g_gf.inverse[x] = g_gf.exp[kFieldSize - g_gf.log[x]];
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      g_gf.mul[a][b] = (a == 0 || b == 0) ? 0 : g_gf.exp[Modnn(g_gf.log[a] + g_gf.log[b])];
    }
  }
}

// Which byte loops run; the best the processor offers, chosen with the tables.
std::atomic<int> g_simd{WFEC_SIMD_NONE};

void EnsureTables() {
  std::call_once(g_gfOnce, [] {
    BuildTables();
    g_simd = wfec_simd_best();
  });
}

// dst ^= c * src over `size` bytes.
void AddMul(uint8_t* dst, const uint8_t* src, uint8_t c, int size) {
  if (c == 0) return;
  const uint8_t* row = g_gf.mul[c];
  int b = 0;
  for (; b + 16 <= size; b += 16) {
    for (int j = 0; j < 16; ++j) dst[b + j] ^= row[src[b + j]];
  }
  for (; b < size; ++b) dst[b] ^= row[src[b]];
}

// dst = sum of coeffs[j] * src[j] over `size` bytes, one lookup a byte.
void DotProductTable(uint8_t* dst, const uint8_t* const* src, const uint8_t* coeffs, int count, int size) {
  std::memset(dst, 0, size);
  for (int j = 0; j < count; ++j) AddMul(dst, src[j], coeffs[j], size);
}

#ifdef WFEC_HAVE_SSSE3
// The split nibble tables: c * x = c * (x & 15) ^ c * (x & 0xF0), each half a 16-entry
// table that one byte shuffle looks up for 16 bytes at once. Coefficients 0 are left
// out; answers how many sources remain.
int NibbleTables(const uint8_t* const* src, const uint8_t* coeffs, int count, uint8_t (*low)[16],
                 uint8_t (*high)[16], const uint8_t** sources) {
  int used = 0;
  for (int j = 0; j < count; ++j) {
    const uint8_t c = coeffs[j];
    if (c == 0) continue;
    for (int x = 0; x < 16; ++x) {
      low[used][x] = g_gf.mul[c][x];
      high[used][x] = g_gf.mul[c][x << 4];
    }
    sources[used++] = src[j];
  }
  return used;
}

void DotProductTail(uint8_t* dst, const uint8_t* const* src, const uint8_t* coeffs, int count, int from, int size) {
  for (int b = from; b < size; ++b) {
    uint8_t sum = 0;
    for (int j = 0; j < count; ++j) sum ^= g_gf.mul[coeffs[j]][src[j][b]];
    dst[b] = sum;
  }
}

__attribute__((target("ssse3"))) inline __m128i MulNibbles(__m128i low, __m128i high, __m128i v) {
  const __m128i nibble = _mm_set1_epi8(0x0F);
  return _mm_xor_si128(_mm_shuffle_epi8(low, _mm_and_si128(v, nibble)),
                       _mm_shuffle_epi8(high, _mm_and_si128(_mm_srli_epi64(v, 4), nibble)));
}

// Each 64-byte block sums all sources in registers and is stored once.
__attribute__((target("ssse3"))) void DotProductSsse3(uint8_t* dst, const uint8_t* const* src,
                                                       const uint8_t* coeffs, int count, int size) {
  alignas(16) uint8_t low[256][16];
  alignas(16) uint8_t high[256][16];
  const uint8_t* sources[256];
  const int used = NibbleTables(src, coeffs, count, low, high, sources);
  int b = 0;
  for (; b + 64 <= size; b += 64) {
    __m128i acc0 = _mm_setzero_si128(), acc1 = acc0, acc2 = acc0, acc3 = acc0;
    for (int j = 0; j < used; ++j) {
      const __m128i lo = _mm_load_si128(reinterpret_cast<const __m128i*>(low[j]));
      const __m128i hi = _mm_load_si128(reinterpret_cast<const __m128i*>(high[j]));
      const __m128i* p = reinterpret_cast<const __m128i*>(sources[j] + b);
      acc0 = _mm_xor_si128(acc0, MulNibbles(lo, hi, _mm_loadu_si128(p)));
      acc1 = _mm_xor_si128(acc1, MulNibbles(lo, hi, _mm_loadu_si128(p + 1)));
      acc2 = _mm_xor_si128(acc2, MulNibbles(lo, hi, _mm_loadu_si128(p + 2)));
      acc3 = _mm_xor_si128(acc3, MulNibbles(lo, hi, _mm_loadu_si128(p + 3)));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + b), acc0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + b + 16), acc1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + b + 32), acc2);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + b + 48), acc3);
  }
  for (; b + 16 <= size; b += 16) {
    __m128i acc = _mm_setzero_si128();
    for (int j = 0; j < used; ++j) {
      const __m128i lo = _mm_load_si128(reinterpret_cast<const __m128i*>(low[j]));
      const __m128i hi = _mm_load_si128(reinterpret_cast<const __m128i*>(high[j]));
      acc = _mm_xor_si128(acc, MulNibbles(lo, hi, _mm_loadu_si128(reinterpret_cast<const __m128i*>(sources[j] + b))));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + b), acc);
  }
  DotProductTail(dst, src, coeffs, count, b, size);
}

__attribute__((target("avx2"))) inline __m256i MulNibbles256(__m256i low, __m256i high, __m256i v) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  return _mm256_xor_si256(_mm256_shuffle_epi8(low, _mm256_and_si256(v, nibble)),
                          _mm256_shuffle_epi8(high, _mm256_and_si256(_mm256_srli_epi64(v, 4), nibble)));
}

// The same 32 bytes a shuffle. Its instructions carry the VEX encoding, so they do not
// stall behind wide registers another library (ISA-L) left in use.
__attribute__((target("avx2"))) void DotProductAvx2(uint8_t* dst, const uint8_t* const* src,
                                                     const uint8_t* coeffs, int count, int size) {
  alignas(16) uint8_t low[256][16];
  alignas(16) uint8_t high[256][16];
  const uint8_t* sources[256];
  const int used = NibbleTables(src, coeffs, count, low, high, sources);
  int b = 0;
  for (; b + 64 <= size; b += 64) {
    __m256i acc0 = _mm256_setzero_si256(), acc1 = acc0;
    for (int j = 0; j < used; ++j) {
      const __m256i lo = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(low[j])));
      const __m256i hi = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(high[j])));
      const __m256i* p = reinterpret_cast<const __m256i*>(sources[j] + b);
      acc0 = _mm256_xor_si256(acc0, MulNibbles256(lo, hi, _mm256_loadu_si256(p)));
      acc1 = _mm256_xor_si256(acc1, MulNibbles256(lo, hi, _mm256_loadu_si256(p + 1)));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + b), acc0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + b + 32), acc1);
  }
  for (; b + 16 <= size; b += 16) {
    __m128i acc = _mm_setzero_si128();
    const __m128i nibble = _mm_set1_epi8(0x0F);
    for (int j = 0; j < used; ++j) {
      const __m128i lo = _mm_load_si128(reinterpret_cast<const __m128i*>(low[j]));
      const __m128i hi = _mm_load_si128(reinterpret_cast<const __m128i*>(high[j]));
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sources[j] + b));
      acc = _mm_xor_si128(acc, _mm_xor_si128(_mm_shuffle_epi8(lo, _mm_and_si128(v, nibble)),
                                             _mm_shuffle_epi8(hi, _mm_and_si128(_mm_srli_epi64(v, 4), nibble))));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + b), acc);
  }
  DotProductTail(dst, src, coeffs, count, b, size);
}
#endif

void DotProduct(uint8_t* dst, const uint8_t* const* src, const uint8_t* coeffs, int count, int size) {
#ifdef WFEC_HAVE_SSSE3
  const int simd = g_simd.load(std::memory_order_relaxed);
  if (simd == WFEC_SIMD_AVX2) {
    DotProductAvx2(dst, src, coeffs, count, size);
    return;
  }
  if (simd == WFEC_SIMD_SSSE3) {
    DotProductSsse3(dst, src, coeffs, count, size);
    return;
  }
#endif
  DotProductTable(dst, src, coeffs, count, size);
}

// Inverts the k x k matrix in place by Gauss-Jordan elimination; false when singular.
bool InvertMatrix(uint8_t* m, int k) {
  std::unique_ptr<uint8_t[]> work(new (std::nothrow) uint8_t[2 * k * k]);
  if (!work) return false;
  const int width = 2 * k;
  for (int r = 0; r < k; ++r) {
    std::memcpy(&work[r * width], &m[r * k], k);
    std::memset(&work[r * width + k], 0, k);
    work[r * width + k + r] = 1;
  }
  for (int col = 0; col < k; ++col) {
    int pivot = col;
    while (pivot < k && work[pivot * width + col] == 0) ++pivot;
    if (pivot == k) return false;
    if (pivot != col) {
      for (int j = 0; j < width; ++j) std::swap(work[pivot * width + j], work[col * width + j]);
    }
    const uint8_t scale = g_gf.inverse[work[col * width + col]];
    for (int j = 0; j < width; ++j) work[col * width + j] = g_gf.mul[scale][work[col * width + j]];
    for (int r = 0; r < k; ++r) {
      if (r == col) continue;
      const uint8_t factor = work[r * width + col];
      if (factor != 0) AddMul(&work[r * width], &work[col * width], factor, width);
    }
  }
  for (int r = 0; r < k; ++r) std::memcpy(&m[r * k], &work[r * width + k], k);
  return true;
}

// The decoding matrix of packets in place: unit rows for data, encoding rows for repairs.
bool BuildDecodingMatrix(const wfec_t* code, const int* index, uint8_t* d) {
  const int k = code->k;
  for (int i = 0; i < k; ++i) {
    if (index[i] < 0 || index[i] >= code->n) return false;
    if (index[i] < k) {
      std::memset(&d[i * k], 0, k);
      d[i * k + i] = 1;
    } else {
      std::memcpy(&d[i * k], &code->matrix[index[i] * k], k);
    }
  }
  return true;
}

}  // namespace

wfec_t* wfec_new(int k, int n) {
  if (k < 1 || n < k || k > 256 || n > 256) return nullptr;
  EnsureTables();
  std::unique_ptr<wfec_t> code(new (std::nothrow) wfec_t);
  std::unique_ptr<uint8_t[]> v(new (std::nothrow) uint8_t[n * k]);
  if (!code || !v) return nullptr;
  code->matrix.reset(new (std::nothrow) uint8_t[n * k]);
  if (!code->matrix) return nullptr;
  code->k = k;
  code->n = n;

  // The Vandermonde matrix at the points 0, 1, a, a^2, ..., a^(n-2).
  std::memset(v.get(), 0, n * k);
  v[0] = 1;
  for (int r = 0; r + 1 < n; ++r) {
    for (int c = 0; c < k; ++c) v[(r + 1) * k + c] = g_gf.exp[Modnn(r * c)];
  }
  // Systematic form: every row times the inverse of the top k x k block.
  std::unique_ptr<uint8_t[]> top(new (std::nothrow) uint8_t[k * k]);
  if (!top) return nullptr;
  std::memcpy(top.get(), v.get(), k * k);
  if (!InvertMatrix(top.get(), k)) return nullptr;
  std::memset(code->matrix.get(), 0, n * k);
  for (int i = 0; i < k; ++i) code->matrix[i * k + i] = 1;
  for (int r = k; r < n; ++r) {
    for (int c = 0; c < k; ++c) {
      uint8_t sum = 0;
      for (int j = 0; j < k; ++j) sum ^= g_gf.mul[v[r * k + j]][top[j * k + c]];
      code->matrix[r * k + c] = sum;
    }
  }
  return code.release();
}

void wfec_encode(const wfec_t* code, const uint8_t* const* data, uint8_t* dst, int index, int size) {
  if (code == nullptr || data == nullptr || dst == nullptr || index < 0 || size <= 0) return;
  if (index < code->k) {
    std::memcpy(dst, data[index], size);
    return;
  }
  if (index >= code->n) return;
  DotProduct(dst, data, &code->matrix[index * code->k], code->k, size);
}

int wfec_decoding_inverse(const wfec_t* code, const int* index, uint8_t* inverse) {
  if (code == nullptr || index == nullptr || inverse == nullptr) return 1;
  if (!BuildDecodingMatrix(code, index, inverse)) return 1;
  return InvertMatrix(inverse, code->k) ? 0 : 1;
}

int wfec_decode(const wfec_t* code, uint8_t** pkt, int* index, int size) {
  if (code == nullptr || pkt == nullptr || index == nullptr || size <= 0) return 1;
  const int k = code->k;
  // Every data packet to its own position.
  for (int i = 0; i < k;) {
    const int c = index[i];
    if (c < 0 || c >= code->n) return 1;
    if (c >= k || c == i) {
      ++i;
      continue;
    }
    if (index[c] == c) return 1;  // two packets claim data index c
    std::swap(index[i], index[c]);
    std::swap(pkt[i], pkt[c]);
  }
  bool anyRepair = false;
  for (int i = 0; i < k; ++i) anyRepair = anyRepair || index[i] >= k;
  if (!anyRepair) return 0;

  std::unique_ptr<uint8_t[]> d(new (std::nothrow) uint8_t[k * k]);
  if (!d || wfec_decoding_inverse(code, index, d.get()) != 0) return 1;
  // Each hole is a sum over the packets present; all are computed before any is written.
  std::unique_ptr<std::unique_ptr<uint8_t[]>[]> rebuilt(new (std::nothrow) std::unique_ptr<uint8_t[]>[k]);
  if (!rebuilt) return 1;
  for (int i = 0; i < k; ++i) {
    if (index[i] < k) continue;
    rebuilt[i].reset(new (std::nothrow) uint8_t[size]);
    if (!rebuilt[i]) return 1;
    DotProduct(rebuilt[i].get(), pkt, &d[i * k], k, size);
  }
  for (int i = 0; i < k; ++i) {
    if (rebuilt[i]) std::memcpy(pkt[i], rebuilt[i].get(), size);
  }
  return 0;
}

void wfec_free(wfec_t* code) { delete code; }

int wfec_k(const wfec_t* code) { return code ? code->k : 0; }
int wfec_n(const wfec_t* code) { return code ? code->n : 0; }
const uint8_t* wfec_matrix(const wfec_t* code) { return code ? code->matrix.get() : nullptr; }

uint8_t wfec_gf_mul(uint8_t a, uint8_t b) {
  EnsureTables();
  return g_gf.mul[a][b];
}

int wfec_simd_best() {
#ifdef WFEC_HAVE_SSSE3
  if (platform::CpuHasAvx2()) return WFEC_SIMD_AVX2;
  if (platform::CpuHasSsse3()) return WFEC_SIMD_SSSE3;
#endif
  return WFEC_SIMD_NONE;
}

int wfec_use_simd(int level) {
  EnsureTables();
  return g_simd.exchange(std::min(level, wfec_simd_best()));
}

uint8_t wfec_gf_inverse(uint8_t a) {
  EnsureTables();
  return g_gf.inverse[a];
}
