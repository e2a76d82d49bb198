#include "Sonvix/avqostransfer/wfec.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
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
  std::unique_ptr<uint8_t[]> tables;  // nibble tables of the repair rows, 32 bytes a coefficient
  bool denseRepairs = false;          // no repair row has a zero coefficient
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

// CORVA_WFEC_SIMD ("none", "ssse3" or "avx2") caps the byte loops, so that a whole process
// can run on the table loops; the processor's best when unset.
int StartLevel() {
  const int best = wfec_simd_best();
  const char* setting = std::getenv("CORVA_WFEC_SIMD");
  if (setting == nullptr) return best;
  const std::string value(setting);
  if (value == "none") return WFEC_SIMD_NONE;
  if (value == "ssse3") return std::min<int>(best, WFEC_SIMD_SSSE3);
  if (value == "avx2") return std::min<int>(best, WFEC_SIMD_AVX2);
  return best;
}

void EnsureTables() {
  std::call_once(g_gfOnce, [] {
    BuildTables();
    g_simd = StartLevel();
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

// Rows at most one pass over the sources makes; more rows take further passes.
constexpr int kRowsPerPass = 4;

// The scalar loops for one or several rows: dst[r] = sum of coeffs[r][j] * src[j] over bytes
// [from, size), one table lookup a byte.
void DotProductRowsTable(uint8_t* const* dst, const uint8_t* const* src, const uint8_t* const* coeffs, int rows,
                         int count, int from, int size) {
  for (int r = 0; r < rows; ++r) {
    std::memset(dst[r] + from, 0, size - from);
    for (int j = 0; j < count; ++j) AddMul(dst[r] + from, src[j] + from, coeffs[r][j], size - from);
  }
}

// The split nibble tables: c * x = c * (x & 15) ^ c * (x & 0xF0), each half a 16-entry
// table that one byte shuffle looks up for 16 bytes at once. 32 bytes a coefficient:
// the low half's table, then the high half's.
void NibbleTable(uint8_t c, uint8_t* out) {
  for (int x = 0; x < 16; ++x) {
    out[x] = g_gf.mul[c][x];
    out[16 + x] = g_gf.mul[c][x << 4];
  }
}

// The tables of `rows` rows of `count` coefficients each: row r, source j at (r * count + j) * 32.
void NibbleTables(const uint8_t* const* coeffs, int rows, int count, uint8_t* out) {
  for (int r = 0; r < rows; ++r) {
    for (int j = 0; j < count; ++j) NibbleTable(coeffs[r][j], out + (static_cast<size_t>(r) * count + j) * 32);
  }
}

// What one pass over the sources needs: up to kRowsPerPass outputs with their tables, and
// the sources whose coefficient is non-zero in at least one of the rows.
struct Pass {
  uint8_t* dst[kRowsPerPass];
  const uint8_t* tables[kRowsPerPass];  // row r's tables, 32 bytes a source
  int rows = 0;
  const uint8_t* const* src = nullptr;
  const int* used = nullptr;  // source indices
  int usedCount = 0;
};

// Every source index in order: the sources of rows without a zero coefficient.
constexpr std::array<int, 256> kEverySource = [] {
  std::array<int, 256> all{};
  for (int j = 0; j < 256; ++j) all[j] = j;
  return all;
}();

#ifdef WFEC_HAVE_SSSE3
template <int R>
__attribute__((target("ssse3"), always_inline)) inline void BlockSsse3(const Pass& p, int b) {
  const __m128i nibble = _mm_set1_epi8(0x0F);
  __m128i acc[R];
#pragma GCC unroll 4
  for (int r = 0; r < R; ++r) acc[r] = _mm_setzero_si128();
  for (int u = 0; u < p.usedCount; ++u) {
    const int j = p.used[u];
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p.src[j] + b));
    const __m128i lo = _mm_and_si128(v, nibble);
    const __m128i hi = _mm_and_si128(_mm_srli_epi64(v, 4), nibble);
#pragma GCC unroll 4
    for (int r = 0; r < R; ++r) {
      const uint8_t* t = p.tables[r] + j * 32;
      const __m128i tl = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
      const __m128i th = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + 16));
      acc[r] = _mm_xor_si128(acc[r], _mm_xor_si128(_mm_shuffle_epi8(tl, lo), _mm_shuffle_epi8(th, hi)));
    }
  }
