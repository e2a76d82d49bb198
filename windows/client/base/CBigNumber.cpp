#include "windows/client/base/CBigNumber.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

// Owned scratch of limbs; empty when memory ran out.
using LimbArray = std::unique_ptr<uint32_t[]>;

LimbArray NewLimbs(size_t count) {
  LimbArray limbs(new (std::nothrow) uint32_t[count == 0 ? 1 : count]);
  if (limbs) std::memset(limbs.get(), 0, (count == 0 ? 1 : count) * sizeof(uint32_t));
  return limbs;
}

int CompareLimbs(const uint32_t* a, const uint32_t* b, uint32_t n) {
  for (uint32_t i = n; i-- > 0;) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

// a -= b over n limbs; answers the borrow.
uint32_t SubtractLimbs(uint32_t* a, const uint32_t* b, uint32_t n) {
  uint64_t borrow = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint64_t d = uint64_t(a[i]) - b[i] - borrow;
    a[i] = uint32_t(d);
    borrow = (d >> 32) & 1;
  }
  return uint32_t(borrow);
}

int LeadingZeros(uint32_t x) { return x == 0 ? 32 : __builtin_clz(x); }

// rem = u mod v, u of un limbs, v of vn limbs (vn >= 1, top limb non-zero). Long
// division with a normalised divisor: each quotient word is estimated from the top two
// words and corrected at most twice. Answers false when memory runs out.
bool ModLimbs(const uint32_t* u, uint32_t un, const uint32_t* v, uint32_t vn, uint32_t* rem) {
  if (un < vn) {
    std::memset(rem, 0, vn * sizeof(uint32_t));
    if (un) std::memcpy(rem, u, un * sizeof(uint32_t));
    return true;
  }
  if (vn == 1) {
    uint64_t r = 0;
    for (uint32_t i = un; i-- > 0;) r = ((r << 32) | u[i]) % v[0];
    rem[0] = uint32_t(r);
    return true;
  }
  LimbArray work = NewLimbs(size_t(un) + 1 + vn);
  if (!work) return false;
  uint32_t* nu = work.get();
  uint32_t* nv = nu + un + 1;
  const int s = LeadingZeros(v[vn - 1]);
  for (uint32_t i = vn - 1; i > 0; --i) nv[i] = (v[i] << s) | (s ? v[i - 1] >> (32 - s) : 0);
  nv[0] = v[0] << s;
  nu[un] = s ? u[un - 1] >> (32 - s) : 0;
  for (uint32_t i = un - 1; i > 0; --i) nu[i] = (u[i] << s) | (s ? u[i - 1] >> (32 - s) : 0);
  nu[0] = u[0] << s;

  const uint64_t base = uint64_t(1) << 32;
  for (uint32_t j = un - vn + 1; j-- > 0;) {
    const uint64_t top = (uint64_t(nu[j + vn]) << 32) | nu[j + vn - 1];
    uint64_t qhat = top / nv[vn - 1];
    uint64_t rhat = top % nv[vn - 1];
    while (qhat >= base || qhat * nv[vn - 2] > ((rhat << 32) | nu[j + vn - 2])) {
      --qhat;
      rhat += nv[vn - 1];
      if (rhat >= base) break;
    }
    int64_t borrow = 0;
    for (uint32_t i = 0; i < vn; ++i) {
      const uint64_t p = qhat * nv[i];
      const int64_t t = int64_t(nu[i + j]) - borrow - int64_t(p & 0xFFFFFFFFu);
      nu[i + j] = uint32_t(t);
      borrow = int64_t(p >> 32) - (t >> 32);
    }
    const int64_t t = int64_t(nu[j + vn]) - borrow;
    nu[j + vn] = uint32_t(t);
    if (t < 0) {  // the estimate was one too large: add the divisor back
      uint64_t carry = 0;
      for (uint32_t i = 0; i < vn; ++i) {
        const uint64_t sum = uint64_t(nu[i + j]) + nv[i] + carry;
        nu[i + j] = uint32_t(sum);
        carry = sum >> 32;
      }
      nu[j + vn] += uint32_t(carry);
    }
  }
  for (uint32_t i = 0; i < vn - 1; ++i) rem[i] = (nu[i] >> s) | (s ? nu[i + 1] << (32 - s) : 0);
  rem[vn - 1] = nu[vn - 1] >> s;
  return true;
}

