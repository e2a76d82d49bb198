#pragma once
// Session types, fixed per session and carried in request and reconnect packets.
#include <cstdint>

enum : int32_t {
  SESSION_TYPE_RELIABLE = 0,  // TCP only; data numbered and acknowledged
  SESSION_TYPE_DATAGRAM = 1,  // TCP, UDP or KCP
  SESSION_TYPE_STREAM = 2,    // TCP or KCP
};
