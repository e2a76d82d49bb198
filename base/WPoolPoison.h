#pragma once
// A debug setting of the pooled-buffer cores: with it on, a buffer's bytes are poisoned
// when it goes back to its pool and made usable again when it is handed out, so that a
// read or write through a buffer after its last release shows. Under AddressSanitizer the
// bytes are marked unaddressable (the access is reported where it happens); otherwise
// they are overwritten with kPoolPoisonByte (a reader sees the pattern instead of data).
// Off unless the environment sets CORVA_POOL_POISON=1 or a test switches it on: a pooled
// buffer normally keeps the contents its previous holder left.
//
// Threads: any thread may read or change the setting; a change applies to the buffers
// released after it.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define CORVA_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVA_POOL_ASAN 1
#endif
#endif
#if defined(CORVA_POOL_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace WBASELIB {

inline constexpr uint8_t kPoolPoisonByte = 0xDB;

inline std::atomic<bool>& PoolPoisonFlag() {
  static std::atomic<bool> flag{[] {
    const char* value = std::getenv("CORVA_POOL_POISON");
    return value && value[0] == '1';
  }()};
  return flag;
}

inline void SetPoolPoisonOnRelease(bool on) { PoolPoisonFlag().store(on, std::memory_order_relaxed); }
inline bool PoolPoisonOnRelease() { return PoolPoisonFlag().load(std::memory_order_relaxed); }

// A buffer's bytes on their way back to the pool.
inline void PoisonPoolBytes(uint8_t* data, uint32_t length) {
  if (!PoolPoisonOnRelease() || !data) return;
  std::memset(data, kPoolPoisonByte, length);
#if defined(CORVA_POOL_ASAN)
  ASAN_POISON_MEMORY_REGION(data, length);
#endif
}

// A buffer's bytes as it is handed out (whether or not they were poisoned).
inline void UnpoisonPoolBytes(uint8_t* data, uint32_t length) {
#if defined(CORVA_POOL_ASAN)
  if (data) ASAN_UNPOISON_MEMORY_REGION(data, length);
#else
  (void)data;
  (void)length;
#endif
}

}  // namespace WBASELIB
