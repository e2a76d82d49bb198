/*
 * Checks the AES-128 and SM4 block ciphers, the four payload security modes and the setting that
 * supplies their keys. The ciphers are held to published vectors and to the openssl command line,
 * which has to be on the path for the tests that use it. The block modes are then compared byte
 * for byte with the same oracle: one byte holding the length modulo 16, then the zero-padded
 * payload in ECB blocks. Modes come from GetSessionSecurity as shared objects that work with
 * process-wide keys, so a test that changes the keys declares a KeysGuard first to restore the
 * defaults for the tests after it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "gantrel/framework/iconfigcenter.h"
#include "gantrel/sessionmanager/Aes128.h"
#include "gantrel/sessionmanager/SessionManager.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "gantrel/sessionmanager/SessionSecurityKeys.h"
#include "gantrel/sessionmanager/Sm4.h"
#include "Hex.h"
#include "LogCapture.h"
#include "tests/sessionmanager/SessionPeers.h"
#include "tests/support/TempDir.h"

using namespace sessionsecurity;

namespace {

// Enciphers whole blocks with `openssl enc` (ECB, no padding) as the oracle.
std::vector<uint8_t> OpensslEcb(const char* cipher, const uint8_t key[16], const std::vector<uint8_t>& plain) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "in", std::string(plain.begin(), plain.end()));
  // With -nopad openssl accepts whole blocks only, so callers pad the input to a multiple of 16
  // themselves.
  const std::string cmd = std::string("openssl enc -") + cipher + " -nopad -K " + ToHex(key, 16) + " -in " +
                          (dir / "in") + " -out " + (dir / "out") + " 2>&1";
  const int rc = testsupport::Shell(cmd);
  // EXPECT rather than ASSERT, since a fatal gtest assertion can only be used in a function
  // returning void. After a failure the function still returns, so the caller must cope with a
  // result of the wrong size.
  EXPECT_EQ(rc, 0) << cmd;
  const std::string out = testsupport::ReadFile(dir / "out");
  return std::vector<uint8_t>(out.begin(), out.end());
}

// Callers seed the generator with a constant, so a failing payload comes back on the next run.
// Adding or reordering draws changes all the data that follows.
std::vector<uint8_t> RandomBytes(std::mt19937& rng, size_t n) {
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = uint8_t(rng());
  return v;
}

// The extra byte gives the vector storage even when it was empty, so data() can be dereferenced.
// Callers keep passing the original length, which leaves the extra byte out of the payload.
std::vector<uint8_t> WithSpareByte(std::vector<uint8_t> v) {
  v.push_back(0);
  return v;
}

// Restores the default keys on scope exit, including the early return of a failed ASSERT. Without
// it a custom key would leak into later tests that expect output made with the defaults.
class KeysGuard {
 public:
  ~KeysGuard() { ResetSessionSecurityKeys(); }
};

struct BlockMode {
  uint8_t type;
  const char* opensslName;
};
// The two modes that share the block layout, each with the openssl cipher that must produce the
// same blocks. The layout, capacity and malformed-input tests all loop over this table.
const BlockMode kBlockModes[] = {{SESSION_SECURITY_AES_ECB, "aes-128-ecb"}, {SESSION_SECURITY_SM4_ECB, "sm4-ecb"}};

}  // namespace

// Known answers in both directions. A single expanded AES key feeds the portable and the hardware
// routines, so both must agree on the format of the key schedule as well as on the result.
TEST(BlockCipherVectors, PublishedVectors) {
  struct Case {
    const char* name;
    bool sm4;
    const char* key;
    const char* plain;
    const char* cipher;
  };
  const Case cases[] = {
      {"FIPS-197 C.1", false, "000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
       "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {"FIPS-197 B", false, "2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
       "3925841d02dc09fbdc118597196a0b32"},
      {"GB/T 32907 A.1", true, "0123456789abcdeffedcba9876543210", "0123456789abcdeffedcba9876543210",
       "681edf34d206965e86b3e94f536e4246"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto key = FromHex(c.key);
    const auto plain = FromHex(c.plain);
    uint8_t out[16], back[16];
    if (c.sm4) {
      Sm4Key k;
      Sm4ExpandKey(key.data(), &k);
      Sm4EncryptBlocks(k, plain.data(), out, 1);
      EXPECT_EQ(ToHex(out, 16), c.cipher);
      Sm4DecryptBlocks(k, out, back, 1);
    } else {
      Aes128Key k;
      Aes128ExpandKey(key.data(), &k);
      Aes128EncryptBlocksPortable(k, plain.data(), out, 1);
      EXPECT_EQ(ToHex(out, 16), c.cipher) << "portable";
      if (Aes128HardwareAvailable()) {
        // Clears the portable result, so a hardware routine that wrote nothing could not pass on
        // leftover bytes.
        std::memset(out, 0, 16);
        Aes128EncryptBlocksHardware(k, plain.data(), out, 1);
        EXPECT_EQ(ToHex(out, 16), c.cipher) << "AES-NI";
        Aes128DecryptBlocksHardware(k, out, back, 1);
        EXPECT_EQ(ToHex(back, 16), c.plain) << "AES-NI";
      }
      // Overwrites what the hardware path left in back, so the shared check after the branches
      // judges the portable decryption here and the SM4 decryption in the other branch.
      Aes128DecryptBlocksPortable(k, out, back, 1);
    }
    EXPECT_EQ(ToHex(back, 16), c.plain);
  }
}

TEST(BlockCipherVectors, Sm4MillionIterations) {
  // GB/T 32907 A.2: the example block enciphered 1,000,000 times with its own key.
  const auto key = FromHex("0123456789abcdeffedcba9876543210");
  Sm4Key k;
  Sm4ExpandKey(key.data(), &k);
  // The vector uses the same 16 bytes as key and as first plaintext. A copy is taken because the
  // loop overwrites the block while k stays fixed.
  std::vector<uint8_t> block = key;
  // Input and output are the same buffer, so this also requires Sm4EncryptBlocks to work in place.
  for (int i = 0; i < 1000000; ++i) Sm4EncryptBlocks(k, block.data(), block.data(), 1);
  EXPECT_EQ(ToHex(block), "595298c7c6fd271f0402f804c33d3f66");
}

TEST(BlockCipherVectors, AesPathsAgreeWithOpensslOnRandomKeysAndBlocks) {
  std::mt19937 rng(1234);
  for (int round = 0; round < 4; ++round) {
    const auto key = RandomBytes(rng, 16);
    // The rounds use 1, 10, 19 and 28 blocks. Taken eight at a time these leave 1, 2, 3 and 4
    // blocks over, and the first round has no full group of eight at all.
    const auto plain = RandomBytes(rng, 16 * (1 + round * 9));  // odd counts exercise the 8-lane tail
    const auto expected = OpensslEcb("aes-128-ecb", key.data(), plain);
    Aes128Key k;
    Aes128ExpandKey(key.data(), &k);
    std::vector<uint8_t> out(plain.size()), back(plain.size());
    const size_t blocks = plain.size() / 16;
    Aes128EncryptBlocksPortable(k, plain.data(), out.data(), blocks);
    EXPECT_EQ(out, expected);
    Aes128DecryptBlocksPortable(k, out.data(), back.data(), blocks);
    EXPECT_EQ(back, plain);
    if (Aes128HardwareAvailable()) {
      Aes128EncryptBlocksHardware(k, plain.data(), out.data(), blocks);
      EXPECT_EQ(out, expected);
      Aes128DecryptBlocksHardware(k, out.data(), back.data(), blocks);
      EXPECT_EQ(back, plain);
    }
  }
}

// Each mode's whole layout against openssl, with the built-in key and a random one.
// ECB blocks are independent, so one openssl run enciphers every case's padded payload.
TEST(SessionBlockModes, MatchOpensslOnRandomPayloads) {
  KeysGuard guard;
  std::mt19937 rng(99);
  // Lengths sit on and beside the block boundaries, where the remainder byte and the block count
  // change, with a few longer payloads for multi-block runs.
  const uint32_t lengths[] = {0, 1, 15, 16, 17, 31, 32, 33, 100, 1200, 4101};
  for (int keyRound = 0; keyRound < 2; ++keyRound) {
    uint8_t key[16];
    // The first round sets no key and so proves that the modes start out with the built-in one.
    // The second installs a random block key and keeps the XOR key at its default.
    if (keyRound == 0) {
      std::memcpy(key, kDefaultSessionBlockKey, 16);
    } else {
      for (auto& b : key) b = uint8_t(rng());
      SetSessionSecurityKeys(kDefaultSessionXorKey, key);
    }
    for (const auto& mode : kBlockModes) {
      ISessionSecurity* sec = GetSessionSecurity(mode.type);
      ASSERT_NE(sec, nullptr);
      std::vector<std::vector<uint8_t>> payloads;
      std::vector<uint8_t> allPadded;
      for (uint32_t len : lengths) {
        payloads.push_back(RandomBytes(rng, len));
        allPadded.insert(allPadded.end(), payloads.back().begin(), payloads.back().end());
        // The buffer is a multiple of 16 before each payload is appended, so rounding up the total
        // pads just the newest payload. A 17-byte payload grows the buffer by 32 bytes, a 16-byte
        // one by 16 and an empty one by nothing.
        allPadded.resize((allPadded.size() + 15) / 16 * 16, 0);
      }
      const auto oracle = OpensslEcb(mode.opensslName, key, allPadded);
      // Fatal, because the loop below slices the oracle by offset and would run past the end of a
      // shorter result.
      ASSERT_EQ(oracle.size(), allPadded.size());
      size_t at = 0;
      for (const auto& payload : payloads) {
        const uint32_t len = uint32_t(payload.size());
        SCOPED_TRACE(std::string(mode.opensslName) + " len " + std::to_string(len) + " key " + ToHex(key, 16));
        const auto input = WithSpareByte(payload);  // an empty payload still has a non-null pointer
        std::vector<uint8_t> out(SessionBlockCipherTextLen(len));
        uint32_t used = 0;
        ASSERT_TRUE(sec->Encrypt(input.data(), len, nullptr, out.data(), uint32_t(out.size()), &used));
        ASSERT_EQ(used, out.size());
        // Expected layout for 17 bytes: the first byte is 1 and used is 33, so 32 oracle bytes
        // follow. For an empty payload used is 1 and the slice is empty. The offset advances by
        // used - 1 because the leading byte has no counterpart in the oracle.
        std::vector<uint8_t> expected{uint8_t(len % 16)};
        expected.insert(expected.end(), oracle.begin() + at, oracle.begin() + at + (used - 1));
        at += used - 1;
        EXPECT_EQ(ToHex(out), ToHex(expected));
        // Decrypt needs room for the padded blocks, not just the payload, so the buffer starts at
        // ciphertext size and is cut to backLen afterwards.
        std::vector<uint8_t> back(out.size());
        uint32_t backLen = 0;
        ASSERT_TRUE(sec->Decrypt(out.data(), used, nullptr, back.data(), uint32_t(back.size()), &backLen));
        back.resize(backLen);
        EXPECT_EQ(back, payload);
      }
    }
  }
}

TEST(SessionBlockModes, LayoutSizes) {
  struct Case {
    uint32_t len;
    uint32_t outLen;
    uint8_t r;
  };
  // The output length is 1 + 16 * ceil(len / 16): 17 bytes take two blocks, hence 33. A remainder
  // of 0 stands both for no payload and for a full last block, and the ciphertext length tells
  // them apart, 1 against 17.
  const Case cases[] = {{0, 1, 0}, {1, 17, 1}, {15, 17, 15}, {16, 17, 0}, {17, 33, 1}, {32, 33, 0}};
  for (const auto& mode : kBlockModes) {
    ISessionSecurity* sec = GetSessionSecurity(mode.type);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(mode.opensslName) + " len " + std::to_string(c.len));
      std::vector<uint8_t> payload(c.len + 1, 0xab), out(64);
      uint32_t used = 0;
      ASSERT_TRUE(sec->Encrypt(payload.data(), c.len, nullptr, out.data(), 64, &used));
      EXPECT_EQ(used, c.outLen);
      EXPECT_EQ(out[0], c.r);
      // The filler differs from the payload's 0xab and backLen starts at a wrong value, so a
      // Decrypt that wrote nothing would be noticed.
      std::vector<uint8_t> back(64, 0xee);
      uint32_t backLen = 99;
      ASSERT_TRUE(sec->Decrypt(out.data(), used, nullptr, back.data(), 64, &backLen));
      EXPECT_EQ(backLen, c.len);
      EXPECT_TRUE(std::equal(payload.begin(), payload.begin() + c.len, back.begin()));
    }
  }
}

TEST(SessionBlockModes, CapacityChecks) {
  for (const auto& mode : kBlockModes) {
    SCOPED_TRACE(mode.opensslName);
    ISessionSecurity* sec = GetSessionSecurity(mode.type);
    uint8_t payload[33] = {1};
    uint8_t out[64];
    uint32_t used = 0;
    // Too small: the size needed is still reported.
    EXPECT_FALSE(sec->Encrypt(payload, 16, nullptr, out, 16, &used));
    EXPECT_EQ(used, 17u);
    EXPECT_TRUE(sec->Encrypt(payload, 16, nullptr, out, 17, &used));

    uint8_t cipher[33];
    ASSERT_TRUE(sec->Encrypt(payload, 17, nullptr, cipher, 33, &used));
    ASSERT_EQ(used, 33u);
    ASSERT_EQ(cipher[0], 1);
    // The payload is 17 bytes, yet 31 bytes of room are refused: the capacity has to hold both
    // deciphered blocks, 32 bytes. Only the reported count drops to the real 17.
    EXPECT_FALSE(sec->Decrypt(cipher, 33, nullptr, out, 31, &used));
    EXPECT_TRUE(sec->Decrypt(cipher, 33, nullptr, out, 32, &used));
    EXPECT_EQ(used, 17u);
  }
}

// Malformed ciphertexts are refused before anything is deciphered, and no count
// underflows (a wrapped count would be near 4 GiB).
TEST(SessionBlockModes, DecryptRefusesMalformedInput) {
  struct Case {
    const char* name;
    std::vector<uint8_t> in;
  };
  std::vector<Case> cases = {
      {"empty", {}},
      {"remainder with no block", {1}},
      {"remainder 15, no block", {15}},
      {"not 1 + 16m (2)", {0, 0}},
      {"not 1 + 16m (16)", std::vector<uint8_t>(16, 0)},
      {"not 1 + 16m (18)", std::vector<uint8_t>(18, 0)},
      {"remainder 16", std::vector<uint8_t>(17, 0)},
      {"remainder 255", std::vector<uint8_t>(33, 0)},
  };
  // Patched by position, so these indexes must follow the order of the table. Both inputs have a
  // valid length, 17 and 33, which leaves the remainder above 15 as the sole reason to refuse
  // them.
  cases[6].in[0] = 16;
  cases[7].in[0] = 255;
  for (const auto& mode : kBlockModes) {
    ISessionSecurity* sec = GetSessionSecurity(mode.type);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(mode.opensslName) + ": " + c.name);
      uint8_t out[64];
      // An arbitrary marker: a refused call must leave the caller's count as it was.
      uint32_t used = 7;
      const uint8_t dummy = 0;
      // data() of an empty vector may be null. Passing a real address makes sure that the zero
      // length is what gets refused, not the pointer.
      EXPECT_FALSE(sec->Decrypt(c.in.empty() ? &dummy : c.in.data(), uint32_t(c.in.size()), nullptr, out, 64, &used));
      EXPECT_EQ(used, 7u);
      // The largest capacity must not overflow the capacity check either.
      EXPECT_FALSE(
          sec->Decrypt(c.in.empty() ? &dummy : c.in.data(), uint32_t(c.in.size()), nullptr, out, UINT32_MAX, &used));
    }
    // The single byte 0 is the empty payload.
    const uint8_t zero = 0;
    uint8_t out[16];
    uint32_t used = 7;
    // A capacity of 0 is enough here, as there is no block to write.
    EXPECT_TRUE(sec->Decrypt(&zero, 1, nullptr, out, 0, &used));
    EXPECT_EQ(used, 0u);
  }
}

// UINT32_MAX rounds up to 2^32, and the leading byte makes 2^32 + 1, which would wrap to 1 and
// seem to fit the 32-byte buffer. Encrypt must report UINT32_MAX as the size needed instead, while
// the length helper signals the overflow with 0.
TEST(SessionBlockModes, EncryptOfHugeLengthFailsWithoutWrapping) {
  for (const auto& mode : kBlockModes) {
    uint8_t byte = 0, out[32];
    uint32_t used = 0;
    // 16 * ceil(len / 16) + 1 does not fit 32 bits; nothing may be read from the input.
    EXPECT_FALSE(GetSessionSecurity(mode.type)->Encrypt(&byte, UINT32_MAX, nullptr, out, 32, &used));
    EXPECT_EQ(used, UINT32_MAX);
    EXPECT_EQ(SessionBlockCipherTextLen(UINT32_MAX), 0u);
  }
}

TEST(SessionSecurityModes, NullPointersAndLogLines) {
  LogCapture log;
  uint8_t buf[64] = {};
  uint32_t used = 0;
  // Covers the four modes with a null input, a null output and a null output count in turn. Each
  // must return false and log at error level only, which the loop over the records confirms.
  for (uint8_t type = 0; type < 4; ++type) {
    ISessionSecurity* sec = GetSessionSecurity(type);
    EXPECT_FALSE(sec->Encrypt(nullptr, 4, &used, buf, 64, &used));
    EXPECT_FALSE(sec->Decrypt(buf, 17, &used, nullptr, 64, &used));
    EXPECT_FALSE(sec->Encrypt(buf, 4, &used, buf + 32, 4, nullptr));
  }
  EXPECT_TRUE(log.Contains("AES-ECB encrypt invalid pointer, pbIn = 0, pbOut = " +
                           [&] {
                             char s[32];
                             // The log prints addresses as 32-bit hex, so the expected text keeps
                             // just the low half of a 64-bit pointer.
                             std::snprintf(s, sizeof s, "%x\n", unsigned(reinterpret_cast<uintptr_t>(buf)));
                             return std::string(s);
                           }()));
  EXPECT_TRUE(log.Contains("SM4 decrypt invalid pointer, pbIn = " + [&] {
    char s[32];
    std::snprintf(s, sizeof s, "%x, pbOut = 0.\n", unsigned(reinterpret_cast<uintptr_t>(buf)));
    return std::string(s);
  }()));
  for (const auto& r : log.records()) {
    EXPECT_EQ(r.logger, "Gantrel");
    EXPECT_EQ(r.level, SESS_LOG_ERROR);
  }

  // Short output buffers: AES logs, SM4 stays silent.
  LogCapture log2;
  EXPECT_FALSE(GetSessionSecurity(2)->Encrypt(buf, 16, nullptr, buf + 32, 16, &used));
  EXPECT_FALSE(GetSessionSecurity(2)->Decrypt(buf, 33, nullptr, buf + 32, 31, &used));
  EXPECT_FALSE(GetSessionSecurity(3)->Encrypt(buf, 16, nullptr, buf + 32, 16, &used));
  EXPECT_FALSE(GetSessionSecurity(3)->Decrypt(buf, 33, nullptr, buf + 32, 31, &used));
  const auto records = log2.records();
  // Two records from four failing calls: both belong to type 2, in call order. The count is fatal
  // because the lines below index into the records.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].text, "AES-ECB: dwOutLen = 16 is less than dwOutUsed = 17.\n");
  EXPECT_EQ(records[0].level, SESS_LOG_WARN);
  EXPECT_EQ(records[1].text, "AES-ECB: dwOutLen = 31 is too little, dwInLen = 33.\n");
  EXPECT_EQ(records[1].level, SESS_LOG_ERROR);
}

TEST(SessionSecurityModes, NoneAndXor) {
  uint8_t in[8] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
  uint8_t out[8], back[8];
  uint32_t inUsed = 0, outUsed = 0;
  ISessionSecurity* none = GetSessionSecurity(0);
  ASSERT_TRUE(none->Encrypt(in, 8, &inUsed, out, 8, &outUsed));
  EXPECT_EQ(inUsed, 8u);
  EXPECT_EQ(outUsed, 8u);
  EXPECT_EQ(0, std::memcmp(in, out, 8));
  EXPECT_FALSE(none->Encrypt(in, 8, &inUsed, out, 7, &outUsed));

  ISessionSecurity* x = GetSessionSecurity(1);
  for (uint32_t len = 0; len < 4; ++len) {
    ASSERT_TRUE(x->Encrypt(in, len, &inUsed, out, 8, &outUsed));
    EXPECT_EQ(outUsed, len);
    EXPECT_EQ(0, std::memcmp(in, out, len)) << "short payloads pass unchanged";
  }
  // Only whole 4-byte words are changed. With the default key 5d31e9b6, 00 11 22 33 becomes 5d 20
  // cb 85, and the fifth byte, 44, is left over and passes through as it is.
  ASSERT_TRUE(x->Encrypt(in, 5, &inUsed, out, 8, &outUsed));
  EXPECT_EQ(ToHex(out, 5), "5d20cb8544");  // key word applied most significant byte first
  ASSERT_TRUE(x->Decrypt(out, 5, &inUsed, back, 8, &outUsed));
  EXPECT_EQ(0, std::memcmp(in, back, 5));
  EXPECT_FALSE(x->Encrypt(in, 8, &inUsed, out, 7, &outUsed));
}

TEST(SessionSecurityModes, KeysAreSettings) {
  KeysGuard guard;
  // Literal values rather than the constants, so that a changed default key fails here: two peers
  // can only read each other's payloads if their keys match.
  EXPECT_EQ(CurrentSessionSecurityKeys().xorKey, 0x5d31e9b6u);
  EXPECT_EQ(ToHex(CurrentSessionSecurityKeys().blockKey, 16), "9d04c6e8f13b7a52e0c98d4f61b27a35");
  const auto fips = FromHex("000102030405060708090a0b0c0d0e0f");
  SetSessionSecurityKeys(0x01020304, fips.data());
  const auto plain = FromHex("00112233445566778899aabbccddeeff");
  uint8_t out[17];
  uint32_t used = 0;
  ASSERT_TRUE(GetSessionSecurity(2)->Encrypt(plain.data(), 16, nullptr, out, 17, &used));
  // The leading 00 is the remainder of a 16-byte payload. The rest is the FIPS-197 C.1 ciphertext,
  // which shows that the new key was used.
  EXPECT_EQ(ToHex(out, 17), "0069c4e0d86a7b0430d8cdb78070b4c55a");
  uint8_t x[4];
  ASSERT_TRUE(GetSessionSecurity(1)->Encrypt(plain.data(), 4, nullptr, x, 4, &used));
  // Byte by byte: 00^01 = 01, 11^02 = 13, 22^03 = 21, 33^04 = 37.
  EXPECT_EQ(ToHex(x, 4), "01132137");
  ResetSessionSecurityKeys();
  EXPECT_EQ(CurrentSessionSecurityKeys().xorKey, kDefaultSessionXorKey);
}

TEST(SessionSecurityModes, TheKeySettingIsTwoHexFieldsAndAnythingElseIsRefused) {
  struct Case {
    const char* text;
    bool ok;
    uint32_t xorKey;
    const char* blockKey;
  };
  // Spaces around a field and upper-case digits are accepted. The field widths are exact, 8 and 32
  // digits: 7, 30 and 34 are refused, as are a non-hex digit, a missing field and a trailing
  // comma.
  const Case cases[] = {
      {"5d31e9b6,9d04c6e8f13b7a52e0c98d4f61b27a35", true, 0x5d31e9b6, "9d04c6e8f13b7a52e0c98d4f61b27a35"},
      {" 01020304 , 000102030405060708090A0B0C0D0E0F ", true, 0x01020304, "000102030405060708090a0b0c0d0e0f"},
      {"01020304", false, 0, ""},
      {"0102030,000102030405060708090a0b0c0d0e0f", false, 0, ""},
      {"01020304,000102030405060708090a0b0c0d0e", false, 0, ""},
      {"01020304,000102030405060708090a0b0c0d0e0f00", false, 0, ""},
      {"0102030g,000102030405060708090a0b0c0d0e0f", false, 0, ""},
      {"01020304,000102030405060708090a0b0c0d0e0f,", false, 0, ""},
      {"", false, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    uint32_t xorKey = 0;
    uint8_t blockKey[16] = {};
    ASSERT_EQ(ParseSessionSecurityKeys(c.text, &xorKey, blockKey), c.ok);
    // The outputs are compared only after a successful parse; their content after a refusal is not
    // part of the contract tested here.
    if (!c.ok) continue;
    EXPECT_EQ(xorKey, c.xorKey);
    EXPECT_EQ(ToHex(blockKey, 16), c.blockKey);
  }
  uint32_t xorKey = 0;
  uint8_t blockKey[16];
  EXPECT_FALSE(ParseSessionSecurityKeys(nullptr, &xorKey, blockKey));
}

// A session manager takes the keys from the configuration centre when it starts; a
// malformed setting leaves them as they are, and no log line shows the value.
TEST(SessionSecurityModes, AManagerStartingReadsTheKeysFromTheConfigurationCentre) {
  KeysGuard guard;
  IConfigCenter* center = nullptr;
  ASSERT_EQ(sessiontest::Framework()->QueryInterface(IID_IConfigCenter, reinterpret_cast<void**>(&center)), S_OK);
  // Cleans up even when an ASSERT leaves the test early. It is declared after the KeysGuard and so
  // is destroyed before it: the setting goes first, then the keys return to their defaults.
  struct Removal {
    IConfigCenter* center;
    ~Removal() {
      center->Remove(kSessionSecurityKeysSetting);
      center->Release();
    }
  } removal{center};
  // The keys are read during Start, so each scenario must put its setting in place before calling
  // this. Stop and the release run whatever Start returned, and the result is handed back for the
  // caller to check.
  const auto startAndStop = [] {
    auto* manager = new CWSessionManager(nullptr, nullptr);
    manager->NonDelegatingAddRef();
    const HRESULT hr = manager->Start(sessiontest::Framework(), 1);
    manager->Stop();
    manager->NonDelegatingRelease();
    return hr;
  };
  LogCapture log;
  ASSERT_TRUE(center->Set(kSessionSecurityKeysSetting, "01020304,000102030405060708090a0b0c0d0e0f"));
  ASSERT_EQ(startAndStop(), S_OK);
  EXPECT_EQ(CurrentSessionSecurityKeys().xorKey, 0x01020304u);
  EXPECT_EQ(ToHex(CurrentSessionSecurityKeys().blockKey, 16), "000102030405060708090a0b0c0d0e0f");
  EXPECT_TRUE(log.Contains("Payload keys taken from the setting SessionSecurityKeys.\n"));

  // Back to the defaults first, so that the keys from the valid setting cannot be mistaken for the
  // outcome of the malformed one.
  ResetSessionSecurityKeys();
  ASSERT_TRUE(center->Set(kSessionSecurityKeysSetting, "0102030g,secret0102030405060708090a0b0c0d0e0f"));
  ASSERT_EQ(startAndStop(), S_OK);
  EXPECT_EQ(CurrentSessionSecurityKeys().xorKey, kDefaultSessionXorKey);
  EXPECT_EQ(ToHex(CurrentSessionSecurityKeys().blockKey, 16), "9d04c6e8f13b7a52e0c98d4f61b27a35");
  EXPECT_TRUE(log.Contains("Invalid setting SessionSecurityKeys, the payload keys stay as they are.\n"));
  // The capture spans both starts, and both settings contain 0102030, so this covers the accepted
  // value as well as the refused one.
  for (const CapturedLog& r : log.records()) {
    EXPECT_EQ(r.text.find("0102030"), std::string::npos) << r.text;
    EXPECT_EQ(r.text.find("secret"), std::string::npos) << r.text;
  }

  // Without the setting the keys stay as they are.
  ASSERT_TRUE(center->Remove(kSessionSecurityKeysSetting));
  // Keys that differ from the defaults, so that leaving them alone can be told from resetting
  // them. The temporary vector lives until the call ends, long enough for the pointer passed in.
  SetSessionSecurityKeys(0x0a0b0c0d, FromHex("ffeeddccbbaa99887766554433221100").data());
  ASSERT_EQ(startAndStop(), S_OK);
  EXPECT_EQ(CurrentSessionSecurityKeys().xorKey, 0x0a0b0c0du);
}

TEST(SessionSecurityRegistry, LookupAndTypes) {
  EXPECT_EQ(GetSessionSecurity(4), nullptr);
  EXPECT_EQ(GetSessionSecurity(255), nullptr);
  // Only the low byte of the type counts: 0x102 finds mode 2, and likewise 0x103 is valid below
  // because it reduces to 3.
  EXPECT_EQ(GetSessionSecurity(0x102), GetSessionSecurity(2));
  for (uint8_t t = 0; t < 4; ++t) EXPECT_EQ(GetSessionSecurity(t)->GetSecurityType(), t);
  EXPECT_TRUE(IsValidSecurityType(3));
  EXPECT_TRUE(IsValidSecurityType(0x103));
  EXPECT_FALSE(IsValidSecurityType(4));
  EXPECT_EQ(GetMaxSecurityTypeCount(), 5u);

  // The filler 9 is no valid type, so the bytes behind the reported count show that nothing was
  // written past the supported types or past the given capacity.
  uint8_t types[5] = {9, 9, 9, 9, 9};
  EXPECT_EQ(GetSupportedSecurityTypes(types, 5), 4u);
  EXPECT_EQ(ToHex(types, 5), "0001020309");
  uint8_t two[3] = {9, 9, 9};
  EXPECT_EQ(GetSupportedSecurityTypes(two, 2), 2u);
  EXPECT_EQ(ToHex(two, 3), "000109");
  EXPECT_EQ(GetSupportedSecurityTypes(nullptr, 5), 0u);
  EXPECT_EQ(GetSupportedSecurityTypes(types, 0), 0u);
}

TEST(SessionSecurityRegistry, ReleaseKeepsSharedModesAndDeletesOthers) {
  ISessionSecurity* aes = GetSessionSecurity(2);
  // The registry's objects are shared, so releasing one must leave it usable; the Encrypt below
  // goes through the same pointer. Releasing null is a no-op.
  ReleaseSessionSecurity(aes);
  ReleaseSessionSecurity(nullptr);
  uint8_t in[4] = {1, 2, 3, 4}, out[17];
  uint32_t used = 0;
  EXPECT_TRUE(aes->Encrypt(in, 4, nullptr, out, 17, &used));
  ReleaseSessionSecurity(new CSessionSecurityXor);  // freed; the sanitizer build reports a leak otherwise
}
