// The enciphered configuration reader over files written by the test build's writer,
// whole and with one field damaged at a time.
#include <gmp.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "tests/support/TempDir.h"
#include "tests/winclient_base/BuildKey.h"
#include "tools/kqcore/writer/ConfigWriter.h"
#include "windows/client/base/CFileEncrypt.h"
#include "windows/client/base/FileEncryptKey.h"

namespace {

std::wstring WidePath(const std::string& path) { return std::wstring(path.begin(), path.end()); }

std::string MaskText(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = char(uint8_t(c) ^ WBASELIB::kFileEncryptKeyMask);
  return out;
}

class FileEncryptRead : public ::testing::Test {
 protected:
  // Reads bytes as a configuration file: the body, or nullopt-like "\x01FAILED".
  std::string Read(const std::string& bytes, const std::string& check = "") {
    testsupport::WriteFile(m_dir / "config.data", bytes);
    return ReadPath(m_dir / "config.data", check);
  }

  std::string ReadPath(const std::string& path, const std::string& check = "") {
    char* sentinel = reinterpret_cast<char*>(&m_sentinel);
    char* body = sentinel;
    WBASELIB::CFileEncrypt reader;
    const std::wstring wide = WidePath(path);
    const uint32_t length =
        reader.DecryptFile(wide.c_str(), &body, reinterpret_cast<const uint8_t*>(check.data()), uint32_t(check.size()));
    if (length == 0) {
      EXPECT_EQ(body, sentinel) << "a failed read leaves the out-pointer alone";
      return kFailed;
    }
    EXPECT_EQ(body[length], 0) << "terminated";
    std::string text(body, length);
    std::free(body);
    return text;
  }

  std::string Plain(size_t length) {
    std::string text(length, '\0');
    for (char& c : text) c = char('a' + m_rng() % 26);
    return text;
  }

