/*
 * Saturates, clamps and normalises integers so that extreme values stop at a limit instead of
 * wrapping.
 */
#include "media_processor/algorithm/audio/aec/common/FixedPoint.h"

#include <algorithm>
#include <limits>

int32_t Sat32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

int64_t AbsSat32(int32_t value) {
  // Widened before negation, since the magnitude of -2^31 does not fit in 32 bits.
  const int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
  return std::min<int64_t>(magnitude, std::numeric_limits<int32_t>::max());
}

int16_t NormShift(int32_t value) {
  if (value == 0) return 0;
  const int64_t magnitude = AbsSat32(value);
  // For 3 the loop stops at 29: 3 * 2^28 is still below 2^30.
  int16_t shift = 0;
  while ((magnitude << shift) < (int64_t{1} << 30)) ++shift;
  return shift;
}

int16_t ClampQ15Sum(int32_t sum) {
  // The shift rounds down, so a sum of -1 gives -1, not 0.
  return static_cast<int16_t>(std::clamp(sum >> 15, -32761, 32760));
}

int16_t Sat16(int32_t value) {
  return static_cast<int16_t>(std::clamp<int32_t>(value, std::numeric_limits<int16_t>::min(),
                                                  std::numeric_limits<int16_t>::max()));
}
