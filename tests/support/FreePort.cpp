/*
 * Probes loopback ports by binding and closing at once, so a port found free is not reserved and
 * should be used promptly.
 */
#include "tests/support/FreePort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>

namespace testsupport {

namespace {

constexpr uint16_t kFirst = 20000;
constexpr uint16_t kCount = 12000;  // up to 31999, below the default 32768

bool Bindable(int type, uint16_t port) {
  const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

}  // namespace

uint16_t FreePort() {
  thread_local std::mt19937 random(std::random_device{}());
  for (int i = 0; i < 1000; ++i) {
    const uint16_t port = uint16_t(kFirst + random() % kCount);
    if (Bindable(SOCK_STREAM, port) && Bindable(SOCK_DGRAM, port)) return port;
  }
  // After 1000 failed draws the answer is 0, which callers must check.
  return 0;
}

// A failed bind is taken as the listener's presence. The probe precedes the timeout check, so a
// timeout of 0 still tries once.
bool WaitForTcpListener(uint16_t port, int timeoutMs) {
  for (int waited = 0;; waited += 10) {
    if (!Bindable(SOCK_STREAM, port)) return true;
    if (waited >= timeoutMs) return false;
    usleep(10000);
  }
}

}  // namespace testsupport