  static inline const std::string kFailed = "\x01 read failed";
  testsupport::TempDir m_dir;
  std::mt19937 m_rng{121};
  int m_sentinel = 0;
};

TEST_F(FileEncryptRead, ReadsWhatTheWriterWrote) {
  for (size_t length : {1u, 15u, 16u, 17u, 4000u}) {
    const std::string plain = Plain(length);
    const std::string key = kqcore::RandomKey(1 + m_rng() % 56);
    EXPECT_EQ(Read(kqcore::MakeConfigImage(winclienttest::BuildKey(), plain, "", key).Bytes()), plain) << length;
  }
}

TEST_F(FileEncryptRead, ABodyOf70000BytesIsReadInTwoChunksAndReturnedWhole) {
  // 65,536 is one whole chunk; one byte more needs a second chunk of 16.
  for (size_t length : {70000u, 65536u, 65537u, 65535u}) {
    const std::string plain = Plain(length);
    EXPECT_EQ(Read(kqcore::MakeConfigImage(winclienttest::BuildKey(), plain, "", kqcore::RandomKey(32)).Bytes()), plain)
        << length;
  }
}

TEST_F(FileEncryptRead, RefusesDamagedLayouts) {
  const std::string plain = Plain(40);
  const std::string key = kqcore::RandomKey(24);
  const kqcore::ConfigImage good = kqcore::MakeConfigImage(winclienttest::BuildKey(), plain, "", key);
  const uint32_t size = uint32_t(good.Bytes().size());
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"shorter than 8 bytes", good.Bytes().substr(0, 7)});
  cases.push_back({"empty file", ""});
  {
    kqcore::ConfigImage i = good;
    i.maskedBodyLength = size ^ WBASELIB::kFileEncryptLengthMask;
    cases.push_back({"body length equal to the file size", i.Bytes()});
    i.maskedBodyLength = 0xFFFFFFF8u ^ WBASELIB::kFileEncryptLengthMask;
    cases.push_back({"body length near 2^32", i.Bytes()});
    i.maskedBodyLength = 0 ^ WBASELIB::kFileEncryptLengthMask;
    cases.push_back({"empty body", i.Bytes()});
  }
  {
    kqcore::ConfigImage i = good;
    i.keyBlockLength = 257;
    i.keyBlock += "0";
    cases.push_back({"key block above 256", i.Bytes()});
    i = good;
    i.keyBlockLength = size;
    cases.push_back({"key block as long as the file", i.Bytes()});
    i = good;
    i.keyBlockLength = 600;  // more than the key buffer holds, in a file long enough
    i.body += std::string(1024, 'b');
    cases.push_back({"key block of 600 bytes", i.Bytes()});
    i = good;
    i.maskedBodyLength = 4 ^ WBASELIB::kFileEncryptLengthMask;
    cases.push_back({"key block ends early", i.Bytes().substr(0, 8 + 200)});
  }
  {
    kqcore::ConfigImage i = good;
    i.keyBlockLength = 0;
    i.keyBlock.clear();
    cases.push_back({"no key block", i.Bytes()});
    i = good;
    i.keyBlockLength = size - 1;
    cases.push_back({"key block below the file size but past its end", i.Bytes()});
    i = good;
    i.keyBlock[100] = char('z' ^ WBASELIB::kFileEncryptKeyMask);
    cases.push_back({"key text with a stranger in it", i.Bytes()});
    i = good;
    i.keyBlock[0] = char(WBASELIB::kFileEncryptKeyMask);  // unmasks to a zero byte
    cases.push_back({"key text ending at its first byte", i.Bytes()});
    i = good;
    i.maskedBodyLength = (size - 1) ^ WBASELIB::kFileEncryptLengthMask;
    cases.push_back({"body length one below the file size", i.Bytes()});
  }
  {
    kqcore::ConfigImage i = good;
    i.checkLength = 5;
    cases.push_back({"check length other than expected", i.Bytes()});
    i.checkLength = 0xFFFFFFFFu;
    cases.push_back({"check length of 2^32 - 1", i.Bytes()});
  }
  {
    kqcore::ConfigImage i = good;
    i.body += std::string(8, 'x');
    cases.push_back({"body not a multiple of 16", i.Bytes()});
    i = good;
    i.body.resize(i.body.size() - 16);
    cases.push_back({"body ends early", i.Bytes()});
    i = good;
    i.body.clear();
    cases.push_back({"no body", i.Bytes()});
  }
  EXPECT_EQ(Read(good.Bytes()), plain);
  for (const auto& c : cases) EXPECT_EQ(Read(c.bytes), kFailed) << c.name;
}

TEST_F(FileEncryptRead, ACheckBlockMustMatchTheExpectedText) {
  const std::string plain = Plain(100);
  const std::string key = kqcore::RandomKey(16);
  const std::string check = "Corvalink product configuration";  // 31 bytes: 32 in the file
  const kqcore::ConfigImage withCheck = kqcore::MakeConfigImage(winclienttest::BuildKey(), plain, check, key);
  EXPECT_EQ(Read(withCheck.Bytes(), check), plain);
  EXPECT_EQ(Read(withCheck.Bytes()), kFailed) << "the caller expects none";
  EXPECT_EQ(Read(withCheck.Bytes(), "Corvalink product configuratioN"), kFailed) << "differs in the last byte";
  EXPECT_EQ(Read(kqcore::MakeConfigImage(winclienttest::BuildKey(), plain, "", key).Bytes(), check), kFailed) << "the file has none";
  const std::string full = withCheck.Bytes();
  const size_t checkAt = 12 + withCheck.keyBlock.size();
  EXPECT_EQ(Read(full.substr(0, checkAt + 20), check), kFailed) << "check block ends early";
}