#pragma GCC unroll 4
  for (int r = 0; r < R; ++r) _mm_storeu_si128(reinterpret_cast<__m128i*>(p.dst[r] + b), acc[r]);
}

template <int R>
__attribute__((target("ssse3"))) void PassSsse3(const Pass& p, int size) {
  int b = 0;
  for (; b + 16 <= size; b += 16) BlockSsse3<R>(p, b);
  // The last bytes again as one whole vector ending at the end: the overlap is written
  // twice with the same values (outputs never alias sources).
  if (b < size) BlockSsse3<R>(p, size - 16);
}

// 64 bytes a step for up to three rows, 32 for four, so that the sums stay in the 16
// registers; the wider step loads each row's tables once for twice the bytes. The
// instructions carry the VEX encoding, so they do not stall behind wide registers another
// library (ISA-L) left in use.
template <int R, int V>
__attribute__((target("avx2"), always_inline)) inline void BlockAvx2(const Pass& p, int b) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  __m256i acc[R][V];
#pragma GCC unroll 4
  for (int r = 0; r < R; ++r) {
#pragma GCC unroll 2
    for (int v = 0; v < V; ++v) acc[r][v] = _mm256_setzero_si256();
  }
  for (int u = 0; u < p.usedCount; ++u) {
    const int j = p.used[u];
    __m256i lo[V], hi[V];
#pragma GCC unroll 2
    for (int v = 0; v < V; ++v) {
      const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p.src[j] + b + 32 * v));
      lo[v] = _mm256_and_si256(x, nibble);
      hi[v] = _mm256_and_si256(_mm256_srli_epi64(x, 4), nibble);
    }
#pragma GCC unroll 4
    for (int r = 0; r < R; ++r) {
      const uint8_t* t = p.tables[r] + j * 32;
      const __m256i tl = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t)));
      const __m256i th = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + 16)));
#pragma GCC unroll 2
      for (int v = 0; v < V; ++v) {
        acc[r][v] = _mm256_xor_si256(
            acc[r][v], _mm256_xor_si256(_mm256_shuffle_epi8(tl, lo[v]), _mm256_shuffle_epi8(th, hi[v])));
      }
    }
  }
#pragma GCC unroll 4
  for (int r = 0; r < R; ++r) {
#pragma GCC unroll 2
    for (int v = 0; v < V; ++v) _mm256_storeu_si256(reinterpret_cast<__m256i*>(p.dst[r] + b + 32 * v), acc[r][v]);
  }
}

template <int R>
__attribute__((target("avx2"))) void PassAvx2(const Pass& p, int size) {
  constexpr int V = R <= 3 ? 2 : 1;
  int b = 0;
  for (; b + 32 * V <= size; b += 32 * V) BlockAvx2<R, V>(p, b);
  for (; b + 32 <= size; b += 32) BlockAvx2<R, 1>(p, b);
  if (b == size) return;
  if (size >= 32) {
    BlockAvx2<R, 1>(p, size - 32);  // overlapping the last whole vector, as above
  } else {
    PassSsse3<R>(p, size);
  }
}

