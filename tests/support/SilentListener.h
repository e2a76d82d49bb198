#pragma once
// A loopback TCP port that takes connections into its backlog and never answers: a
// peer that holds every request until the client gives up.
#include <cstdint>

namespace testsupport {

class SilentListener {
 public:
  SilentListener();
  // On 127.0.0.1:port; Port() is 0 when it is taken.
  explicit SilentListener(uint16_t port);
  ~SilentListener();
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;

  // 0 when no port could be bound.
  uint16_t Port() const { return m_port; }

 private:
  int m_fd = -1;
  uint16_t m_port = 0;
};

}  // namespace testsupport