// Montgomery arithmetic modulo an odd n of s limbs, R = 2^(32 s).
class Montgomery {
 public:
  Montgomery(const uint32_t* n, uint32_t s) : m_n(n), m_s(s) {
    // Newton iteration for n[0]^-1 mod 2^32: each step doubles the correct bits.
    uint32_t x = n[0];  // correct to 3 bits, as n[0] is odd
    for (int i = 0; i < 4; ++i) x *= 2 - n[0] * x;
    m_n0inv = 0u - x;
  }

  bool Init() {
    m_t = NewLimbs(size_t(m_s) + 2);
    return bool(m_t);
  }

  // out = a * b / R mod n; out may be a or b.
  void Multiply(uint32_t* out, const uint32_t* a, const uint32_t* b) {
    const uint32_t s = m_s;
    uint32_t* t = m_t.get();
    std::memset(t, 0, (size_t(s) + 2) * sizeof(uint32_t));
    for (uint32_t i = 0; i < s; ++i) {
      uint64_t carry = 0;
      for (uint32_t j = 0; j < s; ++j) {
        const uint64_t x = uint64_t(a[i]) * b[j] + t[j] + carry;
        t[j] = uint32_t(x);
        carry = x >> 32;
      }
      uint64_t x = uint64_t(t[s]) + carry;
      t[s] = uint32_t(x);
      t[s + 1] = uint32_t(x >> 32);
      const uint32_t m = t[0] * m_n0inv;
      carry = (uint64_t(m) * m_n[0] + t[0]) >> 32;
      for (uint32_t j = 1; j < s; ++j) {
        x = uint64_t(m) * m_n[j] + t[j] + carry;
        t[j - 1] = uint32_t(x);
        carry = x >> 32;
      }
      x = uint64_t(t[s]) + carry;
      t[s - 1] = uint32_t(x);
      t[s] = t[s + 1] + uint32_t(x >> 32);
    }
    if (t[s] != 0 || CompareLimbs(t, m_n, s) >= 0) SubtractLimbs(t, m_n, s);
    std::memcpy(out, t, size_t(s) * sizeof(uint32_t));
  }

  // out = 2 * a mod n, a below n.
  void Double(uint32_t* out, const uint32_t* a) {
    uint32_t carry = 0;
    for (uint32_t i = 0; i < m_s; ++i) {
      const uint32_t next = a[i] >> 31;
      out[i] = (a[i] << 1) | carry;
      carry = next;
    }
    if (carry || CompareLimbs(out, m_n, m_s) >= 0) SubtractLimbs(out, m_n, m_s);
  }

  // out = x * R mod n, x of count limbs (any size).
  bool ToForm(uint32_t* out, const uint32_t* x, uint32_t count) {
    LimbArray shifted = NewLimbs(size_t(count) + m_s);
    if (!shifted) return false;
    if (count) std::memcpy(shifted.get() + m_s, x, size_t(count) * sizeof(uint32_t));
    return ModLimbs(shifted.get(), count + m_s, m_n, m_s, out);
  }

  // out = x / R mod n: one reduction.
  bool FromForm(uint32_t* out, const uint32_t* x) {
    LimbArray one = NewLimbs(m_s);
    if (!one) return false;
    one[0] = 1;
    Multiply(out, x, one.get());
    return true;
  }

 private:
  const uint32_t* m_n;
  uint32_t m_s;
  uint32_t m_n0inv = 0;
  LimbArray m_t;
};

