/*
 * Enciphers and deciphers runs of 16-byte blocks with AES-128, through lookup tables or the
 * processor's AES instructions. Constexpr field arithmetic yields the S-boxes, and these yield the
 * round tables, all at compile time. Aes128ExpandKey has to run first: it fills an Aes128Key with
 * round keys for both directions, as words for the table code and as bytes for the instructions.
 * Aes128EncryptBlocks and Aes128DecryptBlocks then choose a path, and the result does not depend
 * on the choice.
 */
#include "gantrel/sessionmanager/Aes128.h"

#include <array>

#include "platform/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Defined for x86 alone; elsewhere the hardware functions below fall back to the table code.
#define CORVA_AES_NI 1
#endif

namespace sessionsecurity {

namespace {

// The tables are derived from the field arithmetic instead of being typed in, so a
// mistyped constant cannot hide in them.
constexpr uint8_t GfMul(uint8_t a, uint8_t b) {
  // Shift-and-add multiplication in AES's field GF(2^8), where adding is XOR. GfMul(0x80, 2)
  // doubles 0x80 once, which overflows and leaves 0x1b, and that is the result.
  uint8_t p = 0;
  while (b != 0) {
    if (b & 1) p ^= a;
    // The cast drops the bit shifted out, and XOR with 0x1b reduces by the field polynomial to
    // make up for it.
    a = static_cast<uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1b : 0));
    b >>= 1;
  }
  return p;
}

// Raises a to the power 254 by squaring and multiplying. Since a^255 is 1 for every nonzero a,
// a^254 is its inverse; 0 has none and maps to 0, as AES requires.
constexpr uint8_t GfInverse(uint8_t a) {
  if (a == 0) return 0;
  uint8_t result = 1;
  uint8_t x = a;
  for (int e = 254; e != 0; e >>= 1) {
    if (e & 1) result = GfMul(result, x);
    x = GfMul(x, x);
  }
  return result;
}

// Meant for n from 1 to 7. The shift happens in int, and the cast drops what passes bit 7:
// Rotl8(0x81, 1) is 0x03.
constexpr uint8_t Rotl8(uint8_t x, int n) { return static_cast<uint8_t>((x << n) | (x >> (8 - n))); }

constexpr std::array<uint8_t, 256> MakeSbox() {
  std::array<uint8_t, 256> s{};
  for (int i = 0; i < 256; ++i) {
    const uint8_t b = GfInverse(static_cast<uint8_t>(i));
    // The affine step of the S-box. For i = 1 the inverse is 1, the rotations combine to 0x1f, and
    // XOR with 0x63 gives 0x7c.
    s[i] = static_cast<uint8_t>(b ^ Rotl8(b, 1) ^ Rotl8(b, 2) ^ Rotl8(b, 3) ^ Rotl8(b, 4) ^ 0x63);
  }
  return s;
}

constexpr std::array<uint8_t, 256> kSbox = MakeSbox();

constexpr std::array<uint8_t, 256> MakeInvSbox() {
  std::array<uint8_t, 256> s{};
  // The S-box is a permutation, so each slot is filled exactly once. kSbox[0] is 0x63, hence
  // kInvSbox[0x63] is 0.
  for (int i = 0; i < 256; ++i) s[kSbox[i]] = static_cast<uint8_t>(i);
  return s;
}

constexpr std::array<uint8_t, 256> kInvSbox = MakeInvSbox();

// Checks three known entries at compile time, so a slip in the field arithmetic stops the build.
static_assert(kSbox[0x00] == 0x63 && kSbox[0x53] == 0xed && kSbox[0xff] == 0x16);

constexpr uint32_t Word(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  return (uint32_t(a) << 24) | (uint32_t(b) << 16) | (uint32_t(c) << 8) | uint32_t(d);
}

// Zero is handled apart because a shift by 32 is undefined; the table builders do call this with
// 0.
constexpr uint32_t Rotr32(uint32_t x, int n) { return n == 0 ? x : (x >> n) | (x << (32 - n)); }

using Table = std::array<uint32_t, 256>;

// Te[k][x]: SubBytes then MixColumns of byte x in row k; Td likewise for the inverse.
constexpr std::array<Table, 4> MakeEncTables() {
  std::array<Table, 4> t{};
  for (int i = 0; i < 256; ++i) {
    const uint8_t s = kSbox[i];
    // One column of the MixColumns matrix times s. For i = 0, s is 0x63 and w is 0xc66363a5; row 1
    // uses the same word rotated by one byte, 0xa5c66363.
    const uint32_t w = Word(GfMul(s, 2), s, s, GfMul(s, 3));
    for (int k = 0; k < 4; ++k) t[k][i] = Rotr32(w, 8 * k);
  }
  return t;
}

