#include "gantrel/sessionmanager/Sm4.h"

#include <array>

namespace sessionsecurity {

namespace {

constexpr std::array<uint8_t, 256> kSm4Sbox = {
    0xd6, 0x90, 0xe9, 0xfe, 0xcc, 0xe1, 0x3d, 0xb7, 0x16, 0xb6, 0x14, 0xc2, 0x28, 0xfb, 0x2c, 0x05,
    0x2b, 0x67, 0x9a, 0x76, 0x2a, 0xbe, 0x04, 0xc3, 0xaa, 0x44, 0x13, 0x26, 0x49, 0x86, 0x06, 0x99,
    0x9c, 0x42, 0x50, 0xf4, 0x91, 0xef, 0x98, 0x7a, 0x33, 0x54, 0x0b, 0x43, 0xed, 0xcf, 0xac, 0x62,
    0xe4, 0xb3, 0x1c, 0xa9, 0xc9, 0x08, 0xe8, 0x95, 0x80, 0xdf, 0x94, 0xfa, 0x75, 0x8f, 0x3f, 0xa6,
    0x47, 0x07, 0xa7, 0xfc, 0xf3, 0x73, 0x17, 0xba, 0x83, 0x59, 0x3c, 0x19, 0xe6, 0x85, 0x4f, 0xa8,
    0x68, 0x6b, 0x81, 0xb2, 0x71, 0x64, 0xda, 0x8b, 0xf8, 0xeb, 0x0f, 0x4b, 0x70, 0x56, 0x9d, 0x35,
    0x1e, 0x24, 0x0e, 0x5e, 0x63, 0x58, 0xd1, 0xa2, 0x25, 0x22, 0x7c, 0x3b, 0x01, 0x21, 0x78, 0x87,
    0xd4, 0x00, 0x46, 0x57, 0x9f, 0xd3, 0x27, 0x52, 0x4c, 0x36, 0x02, 0xe7, 0xa0, 0xc4, 0xc8, 0x9e,
    0xea, 0xbf, 0x8a, 0xd2, 0x40, 0xc7, 0x38, 0xb5, 0xa3, 0xf7, 0xf2, 0xce, 0xf9, 0x61, 0x15, 0xa1,
    0xe0, 0xae, 0x5d, 0xa4, 0x9b, 0x34, 0x1a, 0x55, 0xad, 0x93, 0x32, 0x30, 0xf5, 0x8c, 0xb1, 0xe3,
    0x1d, 0xf6, 0xe2, 0x2e, 0x82, 0x66, 0xca, 0x60, 0xc0, 0x29, 0x23, 0xab, 0x0d, 0x53, 0x4e, 0x6f,
    0xd5, 0xdb, 0x37, 0x45, 0xde, 0xfd, 0x8e, 0x2f, 0x03, 0xff, 0x6a, 0x72, 0x6d, 0x6c, 0x5b, 0x51,
    0x8d, 0x1b, 0xaf, 0x92, 0xbb, 0xdd, 0xbc, 0x7f, 0x11, 0xd9, 0x5c, 0x41, 0x1f, 0x10, 0x5a, 0xd8,
    0x0a, 0xc1, 0x31, 0x88, 0xa5, 0xcd, 0x7b, 0xbd, 0x2d, 0x74, 0xd0, 0x12, 0xb8, 0xe5, 0xb4, 0xb0,
    0x89, 0x69, 0x97, 0x4a, 0x0c, 0x96, 0x77, 0x7e, 0x65, 0xb9, 0xf1, 0x09, 0xc5, 0x6e, 0xc6, 0x84,
    0x18, 0xf0, 0x7d, 0xec, 0x3a, 0xdc, 0x4d, 0x20, 0x79, 0xee, 0x5f, 0x3e, 0xd7, 0xcb, 0x39, 0x48,
};

constexpr bool IsPermutation(const std::array<uint8_t, 256>& s) {
  std::array<bool, 256> seen{};
  for (uint8_t v : s) {
    if (seen[v]) return false;
    seen[v] = true;
  }
  return true;
}
static_assert(IsPermutation(kSm4Sbox), "the S-box must be a permutation");

constexpr uint32_t kFK[4] = {0xa3b1bac6, 0x56aa3350, 0x677d9197, 0xb27022dc};

constexpr uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// CK: byte j of word i is (4i + j) * 7 mod 256.
constexpr std::array<uint32_t, 32> MakeCK() {
  std::array<uint32_t, 32> ck{};
  for (int i = 0; i < 32; ++i) {
    uint32_t w = 0;
    for (int j = 0; j < 4; ++j) w = (w << 8) | uint32_t(((4 * i + j) * 7) & 0xff);
    ck[i] = w;
  }
  return ck;
}
constexpr std::array<uint32_t, 32> kCK = MakeCK();
static_assert(kCK[0] == 0x00070e15 && kCK[31] == 0x646b7279);

constexpr uint32_t L(uint32_t b) { return b ^ Rotl(b, 2) ^ Rotl(b, 10) ^ Rotl(b, 18) ^ Rotl(b, 24); }
constexpr uint32_t LKey(uint32_t b) { return b ^ Rotl(b, 13) ^ Rotl(b, 23); }

// The round's T = L(S(x)) split by byte: L is linear, so T(x) is the XOR of four
// table entries.
using Sm4Table = std::array<uint32_t, 256>;
constexpr std::array<Sm4Table, 4> MakeTables() {
  std::array<Sm4Table, 4> t{};
  for (int i = 0; i < 256; ++i) {
    for (int k = 0; k < 4; ++k) t[k][i] = L(uint32_t(kSm4Sbox[i]) << (24 - 8 * k));
  }
  return t;
}
constexpr std::array<Sm4Table, 4> kT = MakeTables();

inline uint32_t T(uint32_t x) {
  return kT[0][x >> 24] ^ kT[1][(x >> 16) & 0xff] ^ kT[2][(x >> 8) & 0xff] ^ kT[3][x & 0xff];
}

uint32_t Tau(uint32_t x) {
  return (uint32_t(kSm4Sbox[x >> 24]) << 24) | (uint32_t(kSm4Sbox[(x >> 16) & 0xff]) << 16) |
         (uint32_t(kSm4Sbox[(x >> 8) & 0xff]) << 8) | uint32_t(kSm4Sbox[x & 0xff]);
}

inline uint32_t Sm4LoadBe(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline void Sm4StoreBe(uint8_t* p, uint32_t w) {
  p[0] = uint8_t(w >> 24);
  p[1] = uint8_t(w >> 16);
  p[2] = uint8_t(w >> 8);
  p[3] = uint8_t(w);
}

// Several blocks side by side: each round's chain is serial within a block, so
// interleaving independent blocks lets the table loads overlap.
template <size_t N>
void CryptBlocks(const uint32_t* rk, const uint8_t* in, uint8_t* out) {
  uint32_t x[N][4];
#pragma GCC unroll 4
  for (size_t b = 0; b < N; ++b)
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) x[b][i] = Sm4LoadBe(in + 16 * b + 4 * i);
#pragma GCC unroll 8
  for (int r = 0; r < 32; r += 4) {
#pragma GCC unroll 4
    for (size_t b = 0; b < N; ++b) x[b][0] ^= T(x[b][1] ^ x[b][2] ^ x[b][3] ^ rk[r]);
#pragma GCC unroll 4
    for (size_t b = 0; b < N; ++b) x[b][1] ^= T(x[b][2] ^ x[b][3] ^ x[b][0] ^ rk[r + 1]);
#pragma GCC unroll 4
    for (size_t b = 0; b < N; ++b) x[b][2] ^= T(x[b][3] ^ x[b][0] ^ x[b][1] ^ rk[r + 2]);
#pragma GCC unroll 4
    for (size_t b = 0; b < N; ++b) x[b][3] ^= T(x[b][0] ^ x[b][1] ^ x[b][2] ^ rk[r + 3]);
  }
  // The result is the last four words in reverse order.
#pragma GCC unroll 4
  for (size_t b = 0; b < N; ++b)
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) Sm4StoreBe(out + 16 * b + 4 * i, x[b][3 - i]);
}

void CryptAll(const uint32_t* rk, const uint8_t* in, uint8_t* out, size_t blocks) {
  constexpr size_t kSm4Lanes = 4;
  for (; blocks >= kSm4Lanes; blocks -= kSm4Lanes, in += 16 * kSm4Lanes, out += 16 * kSm4Lanes)
    CryptBlocks<kSm4Lanes>(rk, in, out);
  for (; blocks != 0; --blocks, in += 16, out += 16) CryptBlocks<1>(rk, in, out);
}

}  // namespace

void Sm4ExpandKey(const uint8_t key[16], Sm4Key* out) {
  uint32_t k[4];
  for (int i = 0; i < 4; ++i) k[i] = Sm4LoadBe(key + 4 * i) ^ kFK[i];
  for (int i = 0; i < 32; ++i) {
    const uint32_t next = k[i % 4] ^ LKey(Tau(k[(i + 1) % 4] ^ k[(i + 2) % 4] ^ k[(i + 3) % 4] ^ kCK[i]));
    k[i % 4] = next;
    out->encRounds[i] = next;
  }
  for (int i = 0; i < 32; ++i) out->decRounds[i] = out->encRounds[31 - i];
}

void Sm4EncryptBlocks(const Sm4Key& key, const uint8_t* in, uint8_t* out, size_t blocks) {
  CryptAll(key.encRounds, in, out, blocks);
}

void Sm4DecryptBlocks(const Sm4Key& key, const uint8_t* in, uint8_t* out, size_t blocks) {
  CryptAll(key.decRounds, in, out, blocks);
}

}  // namespace sessionsecurity
