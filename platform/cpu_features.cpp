/*
 * Asks the processor, through CPUID or the compiler's built-ins, which instruction sets can be
 * used. Each public function keeps its probe's answer in a local static, which the language
 * initialises once even when threads race. On other architectures every probe answers false.
 */
#include "platform/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace platform {

namespace {

bool ProbeAesNi() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // Fails when the processor does not offer leaf 1, whose ecx holds the bits tested below.
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  const bool ssse3 = (ecx & bit_SSSE3) != 0;
  const bool sse41 = (ecx & bit_SSE4_1) != 0;
  const bool aes = (ecx & bit_AES) != 0;
  return ssse3 && sse41 && aes;
#else
  return false;
#endif
}

bool ProbeSsse3() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  return (ecx & bit_SSSE3) != 0;
#else
  return false;
#endif
}

bool ProbeAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  // Needed in case a caller runs before the static constructors, for instance from a global's
  // initialiser.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

bool ProbeFma() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  // FMA3 works on the AVX registers, so both are required.
  return __builtin_cpu_supports("fma") && __builtin_cpu_supports("avx");
#else
  return false;
#endif
}

bool ProbeAvx512bw() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
#else
  return false;
#endif
}

}  // namespace

bool CpuHasFma() {
  static const bool has = ProbeFma();
  return has;
}

bool CpuHasAvx512bw() {
  static const bool has = ProbeAvx512bw();
  return has;
}

bool CpuHasAvx2() {
  static const bool has = ProbeAvx2();
  return has;
}

bool CpuHasSsse3() {
  static const bool has = ProbeSsse3();
  return has;
}

bool CpuHasAesNi() {
  static const bool has = ProbeAesNi();
  return has;
}

}  // namespace platform