int WindowWidth(uint32_t exponentBits) {
  if (exponentBits <= 5) return 1;
  if (exponentBits <= 23) return 2;
  if (exponentBits <= 80) return 3;
  if (exponentBits <= 240) return 4;
  if (exponentBits <= 672) return 5;
  if (exponentBits <= 1792) return 6;
  return 7;
}

bool Bit(const CBigNumber& x, uint32_t i) { return (x.Limbs()[i / 32] >> (i % 32)) & 1; }

}  // namespace

CBigNumber::~CBigNumber() { delete[] m_limbs; }

bool CBigNumber::Reserve(uint32_t limbs) {
  if (limbs <= m_capacity) return true;
  const uint32_t capacity = (limbs + 1) & ~1u;
  uint32_t* grown = new (std::nothrow) uint32_t[capacity];
  if (!grown) return false;
  if (m_count) std::memcpy(grown, m_limbs, size_t(m_count) * sizeof(uint32_t));
  delete[] m_limbs;
  m_limbs = grown;
  m_capacity = capacity;
  return true;
}

void CBigNumber::Trim() {
  while (m_count > 0 && m_limbs[m_count - 1] == 0) --m_count;
}

bool CBigNumber::Assign(const uint32_t* limbs, uint32_t count) {
  if (limbs == m_limbs) {
    m_count = count;
    Trim();
    return true;
  }
  if (!Reserve(count)) return false;
  if (count) std::memcpy(m_limbs, limbs, size_t(count) * sizeof(uint32_t));
  m_count = count;
  Trim();
  return true;
}

bool CBigNumber::SetWord(uint32_t value) {
  m_count = 0;
  if (value == 0) return true;
  if (!Reserve(1)) return false;
  m_limbs[0] = value;
  m_count = 1;
  return true;
}

bool CBigNumber::Copy(const CBigNumber& other) {
  if (&other == this) return true;
  return Assign(other.m_limbs, other.m_count);
}

bool CBigNumber::AddWord(uint32_t value) {
  uint64_t carry = value;
  for (uint32_t i = 0; i < m_count && carry; ++i) {
    const uint64_t sum = uint64_t(m_limbs[i]) + carry;
    m_limbs[i] = uint32_t(sum);
    carry = sum >> 32;
  }
  if (!carry) return true;
  if (!Reserve(m_count + 1)) return false;
  m_limbs[m_count++] = uint32_t(carry);
  return true;
}

bool CBigNumber::MulWord(uint32_t value) {
  uint64_t carry = 0;
  for (uint32_t i = 0; i < m_count; ++i) {
    const uint64_t product = uint64_t(m_limbs[i]) * value + carry;
    m_limbs[i] = uint32_t(product);
    carry = product >> 32;
  }
  if (value == 0) m_count = 0;
  if (!carry) return true;
  if (!Reserve(m_count + 1)) return false;
  m_limbs[m_count++] = uint32_t(carry);
  return true;
}

int CBigNumber::SetText(int kind, const char* text) {
  m_count = 0;
  if (kind != kDecimal && kind != kHexadecimal) return 0;
  if (!text) return 1;
  const uint32_t radix = kind == kDecimal ? 10 : 16;
  for (const char* p = text; *p; ++p) {
    uint32_t digit;
    const char c = *p;
    if (c >= '0' && c <= '9') {
      digit = uint32_t(c - '0');
    } else if (radix == 16 && c >= 'a' && c <= 'f') {
      digit = uint32_t(c - 'a' + 10);
    } else if (radix == 16 && c >= 'A' && c <= 'F') {
      digit = uint32_t(c - 'A' + 10);
    } else {
      return 0;
    }
    if (!MulWord(radix) || !AddWord(digit)) return 0;
  }
  return 1;
}

int CBigNumber::Compare(const CBigNumber& other) const {
  if (m_count != other.m_count) return m_count < other.m_count ? -1 : 1;
  return CompareLimbs(m_limbs, other.m_limbs, m_count);
}

