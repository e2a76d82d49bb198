#pragma once
// Result codes of the audio SDK's plain objects. A result with the top bit set is a
// failure.
#include <cstdint>

using MpcResult = uint32_t;

constexpr MpcResult MPC_S_OK = 0x40000000u;
constexpr MpcResult MPC_E_FAIL = 0x80000000u;
constexpr MpcResult MPC_E_POINTER = 0x80000003u;
constexpr MpcResult MPC_E_BUSY = 0x80000004u;

inline bool MpcFailed(MpcResult result) { return (result & 0x80000000u) != 0; }
