#pragma once
// The FEC erasure code under every FEC path of the QoS transport: a systematic code
// over GF(2^8) (polynomial 0x11D) from a Vandermonde matrix. A group holds k data
// packets of equal length; the code makes up to n - k repair packets of that length,
// and any k distinct packets of the group give back the k data packets.
// The field tables are built once per process (under a once-guard). A code is never
// changed after wfec_new, so threads may encode and decode with one code at once;
// callers serialise access to their own buffers.
#include <cstdint>

struct wfec_t;

// A code for groups of k data and n - k repair packets; null when n < k, k < 1,
// k > 256, n > 256, or when memory runs out.
wfec_t* wfec_new(int k, int n);
// Writes packet `index` of the group into dst (size bytes): index < k copies data[index],
// k <= index < n is a repair packet, index >= n leaves dst untouched. Every data buffer
// holds size bytes.
void wfec_encode(const wfec_t* code, const uint8_t* const* data, uint8_t* dst, int index, int size);
// Repair packets first .. first + count - 1 into dst[0 .. count - 1] (size bytes each), made
// in one pass over the data for up to four rows at a time; indices from n on are left out,
// and first < k writes nothing. No dst may be one of the data buffers.
void wfec_encode_repairs(const wfec_t* code, const uint8_t* const* data, uint8_t* const* dst, int first, int count,
                         int size);
// k buffers of size bytes with their packet indices (any order) → 0, every pkt[i]
// holding data packet i (buffer pointers move between positions; index stays shuffled).
// 1 for two packets claiming one data index, an index >= n or below 0, or when memory
// runs out; the buffers may then be partly shuffled.
int wfec_decode(const wfec_t* code, uint8_t** pkt, int* index, int size);
// Releases the code; null is ignored.
void wfec_free(wfec_t* code);

// For inspection: k, n and the n x k encoding matrix (row-major).
int wfec_k(const wfec_t* code);
int wfec_n(const wfec_t* code);
const uint8_t* wfec_matrix(const wfec_t* code);
// The inverse of the decoding matrix wfec_decode uses for packets whose indices are
// already in place (index[i] = i for every data packet): k x k bytes into `inverse`.
// 0, or 1 when the matrix cannot be built or inverted.
int wfec_decoding_inverse(const wfec_t* code, const int* index, uint8_t* inverse);

// The byte loops: one table lookup a byte, or split nibble tables through the
// processor's byte shuffle, 16 (SSSE3), 32 (AVX2) or 64 (AVX-512BW) bytes at once. The
// best one the processor offers is used; tests and benchmarks may step down (wfec_use_simd
// answers the previous level; single-threaded use while no code is encoding or decoding).
// The setting CORVA_WFEC_SIMD=none (or ssse3, avx2) caps the level a process starts with.
enum { WFEC_SIMD_NONE = 0, WFEC_SIMD_SSSE3 = 1, WFEC_SIMD_AVX2 = 2, WFEC_SIMD_AVX512 = 3 };
int wfec_simd_best();
int wfec_use_simd(int level);

// The field, for the code's users and tests.
uint8_t wfec_gf_mul(uint8_t a, uint8_t b);
uint8_t wfec_gf_inverse(uint8_t a);