constexpr std::array<Table, 4> MakeDecTables() {
  std::array<Table, 4> t{};
  for (int i = 0; i < 256; ++i) {
    const uint8_t s = kInvSbox[i];
    // The same scheme with the inverse matrix and inverse S-box: for i = 0, s is 0x52 and w is
    // 0x51f4a750.
    const uint32_t w = Word(GfMul(s, 14), GfMul(s, 9), GfMul(s, 13), GfMul(s, 11));
    for (int k = 0; k < 4; ++k) t[k][i] = Rotr32(w, 8 * k);
  }
  return t;
}

constexpr std::array<Table, 4> kTe = MakeEncTables();
constexpr std::array<Table, 4> kTd = MakeDecTables();

// Built from single bytes, so neither the machine's byte order nor the alignment of p matters.
inline uint32_t LoadBe(const uint8_t* p) { return Word(p[0], p[1], p[2], p[3]); }

inline void StoreBe(uint8_t* p, uint32_t w) {
  p[0] = uint8_t(w >> 24);
  p[1] = uint8_t(w >> 16);
  p[2] = uint8_t(w >> 8);
  p[3] = uint8_t(w);
}

// Index 0 is the most significant byte, matching Word: B(0x01020304, 1) is 0x02.
inline uint8_t B(uint32_t w, int index) { return uint8_t(w >> (24 - 8 * index)); }

uint32_t SubWord(uint32_t w) { return Word(kSbox[B(w, 0)], kSbox[B(w, 1)], kSbox[B(w, 2)], kSbox[B(w, 3)]); }

// Multiplies directly instead of using kTd, whose entries also contain the inverse S-box; round
// keys need the column mix alone.
uint32_t InvMixColumn(uint32_t w) {
  const uint8_t a0 = B(w, 0), a1 = B(w, 1), a2 = B(w, 2), a3 = B(w, 3);
  return Word(GfMul(a0, 14) ^ GfMul(a1, 11) ^ GfMul(a2, 13) ^ GfMul(a3, 9),
              GfMul(a0, 9) ^ GfMul(a1, 14) ^ GfMul(a2, 11) ^ GfMul(a3, 13),
              GfMul(a0, 13) ^ GfMul(a1, 9) ^ GfMul(a2, 14) ^ GfMul(a3, 11),
              GfMul(a0, 11) ^ GfMul(a1, 13) ^ GfMul(a2, 9) ^ GfMul(a3, 14));
}

void EncryptBlockPortable(const uint32_t* rk, const uint8_t* in, uint8_t* out) {
  // The whole block is loaded before anything is stored, which lets in and out be the same buffer.
  uint32_t s0 = LoadBe(in) ^ rk[0];
  uint32_t s1 = LoadBe(in + 4) ^ rk[1];
  uint32_t s2 = LoadBe(in + 8) ^ rk[2];
  uint32_t s3 = LoadBe(in + 12) ^ rk[3];
  const auto& t = kTe;
  for (int round = 1; round < 10; ++round) {
    const uint32_t* k = rk + 4 * round;
    // Taking row n from the column n places further on is ShiftRows. The results go into t0 to t3
    // because all four columns still need the old state.
    const uint32_t t0 = t[0][B(s0, 0)] ^ t[1][B(s1, 1)] ^ t[2][B(s2, 2)] ^ t[3][B(s3, 3)] ^ k[0];
    const uint32_t t1 = t[0][B(s1, 0)] ^ t[1][B(s2, 1)] ^ t[2][B(s3, 2)] ^ t[3][B(s0, 3)] ^ k[1];
    const uint32_t t2 = t[0][B(s2, 0)] ^ t[1][B(s3, 1)] ^ t[2][B(s0, 2)] ^ t[3][B(s1, 3)] ^ k[2];
    const uint32_t t3 = t[0][B(s3, 0)] ^ t[1][B(s0, 1)] ^ t[2][B(s1, 2)] ^ t[3][B(s2, 3)] ^ k[3];
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }
  // The last round has no MixColumns, so it reads the plain S-box and the final four key words, 40
  // to 43.
  const uint32_t* k = rk + 40;
  const auto& s = kSbox;
  StoreBe(out, Word(s[B(s0, 0)], s[B(s1, 1)], s[B(s2, 2)], s[B(s3, 3)]) ^ k[0]);
  StoreBe(out + 4, Word(s[B(s1, 0)], s[B(s2, 1)], s[B(s3, 2)], s[B(s0, 3)]) ^ k[1]);
  StoreBe(out + 8, Word(s[B(s2, 0)], s[B(s3, 1)], s[B(s0, 2)], s[B(s1, 3)]) ^ k[2]);
  StoreBe(out + 12, Word(s[B(s3, 0)], s[B(s0, 1)], s[B(s1, 2)], s[B(s2, 3)]) ^ k[3]);
}

