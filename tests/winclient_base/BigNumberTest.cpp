// Big numbers: text input, byte extraction and modular exponentiation against GMP.
#include <gmp.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tests/support/AllocationCounter.h"
#include "windows/client/base/CBigNumber.h"
#include "windows/client/base/CRSA.h"

namespace {

std::string BigHex(const CBigNumber& x) {
  const uint32_t n = x.ByteLength();
  std::string bytes(n, '\0');
  x.GetBytes(0, n, reinterpret_cast<uint8_t*>(bytes.data()));
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char b : bytes) {
    hex.push_back(kDigits[b >> 4]);
    hex.push_back(kDigits[b & 15]);
  }
  while (hex.size() > 1 && hex[0] == '0') hex.erase(0, 1);
  return hex.empty() ? "0" : hex;
}

std::string RandomHex(std::mt19937_64& rng, int bits, bool topBit) {
  std::string hex;
  const int digits = (bits + 3) / 4;
  for (int i = 0; i < digits; ++i) hex.push_back("0123456789abcdef"[rng() % 16]);
  // Trim to the bit count and set the top bit so that the length is exact.
  const int topBits = bits - 4 * (digits - 1);
  int top = int(std::stoi(hex.substr(0, 1), nullptr, 16)) & ((1 << topBits) - 1);
  if (topBit) top |= 1 << (topBits - 1);
  hex[0] = "0123456789abcdef"[top];
  return hex;
}

std::string GmpPowm(const std::string& b, const std::string& e, const std::string& m) {
  mpz_t zb, ze, zm, zr;
  mpz_init_set_str(zb, b.c_str(), 16);
  mpz_init_set_str(ze, e.c_str(), 16);
  mpz_init_set_str(zm, m.c_str(), 16);
  mpz_init(zr);
  mpz_powm(zr, zb, ze, zm);
  char* text = mpz_get_str(nullptr, 16, zr);
  std::string out = text;
  void (*freeFunction)(void*, size_t);
  mp_get_memory_functions(nullptr, nullptr, &freeFunction);
  freeFunction(text, out.size() + 1);
  mpz_clears(zb, ze, zm, zr, nullptr);
  return out;
}

TEST(CBigNumber, ReadsDecimalAndHexadecimalText) {
  const struct {
    int kind;
    const char* text;
    int ok;
    const char* hex;
  } cases[] = {
      {CBigNumber::kHexadecimal, "ff", 1, "ff"},
      {CBigNumber::kHexadecimal, "FF", 1, "ff"},
      {CBigNumber::kHexadecimal, "1g", 0, "1"},
      {CBigNumber::kHexadecimal, "", 1, "0"},
      {CBigNumber::kHexadecimal, "0000abcdef0123456789", 1, "abcdef0123456789"},
      {CBigNumber::kDecimal, "18446744073709551616", 1, "10000000000000000"},
      {CBigNumber::kDecimal, "12a", 0, "c"},
      {CBigNumber::kDecimal, "ff", 0, "0"},
      {3, "12", 0, "0"},
  };
  for (const auto& c : cases) {
    CBigNumber x;
    EXPECT_EQ(x.SetText(c.kind, c.text), c.ok) << c.text;
    EXPECT_EQ(BigHex(x), c.hex) << c.text;
  }
}

TEST(CBigNumber, ExtractsAByteRangeMostSignificantFirst) {
  CBigNumber x;
  ASSERT_EQ(x.SetHex("0102030405060708090a"), 1);
  uint8_t out[6];
  x.GetBytes(0, 4, out);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), std::string("\x07\x08\x09\x0a"));
  x.GetBytes(8, 4, out);  // two bytes above the value read as zeros
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), std::string("\x00\x00\x01\x02", 4));
  x.GetBytes(3, 6, out);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 6), std::string("\x02\x03\x04\x05\x06\x07"));
  EXPECT_EQ(x.BitLength(), 73u);
  EXPECT_EQ(x.ByteLength(), 10u);
}

TEST(CBigNumber, ComparesAndGrowsByWords) {
  CBigNumber a, b;
  a.SetHex("ffffffff");
  b.SetHex("100000000");
  EXPECT_EQ(a.Compare(b), -1);
  ASSERT_TRUE(a.AddWord(1));
  EXPECT_EQ(a.Compare(b), 0);
  ASSERT_TRUE(a.MulWord(0x10));
  EXPECT_EQ(BigHex(a), "1000000000");
  EXPECT_EQ(a.Compare(b), 1);
  ASSERT_TRUE(b.Copy(a));
  EXPECT_EQ(b.Compare(a), 0);
  ASSERT_TRUE(a.MulWord(0));
  EXPECT_TRUE(a.IsZero());
}

