/*
 * Binds and listens on loopback but never calls accept, so the kernel completes connections that
 * no code here ever reads or answers.
 */
#include "tests/support/SilentListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

SilentListener::SilentListener() : SilentListener(uint16_t{0}) {}

SilentListener::SilentListener(uint16_t port) {
  m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_fd < 0) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  socklen_t length = sizeof(address);
  // With port 0 the system picks a free port, and getsockname reads back which one.
  if (bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(m_fd, 64) != 0 ||
      getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // m_port stays 0 here, and the destructor still closes the descriptor.
    return;
  }
  m_port = ntohs(address.sin_port);
}

SilentListener::~SilentListener() {
  if (m_fd >= 0) close(m_fd);
}

}  // namespace testsupport