// 64 bytes a shuffle, as above, two vectors a step (four for one row: 32 registers hold
// the sums, nibbles and tables). GCC 12 warns on the undefined upper lanes inside its own
// broadcast intrinsic.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
template <int R, int V>
__attribute__((target("avx512f,avx512bw"), always_inline)) inline void BlockAvx512(const Pass& p, int b) {
  const __m512i nibble = _mm512_set1_epi8(0x0F);
  __m512i acc[R][V];
#pragma GCC unroll 4
  for (int r = 0; r < R; ++r) {
#pragma GCC unroll 4
    for (int v = 0; v < V; ++v) acc[r][v] = _mm512_setzero_si512();
  }
  for (int u = 0; u < p.usedCount; ++u) {
    const int j = p.used[u];
    __m512i lo[V], hi[V];
#pragma GCC unroll 4
    for (int v = 0; v < V; ++v) {
      const __m512i x = _mm512_loadu_si512(p.src[j] + b + 64 * v);
      lo[v] = _mm512_and_si512(x, nibble);
      hi[v] = _mm512_and_si512(_mm512_srli_epi64(x, 4), nibble);
    }
#pragma GCC unroll 4
    for (int r = 0; r < R; ++r) {
      const uint8_t* t = p.tables[r] + j * 32;
      const __m512i tl = _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t)));
      const __m512i th = _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + 16)));
#pragma GCC unroll 4
      for (int v = 0; v < V; ++v) {
        acc[r][v] = _mm512_xor_si512(
            acc[r][v], _mm512_xor_si512(_mm512_shuffle_epi8(tl, lo[v]), _mm512_shuffle_epi8(th, hi[v])));
      }
    }
  }
#pragma GCC unroll 4
  for (int r = 0; r < R; ++r) {
#pragma GCC unroll 4
    for (int v = 0; v < V; ++v) _mm512_storeu_si512(p.dst[r] + b + 64 * v, acc[r][v]);
  }
}

