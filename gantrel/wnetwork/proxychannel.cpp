#include "gantrel/wnetwork/proxychannel.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/clock.h"

namespace WNET_NETWORK {
namespace {

bool SetBlocking(int descriptor, bool blocking) {
  const int flags = fcntl(descriptor, F_GETFL, 0);
  if (flags < 0) return false;
  const int wanted = blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK;
  return wanted == flags || fcntl(descriptor, F_SETFL, wanted) == 0;
}

// The end of one step: the step time-out from now, or the overall deadline if sooner.
uint64_t StepDeadline(const ProxyLimits& limits) {
  const uint64_t step = platform::MonotonicUs() + uint64_t(limits.stepTimeoutMs) * 1000;
  return limits.deadlineUs != 0 ? std::min(step, limits.deadlineUs) : step;
}

// Waits on the monotonic clock; in slices once a test moves the clock, so that a moved
// clock ends the wait without real time passing. False at the deadline or when the
// cancel descriptor turns readable.
bool WaitUntil(int descriptor, short events, uint64_t deadlineUs, int cancelFd) {
  for (;;) {
    const uint64_t now = platform::MonotonicUs();
    if (now >= deadlineUs) return false;
    uint64_t waitMs = (deadlineUs - now + 999) / 1000;
    const int slice = platform::ClockWaitSliceMs();
    if (slice > 0) waitMs = std::min<uint64_t>(waitMs, uint64_t(slice));
    pollfd entries[2] = {{descriptor, events, 0}, {cancelFd, POLLIN, 0}};
    const int ready = poll(entries, cancelFd >= 0 ? 2 : 1, int(std::min<uint64_t>(waitMs, 60000)));
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) continue;
    if (cancelFd >= 0 && entries[1].revents) return false;
    if (entries[0].revents) return true;  // ready, closed or failed: the next call tells which
  }
}

}  // namespace

int ConnectProxy(const char* address, uint16_t port, const ProxyLimits& limits) {
  if (!address) return -1;
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(port);
  if (inet_pton(AF_INET, address, &target.sin_addr) != 1) return -1;
  const int descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (descriptor < 0) return -1;
  const uint64_t deadline = StepDeadline(limits);
  bool connected = SetBlocking(descriptor, false);
  if (connected && connect(descriptor, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
    connected = (errno == EINPROGRESS || errno == EINTR) && WaitUntil(descriptor, POLLOUT, deadline, limits.cancelFd);
    int error = 0;
    socklen_t length = sizeof error;
    if (connected && (getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)) {
      connected = false;
    }
  }
  if (!connected || !SetBlocking(descriptor, true)) {
    close(descriptor);
    return -1;
  }
  return descriptor;
}

ProxyChannel::ProxyChannel(int descriptor, const ProxyLimits& limits) : m_descriptor(descriptor), m_limits(limits) {}

uint64_t ProxyChannel::Deadline() const { return StepDeadline(m_limits); }

bool ProxyChannel::WaitReady(short events, uint64_t deadlineUs) const {
  return WaitUntil(m_descriptor, events, deadlineUs, m_limits.cancelFd);
}

bool ProxyChannel::SendAll(const void* data, size_t length) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  const uint64_t deadline = Deadline();
  while (length > 0) {
    const ssize_t sent = send(m_descriptor, bytes, length, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent > 0) {
      bytes += sent;
      length -= size_t(sent);
    } else if (sent < 0 && errno == EINTR) {
      continue;
    } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitReady(POLLOUT, deadline)) return false;
    } else {
      return false;
    }
  }
  return true;
}

bool ProxyChannel::RecvExact(void* data, size_t length) { return RecvBefore(data, length, Deadline()); }

bool ProxyChannel::RecvBefore(void* data, size_t length, uint64_t deadline) {
  auto* bytes = static_cast<uint8_t*>(data);
  while (length > 0) {
    const ssize_t got = recv(m_descriptor, bytes, length, MSG_DONTWAIT);
    if (got > 0) {
      bytes += got;
      length -= size_t(got);
    } else if (got == 0) {
      return false;  // the proxy closed the connection
    } else if (errno == EINTR) {
      continue;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!WaitReady(POLLIN, deadline)) return false;
    } else {
      return false;
    }
  }
  return true;
}

bool ProxyChannel::RecvHttpHead(char* buffer, size_t capacity, size_t* length) {
  if (!buffer || capacity < 2 || !length) return false;
  static constexpr char kEnd[] = "\r\n\r\n";
  const uint64_t deadline = Deadline();
  size_t have = 0;
  // Bytes after the head belong to the tunnel: look at what arrived without taking it,
  // then take exactly the part that is still head.
  while (have < capacity - 1) {
    const ssize_t seen = recv(m_descriptor, buffer + have, capacity - 1 - have, MSG_PEEK | MSG_DONTWAIT);
    if (seen == 0) return false;
    if (seen < 0) {
      if (errno == EINTR) continue;
      if ((errno == EAGAIN || errno == EWOULDBLOCK) && WaitReady(POLLIN, deadline)) continue;
      return false;
    }
    const size_t from = have >= 3 ? have - 3 : 0;
    const char* found = std::search(buffer + from, buffer + have + size_t(seen), kEnd, kEnd + 4);
    const bool complete = found != buffer + have + size_t(seen);
    const size_t take = complete ? size_t(found + 4 - buffer) - have : size_t(seen);
    if (!RecvBefore(buffer + have, take, deadline)) return false;
    have += take;
    if (complete) {
      buffer[have] = '\0';
      *length = have;
      return true;
    }
  }
  return false;  // no end of head within the buffer
}

bool ProxyChannel::Discard(size_t length) {
  char sink[4096];
  const uint64_t deadline = Deadline();
  while (length > 0) {
    const size_t part = std::min(length, sizeof sink);
    if (!RecvBefore(sink, part, deadline)) return false;
    length -= part;
  }
  return true;
}

}  // namespace WNET_NETWORK
