#include "windows/client/base/CBlowfish.h"

#include <cstring>

#include "windows/client/base/BlowfishTables.h"

namespace {

uint32_t LoadBigEndian(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void StoreBigEndian(uint32_t x, uint8_t* p) {
  p[0] = uint8_t(x >> 24);
  p[1] = uint8_t(x >> 16);
  p[2] = uint8_t(x >> 8);
  p[3] = uint8_t(x);
}

}  // namespace

const char* BlowfishMessage(BlowfishResult result) {
  switch (result) {
    case BlowfishResult::kOk: return "";
    case BlowfishResult::kIncorrectKeyLength: return "Incorrect key length";
    case BlowfishResult::kIncorrectBufferLength: return "Incorrect buffer length";
  }
  return "";
}

CBlowfish::CBlowfish() {
  std::memset(m_initialChain, 0, sizeof(m_initialChain));
  std::memset(m_chain, 0, sizeof(m_chain));
  std::memcpy(m_p, WBASELIB::kBlowfishInitialP, sizeof(m_p));
  std::memcpy(m_s[0], WBASELIB::kBlowfishInitialS0, sizeof(m_s[0]));
  std::memcpy(m_s[1], WBASELIB::kBlowfishInitialS1, sizeof(m_s[1]));
  std::memcpy(m_s[2], WBASELIB::kBlowfishInitialS2, sizeof(m_s[2]));
  std::memcpy(m_s[3], WBASELIB::kBlowfishInitialS3, sizeof(m_s[3]));
}

uint32_t CBlowfish::F(uint32_t x) const {
  return ((m_s[0][x >> 24] + m_s[1][(x >> 16) & 0xFF]) ^ m_s[2][(x >> 8) & 0xFF]) + m_s[3][x & 0xFF];
}

void CBlowfish::EncryptBlock(uint32_t& left, uint32_t& right) const {
  uint32_t l = left, r = right;
  for (int i = 0; i < 16; i += 2) {
    l ^= m_p[i];
    r ^= F(l);
    r ^= m_p[i + 1];
    l ^= F(r);
  }
  left = r ^ m_p[17];
  right = l ^ m_p[16];
}

void CBlowfish::DecryptBlock(uint32_t& left, uint32_t& right) const {
  uint32_t l = left, r = right;
  for (int i = 17; i > 1; i -= 2) {
    l ^= m_p[i];
    r ^= F(l);
    r ^= m_p[i - 1];
    l ^= F(r);
  }
  left = r ^ m_p[0];
  right = l ^ m_p[1];
}

BlowfishResult CBlowfish::SetKey(const uint8_t* key, uint32_t length, const uint8_t* iv) {
  if (!key || length == 0) return BlowfishResult::kIncorrectKeyLength;
  if (length > 56) length = 56;
  if (iv) {
    std::memcpy(m_initialChain, iv, 8);
  } else {
    std::memset(m_initialChain, 0, 8);
  }
  std::memcpy(m_chain, m_initialChain, 8);
  std::memcpy(m_p, WBASELIB::kBlowfishInitialP, sizeof(m_p));
  std::memcpy(m_s[0], WBASELIB::kBlowfishInitialS0, sizeof(m_s[0]));
  std::memcpy(m_s[1], WBASELIB::kBlowfishInitialS1, sizeof(m_s[1]));
  std::memcpy(m_s[2], WBASELIB::kBlowfishInitialS2, sizeof(m_s[2]));
  std::memcpy(m_s[3], WBASELIB::kBlowfishInitialS3, sizeof(m_s[3]));
  uint32_t j = 0;
  for (uint32_t& p : m_p) {
    uint32_t word = 0;
    for (int k = 0; k < 4; ++k) {
      word = (word << 8) | key[j];
      j = (j + 1) % length;
    }
    p ^= word;
  }
  uint32_t l = 0, r = 0;
  for (int i = 0; i < 18; i += 2) {
    EncryptBlock(l, r);
    m_p[i] = l;
    m_p[i + 1] = r;
  }
  for (auto& box : m_s) {
    for (int i = 0; i < 256; i += 2) {
      EncryptBlock(l, r);
      box[i] = l;
      box[i + 1] = r;
    }
  }
  return BlowfishResult::kOk;
}

BlowfishResult CBlowfish::Decrypt(const uint8_t* in, uint8_t* out, uint32_t length, int mode) {
  if (!in || !out || length == 0 || length % 8 != 0) return BlowfishResult::kIncorrectBufferLength;
  for (uint32_t at = 0; at < length; at += 8) {
    uint8_t cipher[8];
    std::memcpy(cipher, in + at, 8);
    uint32_t l, r;
    if (mode == kCfb) {
      l = LoadBigEndian(m_chain);
      r = LoadBigEndian(m_chain + 4);
      EncryptBlock(l, r);
    } else {
      l = LoadBigEndian(cipher);
      r = LoadBigEndian(cipher + 4);
      DecryptBlock(l, r);
    }
    uint8_t plain[8];
    StoreBigEndian(l, plain);
    StoreBigEndian(r, plain + 4);
    if (mode == kCbc || mode == kCfb) {
      for (int i = 0; i < 8; ++i) {
        plain[i] ^= (mode == kCfb ? cipher[i] : m_chain[i]);
      }
      std::memcpy(m_chain, cipher, 8);
    }
    std::memcpy(out + at, plain, 8);
  }
  return BlowfishResult::kOk;
}
