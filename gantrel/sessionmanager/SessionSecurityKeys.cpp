/*
 * Holds the current key set of the session ciphers, replaces it and parses its text form. A change
 * first builds a complete set with the expanded AES and SM4 keys, then publishes its address in an
 * atomic pointer that readers load without a lock. Parsing only fills the caller's variables; the
 * keys in force change when SetSessionSecurityKeys is called.
 */
#include "gantrel/sessionmanager/SessionSecurityKeys.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace {

std::unique_ptr<SessionSecurityKeys> MakeKeys(uint32_t xorKey, const uint8_t blockKey[16]) {
  auto keys = std::make_unique<SessionSecurityKeys>();
  keys->xorKey = xorKey;
  std::memcpy(keys->blockKey, blockKey, sizeof(keys->blockKey));
  sessionsecurity::Aes128ExpandKey(blockKey, &keys->aes);
  sessionsecurity::Sm4ExpandKey(blockKey, &keys->sm4);
  return keys;
}

// Every key set ever published stays alive until exit: a reader on another thread may
// still be enciphering with the one a change replaced. Changes are rare (start-up
// settings, tests), so the list stays short.
struct KeyStore {
  std::mutex lock;  // guards `all`
  std::vector<std::unique_ptr<SessionSecurityKeys>> all;
  std::atomic<const SessionSecurityKeys*> current{nullptr};

  // Publishing the defaults here means `current` is not null once Store() returns, so readers can
  // dereference it unchecked.
  KeyStore() { Publish(MakeKeys(kDefaultSessionXorKey, kDefaultSessionBlockKey)); }

  void Publish(std::unique_ptr<SessionSecurityKeys> keys) {
    std::lock_guard<std::mutex> hold(lock);
    // The release store pairs with the acquire load in CurrentSessionSecurityKeys: a reader that
    // sees the pointer also sees the finished keys. The address must be taken before the move
    // below empties `keys`.
    current.store(keys.get(), std::memory_order_release);
    all.push_back(std::move(keys));
  }
};

KeyStore& Store() {
  // Built on first use, which C++ makes thread-safe, so even initialisers of other static objects
  // can read the keys.
  static KeyStore store;
  return store;
}

}  // namespace

const SessionSecurityKeys& CurrentSessionSecurityKeys() {
  return *Store().current.load(std::memory_order_acquire);
}

void SetSessionSecurityKeys(uint32_t xorKey, const uint8_t blockKey[16]) {
  Store().Publish(MakeKeys(xorKey, blockKey));
}

void ResetSessionSecurityKeys() { SetSessionSecurityKeys(kDefaultSessionXorKey, kDefaultSessionBlockKey); }

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads 2 * count hex digits into bytes, most significant first.
bool ReadHex(std::string_view text, uint8_t* out, size_t count) {
  if (text.size() != 2 * count) return false;
  for (size_t i = 0; i < count; ++i) {
    const int high = HexDigit(text[2 * i]);
    const int low = HexDigit(text[2 * i + 1]);
    // The -1 of a bad digit must be caught before the shift. The digits "a7" give 10 << 4 | 7 =
    // 0xa7.
    if (high < 0 || low < 0) return false;
    out[i] = uint8_t(high << 4 | low);
  }
  return true;
}

std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

bool ParseSessionSecurityKeys(const char* text, uint32_t* xorKey, uint8_t blockKey[16]) {
  if (!text || !xorKey || !blockKey) return false;
  const std::string_view all(text);
  const size_t comma = all.find(',');
  if (comma == std::string_view::npos) return false;
  // Both parts are read into locals first, so the caller's values stay untouched when either part
  // is malformed.
  uint8_t word[4];
  uint8_t block[16];
  if (!ReadHex(Trim(all.substr(0, comma)), word, sizeof word) ||
      !ReadHex(Trim(all.substr(comma + 1)), block, sizeof block))
    return false;
  *xorKey = uint32_t(word[0]) << 24 | uint32_t(word[1]) << 16 | uint32_t(word[2]) << 8 | word[3];
  std::memcpy(blockKey, block, sizeof block);
  return true;
}
