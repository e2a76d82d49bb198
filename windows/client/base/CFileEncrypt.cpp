#include "windows/client/base/CFileEncrypt.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>
#include <string>

#include "base/charset.h"
#include "platform/random.h"
#include "windows/client/base/CBlowfish.h"
#include "windows/client/base/FileEncryptKey.h"
#include "windows/client/base/Sha256.h"

namespace WBASELIB {
namespace {

constexpr uint32_t kChunkBytes = 65536;
constexpr uint32_t kMaxKeyBlock = 256;

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

struct FreeDeleter {
  void operator()(char* p) const { std::free(p); }
};

bool ReadExact(FILE* f, void* out, size_t length) {
  return length == 0 || std::fread(out, 1, length, f) == length;
}

bool ReadWord(FILE* f, uint32_t& value) {
  uint8_t b[4];
  if (!ReadExact(f, b, 4)) return false;
  value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  return true;
}

File OpenForReading(const wchar_t* path) {
  const size_t chars = std::wcslen(path);
  if (chars == 0 || chars > 4096) return nullptr;
  std::string narrow(chars * 4 + 1, '\0');
  if (WideToUtf8(path, narrow.data(), uint32_t(narrow.size())) == 0) return nullptr;
  return File(std::fopen(narrow.c_str(), "rb"));
}

// The file's size, or -1.
int64_t SizeOf(FILE* f) {
  if (std::fseek(f, 0, SEEK_END) != 0) return -1;
  const long size = std::ftell(f);
  if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) return -1;
  return size;
}

}  // namespace

CFileEncrypt::CFileEncrypt() : m_rsa(&m_random) {}

CFileEncrypt::~CFileEncrypt() = default;

int CFileEncrypt::UnwrapKey(char* keyText) {
  for (char* p = keyText; *p; ++p) *p = char(uint8_t(*p) ^ kFileEncryptKeyMask);
  CBigNumber cipher;
  cipher.SetHex(keyText);  // stops at the first other character, keeping the digits before it
  m_rsa.SetPublicKey(kFileEncryptPublicExponent, kFileEncryptModulus);
  uint8_t block[kFileEncryptBlockBytes];
  const int k = m_rsa.PublicBlock(cipher, block, sizeof(block));
  if (k < 0) return -1;
  if (uint32_t(k) != kFileEncryptBlockBytes) return -3;
  uint8_t key[kKeyTextBytes];
  const int length = CRSA::Unframe(block, uint32_t(k), key, sizeof(key));
  if (length < 0) return length;
  // The public key unwraps anybody's block: only the writer's framing, which a forger
  // cannot produce without the private key, makes the key and the digest trustworthy.
  if (block[0] != 0 || length < 1 || uint32_t(length) > kFileEncryptMaxKeyBytes) return -3;
  for (uint32_t i = kFileEncryptFillAt; i < kFileEncryptBlockBytes - uint32_t(length); ++i) {
    if (block[i] != kFileEncryptBlockFill) return -3;
  }
  std::memcpy(m_bodyDigest, block + kFileEncryptDigestAt, sizeof(m_bodyDigest));
  std::memcpy(keyText, key, size_t(length) + 1);
  return length;
}

uint32_t CFileEncrypt::DecryptFile(const wchar_t* path, char** body, const uint8_t* check, uint32_t checkLength) {
  if (!path || !body) return 0;
  uint32_t stir = 0;
  platform::RandomBytes(&stir, sizeof(stir));
  m_random.Seed(stir);
  File file = OpenForReading(path);
  if (!file) return 0;
  FILE* f = file.get();
  const int64_t size = SizeOf(f);
  if (size < 8) return 0;

  uint32_t bodyLength = 0, keyLength = 0;
  if (!ReadWord(f, bodyLength) || !ReadWord(f, keyLength)) return 0;
  bodyLength ^= kFileEncryptLengthMask;
  if (bodyLength == 0 || int64_t(bodyLength) >= size) return 0;
  if (int64_t(keyLength) >= size || keyLength > kMaxKeyBlock) return 0;

  char keyText[kKeyTextBytes] = {};
  if (!ReadExact(f, keyText, keyLength)) return 0;
  // A key that does not unwrap is refused: its unmasked text is anybody's to choose.
  if (UnwrapKey(keyText) < 0) return 0;
  CBlowfish cipher;
  if (cipher.SetKey(reinterpret_cast<const uint8_t*>(keyText), uint32_t(std::strlen(keyText)), nullptr) !=
      BlowfishResult::kOk) {
    return 0;
  }

  uint32_t fileCheckLength = 0;
  if (!ReadWord(f, fileCheckLength) || fileCheckLength != checkLength) return 0;
  if (checkLength > 0 && !check) return 0;
  uint64_t consumed = 12 + uint64_t(keyLength);

  std::unique_ptr<uint8_t[]> chunk(new (std::nothrow) uint8_t[kChunkBytes]);
  if (!chunk) return 0;
  const uint64_t checkBlock = (uint64_t(checkLength) + 15) / 16 * 16;
  for (uint64_t done = 0; done < checkBlock;) {
    const uint32_t n = uint32_t(checkBlock - done < kChunkBytes ? checkBlock - done : kChunkBytes);
    if (!ReadExact(f, chunk.get(), n)) return 0;
    if (cipher.Decrypt(chunk.get(), chunk.get(), n, CBlowfish::kEcb) != BlowfishResult::kOk) return 0;
    const uint64_t left = checkLength - done;
    const size_t compare = size_t(left < n ? left : n);
    if (std::memcmp(chunk.get(), check + done, compare) != 0) return 0;
    done += n;
    consumed += n;
  }

  std::unique_ptr<char, FreeDeleter> out(static_cast<char*>(std::malloc(size_t(bodyLength) + 16)));
  if (!out) return 0;
  Sha256Context digest;
  Sha256Init(&digest);
  for (uint64_t collected = 0; collected < bodyLength;) {
    const uint64_t remaining = uint64_t(size) - consumed;
    const uint32_t n = uint32_t(remaining < kChunkBytes ? remaining : kChunkBytes);
    if (n == 0 || n % 16 != 0 || !ReadExact(f, chunk.get(), n)) return 0;
    if (cipher.Decrypt(chunk.get(), chunk.get(), n, CBlowfish::kEcb) != BlowfishResult::kOk) return 0;
    const uint64_t want = bodyLength - collected;
    const size_t take = size_t(want < n ? want : n);
    std::memcpy(out.get() + collected, chunk.get(), take);
    Sha256Update(&digest, chunk.get(), take);
    collected += take;
    consumed += n;
  }
  uint8_t bodyDigest[kSha256Bytes];
  Sha256Final(&digest, bodyDigest);
  if (std::memcmp(bodyDigest, m_bodyDigest, sizeof(bodyDigest)) != 0) return 0;
  // The terminator and the rest of the spare bytes: a parser that runs past the
  // terminator still stops inside the buffer.
  std::memset(out.get() + bodyLength, 0, 16);
  *body = out.release();
  return bodyLength;
}

}  // namespace WBASELIB
