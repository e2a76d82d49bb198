// RSA unframing: blocks framed as the configuration frames them, raised to the private
// exponent by OpenSSL (no padding), come back as their payload.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "tests/support/TempDir.h"
#include "windows/client/base/CRSA.h"

namespace {

std::string RsaHex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char b : bytes) {
    hex.push_back(kDigits[b >> 4]);
    hex.push_back(kDigits[b & 15]);
  }
  return hex;
}

class RsaUnframe : public ::testing::Test {
 protected:
  void SetUp() override {
    // Public exponent 3, written as two hexadecimal digits.
    ASSERT_EQ(testsupport::Shell("openssl genrsa -3 -out " + (m_dir / "key.pem") + " 1024 2>/dev/null"), 0);
    std::string modulus = testsupport::ShellOutput("openssl rsa -in " + (m_dir / "key.pem") + " -noout -modulus");
    ASSERT_EQ(modulus.rfind("Modulus=", 0), 0u) << modulus;
    modulus = modulus.substr(8);
    while (!modulus.empty() && (modulus.back() == '\n' || modulus.back() == '\r')) modulus.pop_back();
    ASSERT_EQ(modulus.size(), 256u);
    ASSERT_TRUE(m_rsa.SetPublicKey("03", modulus.c_str()));
  }

  // The block raised to the private exponent, as a number: OpenSSL's raw private-key
  // operation (its -sign refuses inputs longer than a digest).
  void Sign(const std::string& block, CBigNumber& out) {
    testsupport::WriteFile(m_dir / "block", block);
    ASSERT_EQ(testsupport::Shell("openssl pkeyutl -decrypt -inkey " + (m_dir / "key.pem") +
                                 " -pkeyopt rsa_padding_mode:none -in " + (m_dir / "block") + " -out " + (m_dir / "sig")),
              0);
    const std::string sig = testsupport::ReadFile(m_dir / "sig");
    ASSERT_EQ(sig.size(), 128u);
    ASSERT_EQ(out.SetHex(RsaHex(sig).c_str()), 1);
  }

  std::string Block(uint8_t type, uint32_t length, const std::string& payload) {
    std::string block(128, '\0');
    for (char& c : block) c = char(m_rng());
    block[0] = 0;
    block[1] = char(type);
    block[2] = char(length & 0xFF);
    block[3] = char(length >> 8);
    block.replace(128 - payload.size(), payload.size(), payload);
    return block;
  }

  testsupport::TempDir m_dir;
  WBASELIB::CRSA m_rsa;
  std::mt19937 m_rng{3};
};

TEST_F(RsaUnframe, SignedBlocksUnwrapToTheirPayload) {
  for (size_t length : {0u, 1u, 16u, 56u, 124u}) {
    std::string payload(length, '\0');
    for (char& c : payload) c = char('A' + m_rng() % 26);
    CBigNumber c;
    Sign(Block(2, uint32_t(length), payload), c);
    uint8_t out[512];
    std::memset(out, 0xEE, sizeof(out));
    ASSERT_EQ(m_rsa.PublicDecrypt(out, sizeof(out), c), int(length));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), length), payload);
    EXPECT_EQ(out[length], 0) << "terminated";
  }
}

TEST_F(RsaUnframe, AWrongBlockTypeLeavesTheOutputUntouched) {
  for (uint8_t type : {0, 1, 3, 0x82}) {
    CBigNumber c;
    Sign(Block(type, 8, "payload!"), c);
    uint8_t out[64];
    std::memset(out, 0xEE, sizeof(out));
    EXPECT_EQ(m_rsa.PublicDecrypt(out, sizeof(out), c), -3) << int(type);
    for (uint8_t b : out) ASSERT_EQ(b, 0xEE);
  }
}

TEST_F(RsaUnframe, APayloadThatDoesNotFitIsRefused) {
  const struct {
    uint32_t length;
    uint32_t capacity;
    int result;
  } cases[] = {
      {16, 17, 16},   // exactly fits with its terminator
      {16, 16, -2},   // no room for the terminator
      {125, 512, -2}, // would reach into the block's header
      {600, 512, -2}, // above the capacity
  };
  for (const auto& t : cases) {
    CBigNumber c;
    Sign(Block(2, t.length, std::string(16, 'k')), c);
    uint8_t out[512];
    EXPECT_EQ(m_rsa.PublicDecrypt(out, t.capacity, c), t.result) << t.length << "/" << t.capacity;
  }
}

TEST_F(RsaUnframe, AnEvenOrZeroModulusFailsTheExponentiation) {
  CBigNumber c;
  c.SetHex("1234");
  uint8_t out[16];
  for (const char* modulus : {"0", "100"}) {
    WBASELIB::CRSA rsa;
    ASSERT_TRUE(rsa.SetPublicKey("03", modulus));
    EXPECT_EQ(rsa.PublicDecrypt(out, sizeof(out), c), -1) << modulus;
  }
}

// Moduli whose byte length is not a multiple of four: the block is as long as the
// modulus in bytes, with the payload at its end.
TEST_F(RsaUnframe, ModuliOfOtherLengthsFrameTheirOwnBlockLength) {
  for (int bits : {1000, 1028}) {
    const std::string pem = m_dir / ("key" + std::to_string(bits) + ".pem");
    ASSERT_EQ(testsupport::Shell("openssl genrsa -3 -out " + pem + " " + std::to_string(bits) + " 2>/dev/null"), 0);
    std::string modulus = testsupport::ShellOutput("openssl rsa -in " + pem + " -noout -modulus");
    modulus = modulus.substr(8);
    while (!modulus.empty() && (modulus.back() == '\n' || modulus.back() == '\r')) modulus.pop_back();
    WBASELIB::CRSA rsa;
    ASSERT_TRUE(rsa.SetPublicKey("3", ("000" + modulus).c_str()));
    const size_t k = (size_t(bits) + 7) / 8;
    ASSERT_EQ(rsa.Modulus().ByteLength(), k);
    std::string block(k, '\0');
    for (char& c : block) c = char(m_rng());
    block[0] = 0;
    block[1] = 2;
    block[2] = 5;
    block[3] = 0;
    block.replace(k - 5, 5, "tail!");
    testsupport::WriteFile(m_dir / "block", block);
    ASSERT_EQ(testsupport::Shell("openssl pkeyutl -decrypt -inkey " + pem + " -pkeyopt rsa_padding_mode:none -in " +
                                 (m_dir / "block") + " -out " + (m_dir / "sig")),
              0);
    CBigNumber c;
    ASSERT_EQ(c.SetHex(RsaHex(testsupport::ReadFile(m_dir / "sig")).c_str()), 1);
    uint8_t out[16];
    ASSERT_EQ(rsa.PublicDecrypt(out, sizeof(out), c), 5) << bits;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 6), std::string("tail!\0", 6)) << bits;
  }
}

// A modulus of fewer than four bytes cannot hold the header: refused as a wrong block,
// the output untouched.
TEST_F(RsaUnframe, AModulusTooShortForTheHeaderIsAWrongBlock) {
  for (const char* modulus : {"1", "3", "FFFF", "FFFFFF"}) {
    WBASELIB::CRSA rsa;
    ASSERT_TRUE(rsa.SetPublicKey("03", modulus));
    CBigNumber c;
    c.SetHex("2");
    uint8_t out[8];
    std::memset(out, 0xEE, sizeof(out));
    EXPECT_EQ(rsa.PublicDecrypt(out, sizeof(out), c), -3) << modulus;
    for (uint8_t b : out) ASSERT_EQ(b, 0xEE) << modulus;
  }
}

}  // namespace

