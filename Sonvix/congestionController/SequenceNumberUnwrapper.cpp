/*
 * Extends a 16-bit number to 64 bits by stepping forwards or backwards from the last value in
 * serial order.
 */
#include "Sonvix/congestionController/SequenceNumberUnwrapper.h"

namespace bitrate_controller {

bool IsNewerSequenceNumber(uint16_t a, uint16_t b) {
  const uint16_t diff = static_cast<uint16_t>(a - b);
  if (diff == 0x8000) return a > b;
  return diff != 0 && diff < 0x8000;
}

int64_t SequenceNumberUnwrapper::UnwrapWithoutUpdate(uint16_t v) const {
  if (!m_hasLast) return v;
  const auto current = static_cast<uint16_t>(m_last & 0xFFFF);
  int64_t delta = static_cast<int64_t>(v) - current;
  if (IsNewerSequenceNumber(v, current)) {
    // Last 65535, v 2: -65533 becomes 3, giving 65538.
    if (delta < 0) delta += 65536;
  } else if (delta > 0 && m_last + delta - 65536 >= 0) {
    // Last 65538, v 65535: 65533 becomes -3, giving 65535.
    delta -= 65536;
  }
  return m_last + delta;
}

int64_t SequenceNumberUnwrapper::Unwrap(uint16_t v) {
  m_last = UnwrapWithoutUpdate(v);
  m_hasLast = true;
  return m_last;
}

}  // namespace bitrate_controller