// Every window width and both sides of each boundary, base 2, exponents 0 and 1, bases
// above the modulus, and moduli of one limb up to 1,024 bits.
TEST(CBigNumber, ModExpAgreesWithGmpAtEveryWindowWidth) {
  std::mt19937_64 rng(0x5eed);
  const int exponentBits[] = {0, 1, 2, 5, 6, 17, 23, 24, 80, 81, 240, 241, 672, 673, 1792, 1793, 2048};
  const int modulusBits[] = {3, 32, 33, 64, 521, 1024};
  for (int mb : modulusBits) {
    for (int eb : exponentBits) {
      for (int variant = 0; variant < 3; ++variant) {
        std::string m = RandomHex(rng, mb, true);
        m.back() = "13579bdf"[rng() % 8];  // odd
        const std::string e = eb == 0 ? "0" : RandomHex(rng, eb, true);
        std::string b;
        if (variant == 0) b = "2";
        else if (variant == 1) b = RandomHex(rng, mb, false);
        else b = RandomHex(rng, mb + 40, true);  // above the modulus
        CBigNumber cb, ce, cm, cr;
        cb.SetHex(b.c_str());
        ce.SetHex(e.c_str());
        cm.SetHex(m.c_str());
        ASSERT_EQ(CBigNumber::ModExp(cr, cb, ce, cm), 0);
        EXPECT_EQ(BigHex(cr), GmpPowm(b, e, m)) << "b=" << b << " e=" << e << " m=" << m;
      }
    }
  }
}

TEST(CBigNumber, ModExpResultMayBeAnOperand) {
  CBigNumber b, e, m;
  b.SetHex("123456789abcdef");
  e.SetHex("10001");
  m.SetHex("fffffffffffffffffffffffffffffffd");
  ASSERT_EQ(CBigNumber::ModExp(b, b, e, m), 0);
  EXPECT_EQ(BigHex(b), GmpPowm("123456789abcdef", "10001", "fffffffffffffffffffffffffffffffd"));
}

TEST(CBigNumber, ModExpRefusesAnEvenOrZeroModulus) {
  for (const char* modulus : {"0", "", "2", "10000000000000000", "fffffffe"}) {
    CBigNumber b, e, m, r;
    b.SetHex("3");
    e.SetHex("11");
    m.SetHex(modulus);
    r.SetHex("77");
    EXPECT_EQ(CBigNumber::ModExp(r, b, e, m), -1) << modulus;
    EXPECT_EQ(BigHex(r), "77") << modulus;
  }
}

}  // namespace

namespace {

TEST(CBigNumber, RunningOutOfMemoryIsAFailureValue) {
  CBigNumber b, e, m, r;
  ASSERT_EQ(b.SetHex("123456789abcdef0123456789"), 1);
  ASSERT_EQ(e.SetHex("10001"), 1);
  ASSERT_EQ(m.SetHex("fffffffffffffffffffffffffffffffffffffffd"), 1);
  ASSERT_EQ(r.SetHex("77"), 1);
  {
    testsupport::RefuseNothrowAllocations refuse;
    EXPECT_EQ(CBigNumber::ModExp(r, b, e, m), -1);
    CBigNumber grown;
    EXPECT_EQ(grown.SetHex("1"), 0) << "the first limb cannot be allocated";
    WBASELIB::CRSA rsa;
    EXPECT_FALSE(rsa.SetPublicKey("11", "fffffffd"));
  }
  EXPECT_EQ(BigHex(r), "77");
  EXPECT_EQ(CBigNumber::ModExp(r, b, e, m), 0);
  EXPECT_EQ(BigHex(r), GmpPowm("123456789abcdef0123456789", "10001", "fffffffffffffffffffffffffffffffffffffffd"));
}

}  // namespace