// Expects decWords, not encWords: the tables apply InvMixColumns before the key is added, so the
// middle round keys must have been through it too.
void DecryptBlockPortable(const uint32_t* rk, const uint8_t* in, uint8_t* out) {
  uint32_t s0 = LoadBe(in) ^ rk[0];
  uint32_t s1 = LoadBe(in + 4) ^ rk[1];
  uint32_t s2 = LoadBe(in + 8) ^ rk[2];
  uint32_t s3 = LoadBe(in + 12) ^ rk[3];
  const auto& t = kTd;
  for (int round = 1; round < 10; ++round) {
    const uint32_t* k = rk + 4 * round;
    // The columns are taken in the opposite direction from encryption, which undoes ShiftRows.
    const uint32_t t0 = t[0][B(s0, 0)] ^ t[1][B(s3, 1)] ^ t[2][B(s2, 2)] ^ t[3][B(s1, 3)] ^ k[0];
    const uint32_t t1 = t[0][B(s1, 0)] ^ t[1][B(s0, 1)] ^ t[2][B(s3, 2)] ^ t[3][B(s2, 3)] ^ k[1];
    const uint32_t t2 = t[0][B(s2, 0)] ^ t[1][B(s1, 1)] ^ t[2][B(s0, 2)] ^ t[3][B(s3, 3)] ^ k[2];
    const uint32_t t3 = t[0][B(s3, 0)] ^ t[1][B(s2, 1)] ^ t[2][B(s1, 2)] ^ t[3][B(s0, 3)] ^ k[3];
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }
  const uint32_t* k = rk + 40;
  const auto& s = kInvSbox;
  StoreBe(out, Word(s[B(s0, 0)], s[B(s3, 1)], s[B(s2, 2)], s[B(s1, 3)]) ^ k[0]);
  StoreBe(out + 4, Word(s[B(s1, 0)], s[B(s0, 1)], s[B(s3, 2)], s[B(s2, 3)]) ^ k[1]);
  StoreBe(out + 8, Word(s[B(s2, 0)], s[B(s1, 1)], s[B(s0, 2)], s[B(s3, 3)]) ^ k[2]);
  StoreBe(out + 12, Word(s[B(s3, 0)], s[B(s2, 1)], s[B(s1, 2)], s[B(s0, 3)]) ^ k[3]);
}

#ifdef CORVA_AES_NI

// Eight independent blocks keep the AES unit's pipeline full; ECB has no chaining
// that would stop us.
constexpr size_t kLanes = 8;

// One round function for both directions: encryption and decryption differ only in
// the round instructions and the round keys they are given.
template <bool kDecrypt>
__attribute__((target("aes,sse4.1"))) inline __m128i Round(__m128i b, __m128i k) {
  if constexpr (kDecrypt) return _mm_aesdec_si128(b, k);
  return _mm_aesenc_si128(b, k);
}

template <bool kDecrypt>
__attribute__((target("aes,sse4.1"))) inline __m128i LastRound(__m128i b, __m128i k) {
  // These instructions leave out the column mix, which is why the final round key is stored
  // untransformed in both directions.
  if constexpr (kDecrypt) return _mm_aesdeclast_si128(b, k);
  return _mm_aesenclast_si128(b, k);
}

// The target attribute lets these functions use AES instructions whatever the build flags, so they
// may run only on a processor that has them.
template <bool kDecrypt>
__attribute__((target("aes,sse4.1"))) void CryptNi(const uint8_t* rkBytes, const uint8_t* in, uint8_t* out,
                                                    size_t blocks) {
  __m128i k[11];
  // An aligned load: rkBytes must lie on a 16-byte boundary, which the alignas in Aes128Key
  // provides.
  for (int i = 0; i < 11; ++i) k[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(rkBytes + 16 * i));
  // 19 blocks make two passes of eight here and leave three for the single-block loop below.
  while (blocks >= kLanes) {
    __m128i b[kLanes];
#pragma GCC unroll 8
    // All eight blocks are read before one is stored, so working in place is fine, but a partly
    // overlapping output would overwrite input not yet read.
    for (size_t j = 0; j < kLanes; ++j)
      b[j] = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * j)), k[0]);
#pragma GCC unroll 9
    for (int r = 1; r < 10; ++r)
