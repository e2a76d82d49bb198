#include "gantrel/sessionmanager/SessionSecurityKeys.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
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

  KeyStore() { Publish(MakeKeys(kDefaultSessionXorKey, kDefaultSessionBlockKey)); }

  void Publish(std::unique_ptr<SessionSecurityKeys> keys) {
    std::lock_guard<std::mutex> hold(lock);
    current.store(keys.get(), std::memory_order_release);
    all.push_back(std::move(keys));
  }
};

KeyStore& Store() {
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
