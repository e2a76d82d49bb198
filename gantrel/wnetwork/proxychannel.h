#pragma once
// Bounded exchanges with a proxy over a connected stream descriptor. Every call waits
// at most the step time-out, and never past the handshake's overall deadline, both on
// the monotonic clock, so a silent or slow proxy never holds the calling thread longer
// than that; a readable cancel descriptor ends any wait at once. The descriptor stays
// the caller's and keeps its blocking mode (reads and writes do not block by
// themselves). Runs on the caller's thread; no shared state.
#include <cstddef>
#include <cstdint>

namespace WNET_NETWORK {

constexpr uint32_t kProxyStepTimeoutMs = 15000;

// How long a handshake may take and how it is called off. Built from a step time-out
// alone where nothing else bounds the handshake.
struct ProxyLimits {
  ProxyLimits(uint32_t stepMs = kProxyStepTimeoutMs) : stepTimeoutMs(stepMs) {}
  uint32_t stepTimeoutMs;  // each connect, send and awaited reply
  uint64_t deadlineUs = 0;  // the whole handshake, monotonic microseconds; 0: none
  int cancelFd = -1;        // readable: give up at once
};

// Opens an IPv4 stream connection to the dotted address within the limits; answers a
// blocking descriptor, or -1 (nothing left open).
int ConnectProxy(const char* address, uint16_t port, const ProxyLimits& limits);

class ProxyChannel {
 public:
  ProxyChannel(int descriptor, const ProxyLimits& limits);

  // Writes every byte.
  bool SendAll(const void* data, size_t length);
  // Reads exactly length bytes; fails on close, error or time-out.
  bool RecvExact(void* data, size_t length);
  // Reads one HTTP reply head up to and including its blank line and nothing after it,
  // zero-terminated. Fails when the head does not fit capacity - 1 bytes.
  bool RecvHttpHead(char* buffer, size_t capacity, size_t* length);
  // Reads and drops length bytes.
  bool Discard(size_t length);

 private:
  // Waits until the descriptor is ready for the events or the deadline passes.
  bool WaitReady(short events, uint64_t deadlineUs) const;
  bool RecvBefore(void* data, size_t length, uint64_t deadlineUs);
  uint64_t Deadline() const;

  int m_descriptor;
  ProxyLimits m_limits;
};

}  // namespace WNET_NETWORK