#pragma GCC unroll 8
      for (size_t j = 0; j < kLanes; ++j) b[j] = Round<kDecrypt>(b[j], k[r]);
#pragma GCC unroll 8
    for (size_t j = 0; j < kLanes; ++j)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * j), LastRound<kDecrypt>(b[j], k[10]));
    in += 16 * kLanes;
    out += 16 * kLanes;
    blocks -= kLanes;
  }
  for (; blocks != 0; --blocks, in += 16, out += 16) {
    __m128i b = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), k[0]);
    for (int r = 1; r < 10; ++r) b = Round<kDecrypt>(b, k[r]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), LastRound<kDecrypt>(b, k[10]));
  }
}

#endif  // CORVA_AES_NI

}  // namespace

void Aes128ExpandKey(const uint8_t key[16], Aes128Key* out) {
  uint32_t* w = out->encWords;
  for (int i = 0; i < 4; ++i) w[i] = LoadBe(key + 4 * i);
  uint8_t rcon = 1;
  // 44 words make eleven round keys of four: one for the initial XOR and one for each of the ten
  // rounds.
  for (int i = 4; i < 44; ++i) {
    uint32_t temp = w[i - 1];
    if (i % 4 == 0) {
      // Every fourth word is rotated left by one byte, substituted and given the round constant in
      // its top byte.
      temp = SubWord((temp << 8) | (temp >> 24)) ^ (uint32_t(rcon) << 24);
      // Doubled in the field because ten constants are needed: after 0x80 come 0x1b and 0x36,
      // where a plain shift would give 0.
      rcon = GfMul(rcon, 2);
    }
    w[i] = w[i - 4] ^ temp;
  }
  // Equivalent inverse cipher: round keys in reverse order, the middle ones passed
  // through InvMixColumns (the same keys AES-NI's aesdec expects).
  for (int round = 0; round <= 10; ++round) {
    for (int c = 0; c < 4; ++c) {
      // Decryption round 0 takes encryption words 40 to 43, and round 10 takes words 0 to 3.
      const uint32_t k = w[4 * (10 - round) + c];
      out->decWords[4 * round + c] = (round == 0 || round == 10) ? k : InvMixColumn(k);
    }
  }
  for (int i = 0; i < 44; ++i) {
    StoreBe(out->encBytes + 4 * i, out->encWords[i]);
    StoreBe(out->decBytes + 4 * i, out->decWords[i]);
  }
}

bool Aes128HardwareAvailable() {
#ifdef CORVA_AES_NI
  return platform::CpuHasAesNi();
#else
  return false;
#endif
}

void Aes128EncryptBlocksPortable(const Aes128Key& key, const uint8_t* in, uint8_t* out, size_t blocks) {
  for (size_t i = 0; i < blocks; ++i) EncryptBlockPortable(key.encWords, in + 16 * i, out + 16 * i);
}

void Aes128DecryptBlocksPortable(const Aes128Key& key, const uint8_t* in, uint8_t* out, size_t blocks) {
  for (size_t i = 0; i < blocks; ++i) DecryptBlockPortable(key.decWords, in + 16 * i, out + 16 * i);
}

void Aes128EncryptBlocksHardware(const Aes128Key& key, const uint8_t* in, uint8_t* out, size_t blocks) {
#ifdef CORVA_AES_NI
  CryptNi<false>(key.encBytes, in, out, blocks);
#else
  Aes128EncryptBlocksPortable(key, in, out, blocks);
#endif
}

void Aes128DecryptBlocksHardware(const Aes128Key& key, const uint8_t* in, uint8_t* out, size_t blocks) {
#ifdef CORVA_AES_NI
  CryptNi<true>(key.decBytes, in, out, blocks);
#else
  Aes128DecryptBlocksPortable(key, in, out, blocks);
#endif
}

void Aes128EncryptBlocks(const Aes128Key& key, const uint8_t* in, uint8_t* out, size_t blocks) {
  // Initialised once, on the first call, and C++ makes that initialisation thread-safe.
  static const bool hardware = Aes128HardwareAvailable();
  if (hardware) {
    Aes128EncryptBlocksHardware(key, in, out, blocks);
  } else {
    Aes128EncryptBlocksPortable(key, in, out, blocks);
  }
}

void Aes128DecryptBlocks(const Aes128Key& key, const uint8_t* in, uint8_t* out, size_t blocks) {
  static const bool hardware = Aes128HardwareAvailable();
  if (hardware) {
    Aes128DecryptBlocksHardware(key, in, out, blocks);
  } else {
    Aes128DecryptBlocksPortable(key, in, out, blocks);
  }
}

}  // namespace sessionsecurity
