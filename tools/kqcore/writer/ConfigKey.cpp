#include "tools/kqcore/writer/ConfigKey.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "windows/client/base/CBigNumber.h"
#include "windows/client/base/FileEncryptKey.h"

namespace kqcore {
namespace {

// A key file is a few kilobytes; anything far larger is not one.
constexpr size_t kMaxPemBytes = 64 * 1024;

bool DecodeBase64(const std::string& text, std::string& out) {
  uint32_t bits = 0;
  int held = 0;
  size_t padding = 0;
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (c == '=') {
      ++padding;
      continue;
    }
    if (padding) return false;  // data after the padding
    int value;
    if (c >= 'A' && c <= 'Z') value = c - 'A';
    else if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
    else if (c >= '0' && c <= '9') value = c - '0' + 52;
    else if (c == '+') value = 62;
    else if (c == '/') value = 63;
    else return false;
    bits = (bits << 6) | uint32_t(value);
    held += 6;
    if (held >= 8) {
      held -= 8;
      out.push_back(char(uint8_t(bits >> held)));
    }
  }
  return padding <= 2;
}

// A DER reader over one region: every length is checked against what is left.
class Der {
 public:
  Der(const uint8_t* data, size_t size) : m_p(data), m_left(size) {}

  // The next element, which must carry tag; its contents become inner.
  bool Take(uint8_t tag, Der& inner) {
    if (m_left < 2 || m_p[0] != tag) return false;
    size_t length = m_p[1];
    size_t header = 2;
    if (length & 0x80) {
      const size_t bytes = length & 0x7F;
      if (bytes == 0 || bytes > 4 || m_left < 2 + bytes) return false;
      length = 0;
      for (size_t i = 0; i < bytes; ++i) length = (length << 8) | m_p[2 + i];
      header += bytes;
    }
    if (length > m_left - header) return false;
    inner = Der(m_p + header, length);
    m_p += header + length;
    m_left -= header + length;
    return true;
  }

  // A non-negative INTEGER as upper-case hexadecimal without leading zeros ("0" for 0).
  bool TakeInteger(std::string& hex) {
    Der value(nullptr, 0);
    if (!Take(0x02, value) || value.m_left == 0 || (value.m_p[0] & 0x80)) return false;
    static const char kDigits[] = "0123456789ABCDEF";
    hex.clear();
    for (size_t i = 0; i < value.m_left; ++i) {
      const uint8_t b = value.m_p[i];
      if (hex.empty() && b == 0) continue;
      if (!hex.empty() || b >> 4) hex.push_back(kDigits[b >> 4]);
      hex.push_back(kDigits[b & 15]);
    }
    if (hex.empty()) hex = "0";
    return true;
  }

  bool Empty() const { return m_left == 0; }
  const uint8_t* Data() const { return m_p; }
  size_t Size() const { return m_left; }

 private:
  const uint8_t* m_p;
  size_t m_left;
};

// RSAPrivateKey: version 0, modulus, public exponent, private exponent, then the primes
// and their helpers, which the writer does not need.
bool ParseRsaPrivateKey(Der der, ConfigKey& key) {
  Der sequence(nullptr, 0);
  std::string version;
  if (!der.Take(0x30, sequence) || !sequence.TakeInteger(version) || version != "0") return false;
  return sequence.TakeInteger(key.modulus) && sequence.TakeInteger(key.publicExponent) &&
         sequence.TakeInteger(key.privateExponent);
}

// PrivateKeyInfo: version 0, the algorithm (rsaEncryption), the RSAPrivateKey in an
// OCTET STRING.
bool ParsePrivateKeyInfo(Der der, ConfigKey& key) {
  static const uint8_t kRsaEncryption[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01};
  Der sequence(nullptr, 0), algorithm(nullptr, 0), oid(nullptr, 0), wrapped(nullptr, 0);
  std::string version;
  if (!der.Take(0x30, sequence) || !sequence.TakeInteger(version) || version != "0") return false;
  if (!sequence.Take(0x30, algorithm) || !algorithm.Take(0x06, oid)) return false;
  if (oid.Size() != sizeof(kRsaEncryption) ||
      !std::equal(oid.Data(), oid.Data() + oid.Size(), kRsaEncryption)) {
    return false;
  }
  return sequence.Take(0x04, wrapped) && ParseRsaPrivateKey(wrapped, key);
}

bool SameNumber(const std::string& a, const char* b) {
  CBigNumber x, y;
  return x.SetHex(a.c_str()) == 1 && y.SetHex(b) == 1 && x.Compare(y) == 0;
}

}  // namespace

bool ParseConfigKeyPem(const std::string& pem, ConfigKey& key, std::string& error) {
  struct Form {
    const char* begin;
    const char* end;
    bool pkcs8;
  };
  static const Form kForms[] = {
      {"-----BEGIN PRIVATE KEY-----", "-----END PRIVATE KEY-----", true},
      {"-----BEGIN RSA PRIVATE KEY-----", "-----END RSA PRIVATE KEY-----", false},
  };
  for (const Form& form : kForms) {
    const size_t begin = pem.find(form.begin);
    if (begin == std::string::npos) continue;
    const size_t body = begin + std::string(form.begin).size();
    const size_t end = pem.find(form.end, body);
    if (end == std::string::npos) break;
    std::string der;
    // An encrypted PKCS#1 key carries headers ("Proc-Type: ..."), which are no base64.
    if (!DecodeBase64(pem.substr(body, end - body), der)) {
      error = "not base64, or encrypted";
      return false;
    }
    const Der whole(reinterpret_cast<const uint8_t*>(der.data()), der.size());
    ConfigKey parsed;
    if (!(form.pkcs8 ? ParsePrivateKeyInfo(whole, parsed) : ParseRsaPrivateKey(whole, parsed))) {
      error = "not an RSA private key";
      return false;
    }
    key = parsed;
    return true;
  }
  error = "no unencrypted private key in PEM form";
  return false;
}

bool LoadConfigKey(const std::string& path, ConfigKey& key, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code code;
  const fs::file_status status = fs::status(path, code);
  if (code || !fs::is_regular_file(status)) {
    error = "cannot read the key file";
    return false;
  }
  const fs::perms open = fs::perms::group_all | fs::perms::others_all;
  if ((status.permissions() & open) != fs::perms::none) {
    error = "the key file may be read or written by others (make it mode 0600)";
    return false;
  }
  const uintmax_t size = fs::file_size(path, code);
  if (code || size > kMaxPemBytes) {
    error = code ? "cannot read the key file" : "not a key file";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  std::string pem;
  if (in) pem.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    error = "cannot read the key file";
    return false;
  }
  ConfigKey parsed;
  if (!ParseConfigKeyPem(pem, parsed, error)) return false;
  if (!SameNumber(parsed.modulus, WBASELIB::kFileEncryptModulus) ||
      !SameNumber(parsed.publicExponent, WBASELIB::kFileEncryptPublicExponent)) {
    error = "not the key this build's client reads with";
    return false;
  }
  key = parsed;
  return true;
}

const char* BuildConfigKeyPath() { return KQCORE_PRODUCT_KEY_PEM; }

}  // namespace kqcore
