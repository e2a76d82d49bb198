#include "tools/kqcore/writer/ConfigWriter.h"

#include <cstdio>
#include <cstring>

#include "platform/random.h"
#include "windows/client/base/CBigNumber.h"
#include "windows/client/base/CBlowfish.h"
#include "windows/client/base/FileEncryptKey.h"
#include "windows/client/base/Sha256.h"

namespace kqcore {
namespace {

void PutWord(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(char(uint8_t(v >> (8 * i))));
}

}  // namespace

std::string ConfigImage::Bytes() const {
  std::string out;
  PutWord(out, maskedBodyLength);
  PutWord(out, keyBlockLength);
  out += keyBlock;
  PutWord(out, checkLength);
  out += checkBlock;
  out += body;
  return out;
}

std::string RandomKey(size_t length) {
  std::string key(length, '\0');
  platform::RandomBytes(key.data(), key.size());
  for (char& c : key) {
    if (c == 0) c = 1;
  }
  return key;
}

std::string WrapBlock(const ConfigKey& rsa, const uint8_t block[128]) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string hex;
  for (int i = 0; i < 128; ++i) {
    hex.push_back(kHex[block[i] >> 4]);
    hex.push_back(kHex[block[i] & 15]);
  }
  CBigNumber m, d, n, c;
  m.SetHex(hex.c_str());
  if (d.SetHex(rsa.privateExponent.c_str()) != 1 || n.SetHex(rsa.modulus.c_str()) != 1 || n.BitLength() != 1024 ||
      CBigNumber::ModExp(c, m, d, n) != 0) {
    return "";
  }
  uint8_t bytes[128];
  c.GetBytes(0, 128, bytes);
  std::string text;
  for (uint8_t b : bytes) {
    text.push_back(char(kHex[b >> 4] ^ WBASELIB::kFileEncryptKeyMask));
    text.push_back(char(kHex[b & 15] ^ WBASELIB::kFileEncryptKeyMask));
  }
  return text;
}

void FrameBlock(const std::string& key, const std::string& plain, uint8_t block[128]) {
  const size_t length = key.size() < 124 ? key.size() : 124;  // below the header at most
  std::memset(block, WBASELIB::kFileEncryptBlockFill, 128);
  block[0] = 0;  // keeps the block below the modulus
  block[1] = 2;
  block[2] = uint8_t(length);
  block[3] = uint8_t(length >> 8);
  WBASELIB::Sha256Digest(plain.data(), plain.size(), block + WBASELIB::kFileEncryptDigestAt);
  std::memcpy(block + 128 - length, key.data(), length);
}

std::string WrapKey(const ConfigKey& rsa, const std::string& key, const std::string& plain) {
  if (key.empty() || key.size() > WBASELIB::kFileEncryptMaxKeyBytes) return "";
  uint8_t block[128];
  FrameBlock(key, plain, block);
  return WrapBlock(rsa, block);
}

std::string Encipher(const std::string& key, const std::string& text) {
  CBlowfish cipher;
  if (cipher.SetKey(reinterpret_cast<const uint8_t*>(key.data()), uint32_t(key.size()), nullptr) !=
      BlowfishResult::kOk) {
    return "";
  }
  std::string out = text;
  out.resize((text.size() + 15) / 16 * 16, '\0');
  for (size_t at = 0; at < out.size(); at += 8) {
    auto* p = reinterpret_cast<uint8_t*>(out.data() + at);
    uint32_t l = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    uint32_t r = uint32_t(p[4]) << 24 | uint32_t(p[5]) << 16 | uint32_t(p[6]) << 8 | p[7];
    cipher.EncryptBlock(l, r);
    for (int i = 0; i < 4; ++i) {
      p[i] = uint8_t(l >> (24 - 8 * i));
      p[4 + i] = uint8_t(r >> (24 - 8 * i));
    }
  }
  return out;
}

ConfigImage MakeConfigImage(const ConfigKey& rsa, const std::string& plain, const std::string& check,
                            const std::string& key) {
  ConfigImage image;
  image.maskedBodyLength = uint32_t(plain.size()) ^ WBASELIB::kFileEncryptLengthMask;
  image.keyBlock = WrapKey(rsa, key, plain);
  image.keyBlockLength = uint32_t(image.keyBlock.size());
  image.checkLength = uint32_t(check.size());
  image.checkBlock = check.empty() ? "" : Encipher(key, check);
  image.body = Encipher(key, plain);
  return image;
}

bool WriteConfigFile(const ConfigKey& rsa, const std::string& path, const std::string& plain) {
  // The body length field is 32 bits wide and the reader adds 16 to it.
  if (plain.empty() || plain.size() > 0xFFFFFFEFu) return false;
  const ConfigImage image = MakeConfigImage(rsa, plain, "", RandomKey(32));
  if (image.keyBlock.empty()) return false;
  const std::string bytes = image.Bytes();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && written;
}

}  // namespace kqcore