template <int R>
__attribute__((target("avx512f,avx512bw"))) void PassAvx512(const Pass& p, int size) {
  constexpr int V = R == 1 ? 4 : 2;
  int b = 0;
  for (; b + 64 * V <= size; b += 64 * V) BlockAvx512<R, V>(p, b);
  if (V > 2 && b + 128 <= size) {
    BlockAvx512<R, 2>(p, b);
    b += 128;
  }
  for (; b + 64 <= size; b += 64) BlockAvx512<R, 1>(p, b);
  if (b == size) return;
  if (size >= 64) {
    BlockAvx512<R, 1>(p, size - 64);  // overlapping the last whole vector, as above
  } else {
    PassAvx2<R>(p, size);
  }
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

template <int R>
void RunPass(const Pass& p, int simd, int size) {
  if (simd == WFEC_SIMD_AVX512) {
    PassAvx512<R>(p, size);
  } else if (simd == WFEC_SIMD_AVX2) {
    PassAvx2<R>(p, size);
  } else {
    PassSsse3<R>(p, size);
  }
}
#endif

// rows outputs: dst[r] = sum of coeffs[r][j] * src[j] over `size` bytes. `tables` holds
// the rows' nibble tables (NibbleTables layout). The shuffle loops make up to
// kRowsPerPass rows in one pass over the sources. `dense`: no coefficient is zero, so
// no source needs skipping (a repair packet of a few kilobytes feels every step here).
void DotProductRows(uint8_t* const* dst, const uint8_t* const* src, const uint8_t* const* coeffs,
                    const uint8_t* tables, int rows, int count, int size, bool dense) {
#ifdef WFEC_HAVE_SSSE3
  const int simd = g_simd.load(std::memory_order_relaxed);
  if (simd != WFEC_SIMD_NONE && size >= 16) {
    int used[256];
    for (int first = 0; first < rows; first += kRowsPerPass) {
      Pass p;
      p.rows = std::min(kRowsPerPass, rows - first);
      p.src = src;
      for (int r = 0; r < p.rows; ++r) {
        p.dst[r] = dst[first + r];
        p.tables[r] = tables + static_cast<size_t>(first + r) * count * 32;
      }
      if (dense) {
        p.used = kEverySource.data();
        p.usedCount = count;
      } else {
        p.used = used;
        for (int j = 0; j < count; ++j) {
          bool any = false;
          for (int r = 0; r < p.rows; ++r) any = any || coeffs[first + r][j] != 0;
          if (any) used[p.usedCount++] = j;
        }
      }
      switch (p.rows) {
        case 1: RunPass<1>(p, simd, size); break;
        case 2: RunPass<2>(p, simd, size); break;
        case 3: RunPass<3>(p, simd, size); break;
        default: RunPass<4>(p, simd, size); break;
      }
    }
    return;
  }
#endif
  (void)tables;
  (void)dense;
  DotProductRowsTable(dst, src, coeffs, rows, count, 0, size);
}

// Buffers a thread's decodes use again: each grows to the largest decode the thread has
// made and is kept, so a steady stream of decodes allocates nothing. Per thread, as
// threads may decode with one code at once.
class Room {
 public:
  // n bytes, or null when memory runs out.
  uint8_t* Get(size_t n) {
    if (n > m_size) {
      m_bytes.reset(new (std::nothrow) uint8_t[n]);
      m_size = m_bytes ? n : 0;
    }
    return m_bytes.get();
  }

 private:
  std::unique_ptr<uint8_t[]> m_bytes;
  size_t m_size = 0;
};

struct DecodeRooms {
  Room inverse, work, tables, rebuilt;
};
thread_local DecodeRooms t_rooms;

// Inverts the k x k matrix in place by Gauss-Jordan elimination; false when singular.
bool InvertMatrix(uint8_t* m, int k) {
  uint8_t* work = t_rooms.work.Get(static_cast<size_t>(2) * k * k);
  if (work == nullptr) return false;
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
  code->denseRepairs = std::none_of(&code->matrix[k * k], &code->matrix[n * k], [](uint8_t c) { return c == 0; });
  if (n > k) {
    code->tables.reset(new (std::nothrow) uint8_t[static_cast<size_t>(n - k) * k * 32]);
    if (!code->tables) return nullptr;
    for (int r = k; r < n; ++r) {
      const uint8_t* row = &code->matrix[r * k];
      NibbleTables(&row, 1, k, &code->tables[static_cast<size_t>(r - k) * k * 32]);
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
  wfec_encode_repairs(code, data, &dst, index, 1, size);
}

void wfec_encode_repairs(const wfec_t* code, const uint8_t* const* data, uint8_t* const* dst, int first, int count,
                         int size) {
  if (code == nullptr || data == nullptr || dst == nullptr || first < code->k || count <= 0 || size <= 0) return;
  const int k = code->k;
  count = std::min(count, code->n - first);
  if (count <= 0) return;
  const uint8_t* coeffs[256];
  for (int r = 0; r < count; ++r) coeffs[r] = &code->matrix[(first + r) * k];
  DotProductRows(dst, data, coeffs, &code->tables[static_cast<size_t>(first - k) * k * 32], count, k, size,
                 code->denseRepairs);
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

  uint8_t* d = t_rooms.inverse.Get(static_cast<size_t>(k) * k);
  if (d == nullptr || wfec_decoding_inverse(code, index, d) != 0) return 1;
  // Each hole is a sum over the packets present; all are computed, in passes over the
  // packets, before any is written.
  int holes = 0;
  int holeAt[256] = {};
  const uint8_t* rows[256] = {};
  for (int i = 0; i < k; ++i) {
    if (index[i] < k) continue;
    rows[holes] = &d[i * k];
    holeAt[holes++] = i;
  }
  uint8_t* tables = t_rooms.tables.Get(static_cast<size_t>(holes) * k * 32);
  uint8_t* rebuilt = t_rooms.rebuilt.Get(static_cast<size_t>(holes) * size);
  if (tables == nullptr || rebuilt == nullptr) return 1;
  uint8_t* outputs[256] = {};
  for (int h = 0; h < holes; ++h) outputs[h] = &rebuilt[static_cast<size_t>(h) * size];
  NibbleTables(rows, holes, k, tables);  // unused by the table loops, cheap beside the data
  DotProductRows(outputs, pkt, rows, tables, holes, k, size, false);
  for (int h = 0; h < holes; ++h) std::memcpy(pkt[holeAt[h]], outputs[h], size);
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
  if (platform::CpuHasAvx512bw()) return WFEC_SIMD_AVX512;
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