TEST_F(FileEncryptRead, AKeyThatDoesNotUnwrapFailsTheRead) {
  const std::string plain = "<root><ProductName>forged</ProductName></root>";
  // A forger's key text, used as the Blowfish key directly: without the private key its
  // RSA block cannot carry the block type.
  const std::string forgedKey = "0123456789ABCDEF0123456789ABCDEF";
  kqcore::ConfigImage forged = kqcore::MakeConfigImage(winclienttest::BuildKey(), plain, "", kqcore::RandomKey(16));
  forged.keyBlock = MaskText(forgedKey);
  forged.keyBlockLength = uint32_t(forged.keyBlock.size());
  forged.body = kqcore::Encipher(forgedKey, plain);
  EXPECT_EQ(Read(forged.Bytes()), kFailed);

  // Blocks signed with the private key, framed as the writer frames them but for one
  // thing each.
  const std::string key = kqcore::RandomKey(16);
  const struct {
    const char* name;
    size_t at;
    uint8_t value;
  } damage[] = {
      {"block type 1", 1, 1},
      {"key length 0", 2, 0},
      {"key length 65", 2, 65},
      {"key length 125", 2, 125},
      {"key length above 255", 3, 1},
      {"byte 0 not zero", 0, 1},
      {"a digest byte", 4 + 17, 0},
      {"the first fill byte", 36, 0xFE},
      {"the last fill byte", 128 - 17, 0x00},
  };
  uint8_t good[128];
  kqcore::FrameBlock(key, plain, good);
  {
    kqcore::ConfigImage image = kqcore::MakeConfigImage(winclienttest::BuildKey(), plain, "", key);
    image.keyBlock = kqcore::WrapBlock(winclienttest::BuildKey(), good);
    ASSERT_EQ(Read(image.Bytes()), plain) << "the undamaged block";
  }
  for (const auto& d : damage) {
    uint8_t block[128];
    std::memcpy(block, good, sizeof(block));
    block[d.at] = d.value;
    kqcore::ConfigImage image = kqcore::MakeConfigImage(winclienttest::BuildKey(), plain, "", key);
    image.keyBlock = kqcore::WrapBlock(winclienttest::BuildKey(), block);
    EXPECT_EQ(Read(image.Bytes()), kFailed) << d.name;
  }
}

// Anyone can unwrap a genuine key block with the public key the client carries, and so
// learn the Blowfish key: a body enciphered anew under it, or a body of another genuine
// file, must not pass.
TEST_F(FileEncryptRead, ABodySwappedUnderAGenuineKeyBlockFailsTheRead) {
  const std::string genuine = "<root><ProductName>Corvalink</ProductName></root>";
  const std::string forged = "<root><ProductName>Forgery</ProductName></root>\n";
  const std::string key = kqcore::RandomKey(24);
  const kqcore::ConfigImage image = kqcore::MakeConfigImage(winclienttest::BuildKey(), genuine, "", key);
  ASSERT_EQ(Read(image.Bytes()), genuine);

  // What a forger does with the public key alone: unwrap, then encipher a new body.
  WBASELIB::CFileEncrypt unwrapper;
  char keyText[WBASELIB::CFileEncrypt::kKeyTextBytes] = {};
  std::memcpy(keyText, image.keyBlock.data(), image.keyBlock.size());
  ASSERT_EQ(unwrapper.UnwrapKey(keyText), int(key.size()));
  ASSERT_EQ(std::string(keyText), key);
  kqcore::ConfigImage swapped = image;
  swapped.maskedBodyLength = uint32_t(forged.size()) ^ WBASELIB::kFileEncryptLengthMask;
  swapped.body = kqcore::Encipher(keyText, forged);
  EXPECT_EQ(Read(swapped.Bytes()), kFailed) << "a new body under the genuine key";

  const kqcore::ConfigImage other = kqcore::MakeConfigImage(winclienttest::BuildKey(), forged, "", key);
  swapped = image;
  swapped.maskedBodyLength = other.maskedBodyLength;
  swapped.body = other.body;
  EXPECT_EQ(Read(swapped.Bytes()), kFailed) << "the body of another file under the same key";
}