uint32_t CBigNumber::BitLength() const {
  if (m_count == 0) return 0;
  return 32 * m_count - uint32_t(LeadingZeros(m_limbs[m_count - 1]));
}

void CBigNumber::GetBytes(uint32_t offset, uint32_t length, uint8_t* out) const {
  for (uint32_t i = 0; i < length; ++i) {
    const uint64_t index = uint64_t(offset) + length - 1 - i;  // from the top of the range
    const uint64_t limb = index / 4;
    out[i] = limb < m_count ? uint8_t(m_limbs[limb] >> (8 * (index % 4))) : 0;
  }
}

int CBigNumber::ModExp(CBigNumber& result, const CBigNumber& base, const CBigNumber& exponent,
                       const CBigNumber& modulus) {
  const uint32_t s = modulus.m_count;
  if (s == 0 || (modulus.m_limbs[0] & 1) == 0) return -1;
  LimbArray out = NewLimbs(s);
  if (!out) return -1;

  const uint32_t bits = exponent.BitLength();
  if (bits <= 1) {
    // x^0 = 1 and x^1 = x, both reduced modulo n.
    bool ok;
    if (bits == 0) {
      const uint32_t one = 1;
      ok = ModLimbs(&one, 1, modulus.m_limbs, s, out.get());
    } else {
      ok = ModLimbs(base.m_limbs, base.m_count, modulus.m_limbs, s, out.get());
    }
    return ok && result.Assign(out.get(), s) ? 0 : -1;
  }

  Montgomery mont(modulus.m_limbs, s);
  if (!mont.Init()) return -1;
  LimbArray acc = NewLimbs(s);
  if (!acc) return -1;
  const uint32_t one = 1;
  if (!mont.ToForm(acc.get(), &one, 1)) return -1;  // 1 in Montgomery form

  if (base.m_count == 1 && base.m_limbs[0] == 2) {
    // Squaring and doubling: no table and no multiplications by the base.
    for (uint32_t i = bits; i-- > 0;) {
      mont.Multiply(acc.get(), acc.get(), acc.get());
      if (Bit(exponent, i)) mont.Double(acc.get(), acc.get());
    }
  } else {
    // The odd powers g, g^3, ..., g^(2^w - 1) in Montgomery form; a smaller window when
    // memory for them runs out.
    int width = WindowWidth(bits);
    LimbArray table;
    for (; width >= 1; --width) {
      table = NewLimbs((size_t(1) << (width - 1)) * s);
      if (table) break;
    }
    if (!table) return -1;
    const size_t entries = size_t(1) << (width - 1);
    uint32_t* g = table.get();
    if (!mont.ToForm(g, base.m_limbs, base.m_count)) return -1;
    if (entries > 1) {
      LimbArray square = NewLimbs(s);
      if (!square) return -1;
      mont.Multiply(square.get(), g, g);
      for (size_t k = 1; k < entries; ++k) mont.Multiply(g + k * s, g + (k - 1) * s, square.get());
    }
    // Left to right: a window starts and ends on a set bit.
    int64_t i = int64_t(bits) - 1;
    while (i >= 0) {
      if (!Bit(exponent, uint32_t(i))) {
        mont.Multiply(acc.get(), acc.get(), acc.get());
        --i;
        continue;
      }
      int64_t low = i - width + 1;
      if (low < 0) low = 0;
      while (!Bit(exponent, uint32_t(low))) ++low;
      uint32_t value = 0;
      for (int64_t b = i; b >= low; --b) {
        value = (value << 1) | uint32_t(Bit(exponent, uint32_t(b)));
        mont.Multiply(acc.get(), acc.get(), acc.get());
      }
      mont.Multiply(acc.get(), acc.get(), g + size_t(value >> 1) * s);
      i = low - 1;
    }
  }
  return mont.FromForm(out.get(), acc.get()) && result.Assign(out.get(), s) ? 0 : -1;
}
