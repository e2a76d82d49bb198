// The writer's key file: keys as openssl writes them, refusals of everything else, and
// the build's key file against the public key the client compiles in.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"
#include "tools/kqcore/writer/ConfigKey.h"
#include "windows/client/base/CBigNumber.h"
#include "windows/client/base/FileEncryptKey.h"

namespace {

std::string KeyModulus(const std::string& pem) {
  std::string out = testsupport::ShellOutput("openssl rsa -in " + pem + " -noout -modulus 2>/dev/null");
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out.rfind("Modulus=", 0) == 0 ? out.substr(8) : "";
}

std::string Base64(const std::string& bytes) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t v = uint8_t(bytes[i]) << 16 | uint8_t(bytes[i + 1]) << 8 | uint8_t(bytes[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out.push_back(kAlphabet[(v >> s) & 63]);
  }
  if (i < bytes.size()) {
    const uint32_t v = uint8_t(bytes[i]) << 16 | (i + 1 < bytes.size() ? uint8_t(bytes[i + 1]) << 8 : 0);
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out += i + 1 < bytes.size() ? std::string(1, kAlphabet[(v >> 6) & 63]) + "=" : "==";
  }
  return out;
}

std::string Pkcs1Pem(const std::string& der) {
  return "-----BEGIN RSA PRIVATE KEY-----\n" + Base64(der) + "\n-----END RSA PRIVATE KEY-----\n";
}

class ConfigKeyPem : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(testsupport::Shell("openssl genrsa -3 -out " + (m_dir / "key.pem") + " 1024 2>/dev/null"), 0);
    ASSERT_EQ(testsupport::Shell("openssl rsa -traditional -in " + (m_dir / "key.pem") + " -out " +
                                 (m_dir / "key1.pem") + " 2>/dev/null"),
              0);
  }
  testsupport::TempDir m_dir;
};

TEST_F(ConfigKeyPem, ReadsBothFormsOpensslWrites) {
  const std::string modulus = KeyModulus(m_dir / "key.pem");
  ASSERT_EQ(modulus.size(), 256u);
  for (const char* name : {"key.pem", "key1.pem"}) {
    kqcore::ConfigKey key;
    std::string error;
    ASSERT_TRUE(kqcore::ParseConfigKeyPem(testsupport::ReadFile(m_dir / name), key, error)) << name << ": " << error;
    EXPECT_EQ(key.modulus, modulus) << name;
    EXPECT_EQ(key.publicExponent, "3") << name;
    // (m^d)^e = m: the private exponent belongs to the modulus.
    CBigNumber m, d, e, n, signature, back;
    ASSERT_EQ(m.SetHex("0002123456789ABCDEF0123456789ABCDEF"), 1);
    ASSERT_EQ(d.SetHex(key.privateExponent.c_str()), 1);
    ASSERT_EQ(e.SetHex(key.publicExponent.c_str()), 1);
    ASSERT_EQ(n.SetHex(key.modulus.c_str()), 1);
    ASSERT_EQ(CBigNumber::ModExp(signature, m, d, n), 0);
    ASSERT_EQ(CBigNumber::ModExp(back, signature, e, n), 0);
    EXPECT_EQ(back.Compare(m), 0) << name;
  }
}

