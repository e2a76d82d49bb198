#pragma once
// Text that holds a credential or something derived from one (a password, a Basic or
// NTLM header value, a request carrying one): wiped when it goes, and moved to a larger
// buffer only by copying and wiping the old one, so no copy is left in freed memory.
// Not shared: one owner on one thread.
#include <cstddef>
#include <string>
#include <string_view>

namespace WNET_NETWORK {

// Zeroes the bytes in a way the compiler keeps.
inline void WipeBytes(void* data, size_t length) {
  volatile auto* bytes = static_cast<volatile unsigned char*>(data);
  while (length--) *bytes++ = 0;
}

class SecretText {
 public:
  explicit SecretText(size_t capacity = 0) { m_text.reserve(capacity); }
  explicit SecretText(std::string_view text) {
    m_text.reserve(text.size());
    m_text.append(text);
  }
  ~SecretText() { Wipe(); }
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;

  SecretText& Append(std::string_view part) {
    const size_t wanted = m_text.size() + part.size();
    if (wanted > m_text.capacity()) {
      std::string grown;
      grown.reserve(wanted * 2);
      grown.append(m_text);
      Wipe();
      m_text.swap(grown);
    }
    m_text.append(part);
    return *this;
  }
  void Wipe() {
    WipeBytes(m_text.data(), m_text.size());
    m_text.clear();
  }

  const char* c_str() const { return m_text.c_str(); }
  const char* data() const { return m_text.data(); }
  size_t size() const { return m_text.size(); }
  bool empty() const { return m_text.empty(); }
  std::string_view view() const { return m_text; }

 private:
  std::string m_text;
};

}  // namespace WNET_NETWORK
