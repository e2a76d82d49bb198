#pragma once
// Standard Base64 ("A"-"Z", "a"-"z", "0"-"9", "+", "/", "=" padding). Stateless; safe
// from any thread. No terminating zero is written.
class CBase64 {
 public:
  CBase64() = default;
  virtual ~CBase64() = default;

  // 4 × ⌈n / 3⌉ (0 for n ≤ 0; -1 when that does not fit an int).
  static int GetEncodeLength(int n);
  // Characters written; 0 for length ≤ 0 or null pointers; -1 when outSize is below
  // GetEncodeLength(length). An output of exactly that size is enough.
  static int Encode(const unsigned char* data, int length, char* out, int outSize);
  // Bytes produced (3 per group of 4 characters, less the "=" padding); a tail shorter
  // than 4 characters is ignored and characters outside the alphabet count as 0.
  // 0 for length ≤ 0 or null pointers; -1 when outSize < length × 3 / 4.
  static int Decode(const char* text, int length, unsigned char* out, int outSize);
};
