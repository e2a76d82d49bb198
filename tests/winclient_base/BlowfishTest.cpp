// Blowfish: the tables re-made from their generator, the published known answers, and
// decryption in the three modes against OpenSSL's legacy provider.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/support/TempDir.h"
#include "windows/client/base/CBlowfish.h"

namespace {

std::string FishHex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char b : bytes) {
    hex.push_back(kDigits[b >> 4]);
    hex.push_back(kDigits[b & 15]);
  }
  return hex;
}

std::string FishBytes(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

std::string FishRandom(std::mt19937& rng, size_t n) {
  std::string s(n, '\0');
  for (char& c : s) c = char(rng());
  return s;
}

std::string FishDecrypt(const std::string& key, const std::string& iv, const std::string& cipher, int mode) {
  CBlowfish fish;
  EXPECT_EQ(fish.SetKey(reinterpret_cast<const uint8_t*>(key.data()), uint32_t(key.size()),
                        reinterpret_cast<const uint8_t*>(iv.data())),
            BlowfishResult::kOk);
  std::string plain(cipher.size(), '\0');
  EXPECT_EQ(fish.Decrypt(reinterpret_cast<const uint8_t*>(cipher.data()), reinterpret_cast<uint8_t*>(plain.data()),
                         uint32_t(cipher.size()), mode),
            BlowfishResult::kOk);
  return plain;
}

TEST(BlowfishTables, TheGeneratorWritesTheCommittedTables) {
  testsupport::TempDir dir;
  const std::string source = WINCLIENT_BASE_SOURCE_DIR;
  ASSERT_EQ(testsupport::Shell("/usr/bin/python3 " + source + "/design_blowfish_tables.py " + (dir / "t.cpp")), 0);
  EXPECT_EQ(testsupport::ReadFile(dir / "t.cpp"), testsupport::ReadFile(source + "/BlowfishTables.cpp"));
}

TEST(CBlowfish, EcbReproducesThePublishedKnownAnswers) {
  const struct {
    const char* key;
    const char* plain;
    const char* cipher;
  } cases[] = {
      {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
      {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
      {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
      {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
      {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
      {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FishHex(FishDecrypt(FishBytes(c.key), std::string(8, '\0'), FishBytes(c.cipher), CBlowfish::kEcb)),
              c.plain)
        << c.key;
    CBlowfish fish;
    const std::string key = FishBytes(c.key), plain = FishBytes(c.plain);
    fish.SetKey(reinterpret_cast<const uint8_t*>(key.data()), 8, nullptr);
    auto word = [&](size_t at) {
      return uint32_t(uint8_t(plain[at])) << 24 | uint32_t(uint8_t(plain[at + 1])) << 16 |
             uint32_t(uint8_t(plain[at + 2])) << 8 | uint8_t(plain[at + 3]);
    };
    uint32_t l = word(0), r = word(4);
    fish.EncryptBlock(l, r);
    char text[17];
    std::snprintf(text, sizeof(text), "%08X%08X", l, r);
    EXPECT_STREQ(text, c.cipher) << c.key;
  }
  // Schneier's text key.
  EXPECT_EQ(FishDecrypt("abcdefghijklmnopqrstuvwxyz", std::string(8, '\0'), FishBytes("324ED0FEF413A203"),
                        CBlowfish::kEcb),
            "BLOWFISH");
}

TEST(CBlowfish, DecryptsAsOpenSslInEcbCbcAndCfb) {
  std::mt19937 rng(169);
  testsupport::TempDir dir;
  const struct {
    int mode;
    const char* name;
  } modes[] = {{CBlowfish::kEcb, "bf-ecb"}, {CBlowfish::kCbc, "bf-cbc"}, {CBlowfish::kCfb, "bf-cfb"}};
  for (const auto& m : modes) {
    for (size_t length : {8u, 16u, 24u, 1000u, 65536u + 8u}) {
      const std::string key = FishRandom(rng, 16), iv = FishRandom(rng, 8), cipher = FishRandom(rng, length);
      testsupport::WriteFile(dir / "in", cipher);
      const std::string command = std::string("openssl enc -d -provider legacy -provider default -") + m.name +
                                  " -nopad -K " + FishHex(key) + (m.mode == CBlowfish::kEcb ? "" : " -iv " + FishHex(iv)) +
                                  " -in " + (dir / "in") + " -out " + (dir / "out");
      ASSERT_EQ(testsupport::Shell(command), 0) << command;
      EXPECT_EQ(FishDecrypt(key, iv, cipher, m.mode), testsupport::ReadFile(dir / "out")) << m.name << " " << length;
    }
  }
}

TEST(CBlowfish, ChainingCarriesOverCallsAndAnUnknownModeIsEcb) {
  std::mt19937 rng(7);
  const std::string key = FishRandom(rng, 20), iv = FishRandom(rng, 8), cipher = FishRandom(rng, 64);
  for (int mode : {int(CBlowfish::kCbc), int(CBlowfish::kCfb)}) {
    CBlowfish fish;
    fish.SetKey(reinterpret_cast<const uint8_t*>(key.data()), uint32_t(key.size()),
                reinterpret_cast<const uint8_t*>(iv.data()));
    std::string slices(64, '\0');
    for (size_t at = 0; at < 64; at += 24) {
      const uint32_t n = uint32_t(std::min<size_t>(24, 64 - at));
      fish.Decrypt(reinterpret_cast<const uint8_t*>(cipher.data() + at), reinterpret_cast<uint8_t*>(slices.data() + at),
                   n, mode);
    }
    EXPECT_EQ(slices, FishDecrypt(key, iv, cipher, mode)) << mode;
  }
  EXPECT_EQ(FishDecrypt(key, iv, cipher, 7), FishDecrypt(key, iv, cipher, CBlowfish::kEcb));
}

TEST(CBlowfish, RefusesAnEmptyKeyAndABadLength) {
  CBlowfish fish;
  const uint8_t key[1] = {1};
  EXPECT_EQ(fish.SetKey(key, 0, nullptr), BlowfishResult::kIncorrectKeyLength);
  EXPECT_STREQ(BlowfishMessage(BlowfishResult::kIncorrectKeyLength), "Incorrect key length");
  ASSERT_EQ(fish.SetKey(key, 1, nullptr), BlowfishResult::kOk);
  uint8_t buffer[16] = {};
  for (uint32_t length : {0u, 7u, 12u, 15u}) {
    EXPECT_EQ(fish.Decrypt(buffer, buffer, length, CBlowfish::kEcb), BlowfishResult::kIncorrectBufferLength) << length;
  }
  EXPECT_STREQ(BlowfishMessage(BlowfishResult::kIncorrectBufferLength), "Incorrect buffer length");
}

TEST(CBlowfish, UsesOnlyTheFirst56KeyBytes) {
  std::mt19937 rng(56);
  const std::string key = FishRandom(rng, 57), cipher = FishRandom(rng, 32), iv(8, '\0');
  EXPECT_EQ(FishDecrypt(key, iv, cipher, CBlowfish::kEcb), FishDecrypt(key.substr(0, 56), iv, cipher, CBlowfish::kEcb));
  EXPECT_NE(FishDecrypt(key, iv, cipher, CBlowfish::kEcb), FishDecrypt(key.substr(0, 55), iv, cipher, CBlowfish::kEcb));
}

}  // namespace