namespace {

std::string LimbsHex(const std::vector<uint32_t>& limbs) {
  std::string hex;
  char word[9];
  for (size_t i = limbs.size(); i-- > 0;) {
    std::snprintf(word, sizeof(word), "%08x", limbs[i]);
    hex += word;
  }
  return hex;
}

// Numbers made of the limbs where long division goes wrong first (a quotient estimate
// one or two too large, the add-back step, carries through all-ones words), as bases
// of one to four limbs against odd moduli of one to three limbs.
TEST(CBigNumber, ModExpAgreesWithGmpOnBoundaryLimbs) {
  const uint32_t words[] = {0, 1, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
  const uint32_t oddWords[] = {1, 0x7FFFFFFFu, 0xFFFFFFFFu};
  std::vector<std::vector<uint32_t>> bases{{}};
  for (size_t size = 1; size <= 4; ++size) {
    std::vector<std::vector<uint32_t>> grown;
    for (const auto& b : bases) {
      if (b.size() != size - 1) continue;
      for (uint32_t w : words) {
        auto next = b;
        next.push_back(w);
        grown.push_back(next);
      }
    }
    bases.insert(bases.end(), grown.begin(), grown.end());
  }
  std::vector<std::vector<uint32_t>> moduli;
  for (uint32_t low : oddWords) {
    moduli.push_back({low});
    for (uint32_t top : words) {
      if (top == 0) continue;
      moduli.push_back({low, top});
      for (uint32_t middle : words) moduli.push_back({low, middle, top});
    }
  }
  int checked = 0;
  for (const auto& m : moduli) {
    const std::string mh = LimbsHex(m);
    CBigNumber cm;
    ASSERT_EQ(cm.SetHex(mh.c_str()), 1);
    for (const auto& b : bases) {
      if (b.empty()) continue;
      const std::string bh = LimbsHex(b);
      CBigNumber cb, ce, cr;
      ASSERT_EQ(cb.SetHex(bh.c_str()), 1);
      // Exponent 1 is the plain remainder; 3 goes through the Montgomery form.
      for (const char* e : {"1", "3"}) {
        ASSERT_EQ(ce.SetHex(e), 1);
        ASSERT_EQ(CBigNumber::ModExp(cr, cb, ce, cm), 0);
        ASSERT_EQ(BigHex(cr), GmpPowm(bh, e, mh)) << "b=" << bh << " e=" << e << " m=" << mh;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 100000);
}

// Moduli of every length from 1 to 70 bits and around limb and byte boundaries, written
// with leading zeros and in mixed case, against random exponents.
TEST(CBigNumber, ModExpAgreesWithGmpOnOddLengthsAndLeadingZeros) {
  std::mt19937_64 rng(0x0dd);
  std::vector<int> lengths;
  for (int bits = 1; bits <= 70; ++bits) lengths.push_back(bits);
  for (int bits : {95, 96, 97, 127, 129, 1000, 1023, 1025, 1031, 2049}) lengths.push_back(bits);
  for (int mb : lengths) {
    std::string m = RandomHex(rng, mb, true);
    m.back() = "13579bdf"[rng() % 8];
    if (mb <= 4) m = std::string(1, "0123456789abcdef"[(1 << (mb - 1)) | 1]);  // one digit: top bit and odd
    const std::string b = RandomHex(rng, mb + 7, false);
    const std::string e = RandomHex(rng, 1 + int(rng() % 90), true);
    std::string padded = std::string(1 + rng() % 9, '0') + m;
    for (char& c : padded) {
      if (rng() % 2) c = char(std::toupper(c));
    }
    CBigNumber cb, ce, cm, cr;
    ASSERT_EQ(cb.SetHex(("000" + b).c_str()), 1);
    ASSERT_EQ(ce.SetHex(("00" + e).c_str()), 1);
    ASSERT_EQ(cm.SetHex(padded.c_str()), 1);
    EXPECT_EQ(cm.BitLength(), uint32_t(mb)) << padded;
    ASSERT_EQ(CBigNumber::ModExp(cr, cb, ce, cm), 0);
    EXPECT_EQ(BigHex(cr), GmpPowm(b, e, m)) << "b=" << b << " e=" << e << " m=" << padded;
  }
}

// Text that is no number stops at its first stranger, keeping the digits before it;
// long texts grow the number as far as they go.
TEST(CBigNumber, HostileTextStopsAtTheFirstStranger) {
  const struct {
    const char* text;
    int ok;
    const char* hex;
  } cases[] = {
      {" 12", 0, "0"},      {"12 ", 0, "12"},   {"-1", 0, "0"},       {"0x10", 0, "0"},
      {"1\xff", 0, "1"},    {"ab\ncd", 0, "ab"}, {"G", 0, "0"},       {"fF0", 1, "ff0"},
      {"00000000000000000000000000000000000000000001", 1, "1"},
  };
  for (const auto& c : cases) {
    CBigNumber x;
    EXPECT_EQ(x.SetHex(c.text), c.ok) << c.text;
    EXPECT_EQ(BigHex(x), c.hex) << c.text;
  }
  std::mt19937_64 rng(7);
  for (int digits : {1, 7, 8, 9, 255, 256, 257, 4096}) {
    const std::string text = RandomHex(rng, 4 * digits, true);
    CBigNumber x;
    ASSERT_EQ(x.SetHex(text.c_str()), 1);
    EXPECT_EQ(BigHex(x), text) << digits;
    EXPECT_EQ(x.Count(), uint32_t((4 * digits + 31) / 32)) << digits;
  }
}

}  // namespace

