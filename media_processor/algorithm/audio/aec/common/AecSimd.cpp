/*
 * Keeps one vector level for the process in an atomic integer, chosen on first use from the
 * processor and the environment setting. Later requests are capped at what the processor offers.
 */
#include "media_processor/algorithm/audio/aec/common/AecSimd.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/cpu_features.h"

namespace {

AecSimd Probe() {
#if defined(__x86_64__)
  if (platform::CpuHasAvx2() && platform::CpuHasFma()) return AecSimd::Avx2;
  return AecSimd::Sse2;
#else
  return AecSimd::Scalar;
#endif
}

// A function-local static, so concurrent first callers still get a single initialisation.
std::atomic<int>& Level() {
  static std::atomic<int> level{static_cast<int>(AecSimd_Setting(std::getenv("CORVA_AEC_SIMD"), AecSimd_Best()))};
  return level;
}

}  // namespace

AecSimd AecSimd_Best() {
  static const AecSimd best = Probe();
  return best;
}

AecSimd AecSimd_Current() { return static_cast<AecSimd>(Level().load(std::memory_order_relaxed)); }

AecSimd AecSimd_Use(AecSimd level) {
  // If the best level is Sse2, a request for Avx2 stores Sse2. The exchange returns the earlier
  // level, so a caller can put it back.
  const int capped = static_cast<int>(level) < static_cast<int>(AecSimd_Best()) ? static_cast<int>(level)
                                                                               : static_cast<int>(AecSimd_Best());
  return static_cast<AecSimd>(Level().exchange(capped, std::memory_order_relaxed));
}

AecSimd AecSimd_Setting(const char* text, AecSimd best) {
  AecSimd wanted = best;
  if (text && std::strcmp(text, "scalar") == 0) wanted = AecSimd::Scalar;
  if (text && std::strcmp(text, "sse2") == 0) wanted = AecSimd::Sse2;
  return static_cast<int>(wanted) < static_cast<int>(best) ? wanted : best;
}