// With a public exponent of 3, the cube root of a wanted block, rounded up, is a key
// text whose block starts as wanted; only its low two thirds differ, and the forger
// knows them. The block type and key length alone would accept it. A key of at most 64
// bytes under the digest and the fill leaves too few free bytes: the rounding runs up
// into the digest. Without the fill, or with a key reaching up to the digest, the top
// 36 bytes come out as wanted, and only those checks stop the forgery.
TEST_F(FileEncryptRead, AKeyBlockBuiltFromACubeRootFailsTheRead) {
  const std::string forged = "<root><ProductName>Forgery</ProductName></root>";
  const struct {
    uint32_t keyLength;
    uint32_t freeFrom;  // the forger leaves the bytes from here to the rounding
    bool digestHolds;   // and the rounding leaves type, length and digest as wanted
  } attempts[] = {
      {WBASELIB::kFileEncryptMaxKeyBytes, 128 - WBASELIB::kFileEncryptMaxKeyBytes, false},  // the fill kept
      {WBASELIB::kFileEncryptMaxKeyBytes, WBASELIB::kFileEncryptFillAt, true},  // the fill given up
      {124, WBASELIB::kFileEncryptFillAt, true},  // a key up to the digest
  };
  for (const auto& a : attempts) {
    const uint32_t keyLength = a.keyLength;
    uint8_t want[128];
    kqcore::FrameBlock(std::string(WBASELIB::kFileEncryptMaxKeyBytes, 'k'), forged, want);
    want[2] = uint8_t(keyLength);
    // Zeros where the forger does not care, so that the rounding carries nothing up.
    std::memset(want + a.freeFrom, 0, 128 - a.freeFrom);
    mpz_t m, c, cube;
    mpz_inits(m, c, cube, nullptr);
    mpz_import(m, sizeof(want), 1, 1, 1, 0, want);
    mpz_root(c, m, 3);
    mpz_add_ui(c, c, 1);
    mpz_pow_ui(cube, c, 3);
    uint8_t got[128] = {};
    const size_t cubeBytes = mpz_sizeinbase(cube, 256);
    ASSERT_LE(cubeBytes, sizeof(got));
    mpz_export(got + sizeof(got) - cubeBytes, nullptr, 1, 1, 1, 0, cube);
    char* hex = mpz_get_str(nullptr, 16, c);
    const std::string keyText = hex;
    void (*freeFunction)(void*, size_t);
    mp_get_memory_functions(nullptr, nullptr, &freeFunction);
    freeFunction(hex, keyText.size() + 1);
    mpz_clears(m, c, cube, nullptr);
    ASSERT_EQ(std::memcmp(got, want, 4), 0) << "type and length are the forger's";
    if (a.digestHolds) {
      ASSERT_EQ(std::memcmp(got, want, WBASELIB::kFileEncryptFillAt), 0) << keyLength;
    }

    // The key that the block type and length alone would hand out.
    WBASELIB::CRSA rsa;
    ASSERT_TRUE(rsa.SetPublicKey(WBASELIB::kFileEncryptPublicExponent, WBASELIB::kFileEncryptModulus));
    CBigNumber cipher;
    ASSERT_EQ(cipher.SetHex(keyText.c_str()), 1);
    uint8_t key[WBASELIB::CFileEncrypt::kKeyTextBytes];
    ASSERT_EQ(rsa.PublicDecrypt(key, sizeof(key), cipher), int(keyLength));
    ASSERT_GT(std::strlen(reinterpret_cast<char*>(key)), 0u) << keyLength;

    kqcore::ConfigImage image = kqcore::MakeConfigImage(winclienttest::BuildKey(), forged, "", kqcore::RandomKey(16));
    image.keyBlock = MaskText(keyText);
    image.keyBlockLength = uint32_t(keyText.size());
    image.body = kqcore::Encipher(reinterpret_cast<char*>(key), forged);
    EXPECT_EQ(Read(image.Bytes()), kFailed) << keyLength;
  }
}

TEST_F(FileEncryptRead, RefusesMissingArgumentsAndFiles) {
  WBASELIB::CFileEncrypt reader;
  char* body = nullptr;
  EXPECT_EQ(reader.DecryptFile(nullptr, &body, nullptr, 0), 0u);
  const std::wstring path = WidePath(m_dir / "missing.data");
  EXPECT_EQ(reader.DecryptFile(path.c_str(), &body, nullptr, 0), 0u);
  EXPECT_EQ(reader.DecryptFile(path.c_str(), nullptr, nullptr, 0), 0u);
  EXPECT_EQ(ReadPath(m_dir.path()), kFailed) << "a folder";
  EXPECT_EQ(body, nullptr);
}

}  // namespace
