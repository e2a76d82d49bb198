#pragma once
// Unsigned multi-precision integer: 32-bit limbs, least significant first, with the
// modular exponentiation (Montgomery multiplication, sliding window) under the product
// configuration's key unwrap. One thread at a time per object.
//
// Operations that grow the number answer false (or -1) when memory runs out; the number
// then holds some value, with its limbs intact.
#include <cstdint>

class CBigNumber {
 public:
  CBigNumber() = default;
  virtual ~CBigNumber();
  CBigNumber(const CBigNumber&) = delete;
  CBigNumber& operator=(const CBigNumber&) = delete;

  enum { kDecimal = 1, kHexadecimal = 2 };
  // 1 when every character is a digit of the radix; else 0, the value holding the
  // digits read before the first other character. A bad kind gives 0 and the value 0.
  int SetText(int kind, const char* text);
  int SetHex(const char* text) { return SetText(kHexadecimal, text); }

  bool SetWord(uint32_t value);
  bool Copy(const CBigNumber& other);
  bool AddWord(uint32_t value);
  bool MulWord(uint32_t value);
  // -1, 0 or 1 as this is below, equal to or above other.
  int Compare(const CBigNumber& other) const;
  uint32_t BitLength() const;
  uint32_t ByteLength() const { return (BitLength() + 7) / 8; }
  // Bytes [offset, offset + length) of the value (byte 0 the least significant), written
  // most significant first; positions above the value read as zero.
  void GetBytes(uint32_t offset, uint32_t length, uint8_t* out) const;

  // result = base^exponent mod modulus. 0, or -1 when the modulus is zero or even or
  // memory runs out. result may be any of the operands.
  static int ModExp(CBigNumber& result, const CBigNumber& base, const CBigNumber& exponent,
                    const CBigNumber& modulus);

  uint32_t Count() const { return m_count; }
  const uint32_t* Limbs() const { return m_limbs; }
  bool IsZero() const { return m_count == 0; }

 private:
  bool Reserve(uint32_t limbs);
  bool Assign(const uint32_t* limbs, uint32_t count);
  void Trim();

  uint32_t* m_limbs = nullptr;
  uint32_t m_count = 0;
  uint32_t m_capacity = 0;
};
