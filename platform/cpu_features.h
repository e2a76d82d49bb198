#pragma once
// What the processor offers beyond the baseline, probed once per process. Any thread
// may call these; the answers never change while the process runs.

namespace platform {

// AES-NI together with the SSE4.1/SSSE3 shuffles the AES code path uses.
bool CpuHasAesNi();
// SSSE3 (the byte shuffle pshufb).
bool CpuHasSsse3();
// AVX2, with the operating system saving the wide registers.
bool CpuHasAvx2();
// Fused multiply-add (FMA3), with the operating system saving the wide registers.
bool CpuHasFma();
// AVX-512 with its byte and word instructions (AVX512BW), the operating system saving the
// 512-bit registers.
bool CpuHasAvx512bw();

}  // namespace platform
