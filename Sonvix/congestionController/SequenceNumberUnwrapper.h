#pragma once
// Turns 16-bit sequence numbers that wrap into a 64-bit count that keeps rising across
// the wrap (and never goes below 0). One user thread at a time.
#include <cstdint>

namespace bitrate_controller {

// 16-bit serial order: a is newer than b when (a - b) mod 2^16 lies in 1..32767, or is
// exactly 32768 and a is numerically the larger.
bool IsNewerSequenceNumber(uint16_t a, uint16_t b);

class SequenceNumberUnwrapper {
 public:
  // The unwrapped value of v, which also becomes the last value.
  int64_t Unwrap(uint16_t v);
  // The unwrapped value of v without storing it.
  int64_t UnwrapWithoutUpdate(uint16_t v) const;

 private:
  int64_t m_last = 0;
  bool m_hasLast = false;
};

}  // namespace bitrate_controller