TEST_F(ConfigKeyPem, RefusesWhatIsNotAnUnencryptedRsaKey) {
  ASSERT_EQ(testsupport::Shell("openssl pkcs8 -topk8 -v2 aes-128-cbc -passout pass:secret -in " + (m_dir / "key.pem") +
                               " -out " + (m_dir / "enc8.pem") + " 2>/dev/null"),
            0);
  ASSERT_EQ(testsupport::Shell("openssl rsa -traditional -aes128 -passout pass:secret -in " + (m_dir / "key.pem") +
                               " -out " + (m_dir / "enc1.pem") + " 2>/dev/null"),
            0);
  ASSERT_EQ(testsupport::Shell("openssl rsa -pubout -in " + (m_dir / "key.pem") + " -out " + (m_dir / "pub.pem") +
                               " 2>/dev/null"),
            0);
  ASSERT_EQ(testsupport::Shell("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out " +
                               (m_dir / "ec.pem") + " 2>/dev/null"),
            0);
  const std::string good = testsupport::ReadFile(m_dir / "key1.pem");
  // RSAPrivateKey SEQUENCE { 0, 0x0CA1, 3, 7 } and damaged forms of it.
  const std::string small("\x30\x0D\x02\x01\x00\x02\x02\x0C\xA1\x02\x01\x03\x02\x01\x07", 15);
  std::string longer = small;
  longer[1] = 0x0E;  // one byte more than there is
  std::string huge = small;
  huge.replace(0, 2, std::string("\x30\x84\xFF\xFF\xFF\xF0", 6));
  std::string negative = small;
  negative[7] = char(0x8C);  // modulus 0x8CA1 without its leading zero: negative
  std::string emptyInteger = small;
  emptyInteger.replace(5, 4, std::string("\x02\x00", 2));
  emptyInteger[1] = 0x0B;
  std::string version1 = small;
  version1[4] = 1;
  {
    kqcore::ConfigKey key;
    std::string error;
    ASSERT_TRUE(kqcore::ParseConfigKeyPem(Pkcs1Pem(small), key, error)) << error;
    EXPECT_EQ(key.modulus, "CA1");
    EXPECT_EQ(key.privateExponent, "7");
  }
  const struct {
    const char* name;
    std::string pem;
  } cases[] = {
      {"encrypted PKCS#8", testsupport::ReadFile(m_dir / "enc8.pem")},
      {"encrypted PKCS#1", testsupport::ReadFile(m_dir / "enc1.pem")},
      {"public key", testsupport::ReadFile(m_dir / "pub.pem")},
      {"EC key", testsupport::ReadFile(m_dir / "ec.pem")},
      {"empty", ""},
      {"no end line", good.substr(0, good.find("-----END"))},
      {"cut short", good.substr(0, 200) + "\n-----END RSA PRIVATE KEY-----\n"},
      {"not base64", "-----BEGIN RSA PRIVATE KEY-----\nMII*\n-----END RSA PRIVATE KEY-----\n"},
      {"length beyond the data", Pkcs1Pem(longer)},
      {"length near 2^32", Pkcs1Pem(huge)},
      {"negative modulus", Pkcs1Pem(negative)},
      {"empty integer", Pkcs1Pem(emptyInteger)},
      {"version 1", Pkcs1Pem(version1)},
  };
  for (const auto& c : cases) {
    kqcore::ConfigKey key;
    key.modulus = "untouched";
    std::string error;
    EXPECT_FALSE(kqcore::ParseConfigKeyPem(c.pem, key, error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_EQ(key.modulus, "untouched") << c.name;
  }
}

TEST(ConfigKeyFile, TheClientCompilesInThePublicHalfOfTheBuildsKey) {
  const std::string path = kqcore::BuildConfigKeyPath();
  CBigNumber compiled, fromFile;
  ASSERT_EQ(compiled.SetHex(WBASELIB::kFileEncryptModulus), 1);
  ASSERT_EQ(fromFile.SetHex(KeyModulus(path).c_str()), 1);
  EXPECT_EQ(compiled.BitLength(), 1024u);
  EXPECT_EQ(compiled.Compare(fromFile), 0);
  EXPECT_EQ(std::string(WBASELIB::kFileEncryptPublicExponent).size(), 2u);
  kqcore::ConfigKey key;
  std::string error;
  EXPECT_TRUE(kqcore::LoadConfigKey(path, key, error)) << error;
}

TEST(ConfigKeyFile, RefusesAKeyOthersMayReadAndAKeyOfAnotherBuild) {
  namespace fs = std::filesystem;
  testsupport::TempDir dir;
  const std::string copy = dir / "copy.pem";
  testsupport::WriteFile(copy, testsupport::ReadFile(kqcore::BuildConfigKeyPath()));
  kqcore::ConfigKey key;
  std::string error;
  for (const fs::perms open : {fs::perms::group_read, fs::perms::others_read, fs::perms::others_write}) {
    fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write | open);
    EXPECT_FALSE(kqcore::LoadConfigKey(copy, key, error)) << int(open);
  }
  fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(kqcore::LoadConfigKey(copy, key, error)) << error;

  ASSERT_EQ(testsupport::Shell("umask 077 && openssl genrsa -3 -out " + (dir / "other.pem") + " 1024 2>/dev/null"), 0);
  EXPECT_FALSE(kqcore::LoadConfigKey(dir / "other.pem", key, error));
  EXPECT_NE(error.find("not the key"), std::string::npos) << error;
  EXPECT_FALSE(kqcore::LoadConfigKey(dir / "missing.pem", key, error));
  EXPECT_FALSE(kqcore::LoadConfigKey(dir.path(), key, error)) << "a folder";
}

}  // namespace
