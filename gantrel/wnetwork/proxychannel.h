#pragma once
// Bounded exchanges with a proxy over a connected stream descriptor. Every call waits
// at most the step time-out, measured on the monotonic clock, so a silent or slow proxy
// never holds the calling thread longer than that. The descriptor stays the caller's
// and keeps its blocking mode (reads and writes do not block by themselves). Runs on
// the caller's thread; no shared state.
#include <cstddef>
#include <cstdint>

namespace WNET_NETWORK {

// Opens an IPv4 stream connection to the dotted address within the time-out; answers a
// blocking descriptor, or -1 (nothing left open).
int ConnectProxy(const char* address, uint16_t port, uint32_t timeoutMs);

class ProxyChannel {
 public:
  ProxyChannel(int descriptor, uint32_t stepTimeoutMs);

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
  uint32_t m_stepTimeoutMs;
};

}  // namespace WNET_NETWORK
