#pragma once
// What a relay may resend to one receiver: twice the bytes it forwarded to it over the
// last second, and at least 16 kB a second for a stream that has only begun or is thin.
// Requests then cannot make a relay send a receiver many times its stream.
#include <cstdint>

#include "Sonvix/avqostransfer/SlidingSecond.h"

namespace avqos_transfer {

class ResendBudget {
 public:
  static constexpr uint64_t kRateFactor = 2;
  static constexpr uint64_t kMinBytesPerSecond = 16 * 1024;

  // Counts bytes forwarded; gives the bytes forwarded over the last second with them.
  uint64_t Forwarded(uint32_t now, uint64_t bytes) { return m_forwarded.Add(now, bytes); }
  // Bytes that may still be resent now.
  uint64_t Room(uint32_t now);
  void Spent(uint32_t now, uint64_t bytes) { m_resent.Add(now, bytes); }
  // Spends `bytes` when they fit the room; false, spending nothing, when they do not.
  bool Take(uint32_t now, uint64_t bytes);

 private:
  SlidingSecond m_forwarded;
  SlidingSecond m_resent;
};

}  // namespace avqos_transfer
