#pragma once
// Text built in a fixed buffer with no allocation, no lock and no C-library formatting,
// for the crash path, which runs inside a signal handler. A text that does not fit is
// cut at the buffer's end (and says so through Full()). One owner at a time.
#include <cstddef>
#include <cstdint>

namespace winport {

class SignalSafeText {
 public:
  SignalSafeText(char* buffer, size_t size) : m_buffer(buffer), m_size(size) { Clear(); }

  void Clear() {
    m_length = 0;
    m_full = false;
    if (m_size) m_buffer[0] = '\0';
  }
  SignalSafeText& Add(const char* text) {
    for (; text && *text; ++text) AddChar(*text);
    return *this;
  }
  SignalSafeText& AddChar(char c) {
    if (m_length + 1 >= m_size) {
      m_full = true;
      return *this;
    }
    m_buffer[m_length++] = c;
    m_buffer[m_length] = '\0';
    return *this;
  }
  // Upper-case hexadecimal, at least `width` digits.
  SignalSafeText& Hex(uint64_t value, int width) {
    char digits[16];
    int count = 0;
    do {
      digits[count++] = "0123456789ABCDEF"[value & 0xF];
      value >>= 4;
    } while (value && count < 16);
    for (int pad = count; pad < width; ++pad) AddChar('0');
    while (count) AddChar(digits[--count]);
    return *this;
  }
  // Decimal, at least `width` digits.
  SignalSafeText& Dec(uint64_t value, int width = 1) {
    char digits[20];
    int count = 0;
    do {
      digits[count++] = char('0' + value % 10);
      value /= 10;
    } while (value && count < 20);
    for (int pad = count; pad < width; ++pad) AddChar('0');
    while (count) AddChar(digits[--count]);
    return *this;
  }

  const char* c_str() const { return m_buffer; }
  size_t size() const { return m_length; }
  bool Full() const { return m_full; }

 private:
  char* m_buffer;
  size_t m_size;
  size_t m_length = 0;
  bool m_full = false;
};

// UTF-8 to UTF-16 little-endian bytes, without a byte-order mark; a broken sequence
// becomes U+FFFD. Answers the bytes written; stops before `size` would be passed.
size_t Utf8ToUtf16LE(const char* text, size_t length, unsigned char* out, size_t size);

}  // namespace winport
