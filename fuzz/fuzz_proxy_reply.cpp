// Replies of a hostile proxy. The first byte picks the handshake: SOCKS4, SOCKS5 (with
// credentials), the SOCKS5 UDP association, or HTTP CONNECT, whose two connections
// (the first answer, and the authenticated retry after a 407) get the bytes before and
// after the first zero byte. SOCKS peers are one end of a socket pair; the HTTP proxy
// is a listener on loopback served by a thread of this program.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gantrel/wnetwork/proxyconnect.h"

namespace {

constexpr uint32_t kStepMs = 2000;

void WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return;
    data += n;
    size -= size_t(n);
  }
}

// Answers each accepted connection with the next queued reply, then ends its sending
// side; connections stay open until Finish, so nothing the client sent resets them.
class HttpProxy {
 public:
  HttpProxy() {
    m_listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(m_listener, 16) != 0 || getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      std::abort();
    m_port = ntohs(address.sin_port);
    std::thread([this] { Serve(); }).detach();  // lives as long as the process
  }
  uint16_t Port() const { return m_port; }
  void Queue(std::vector<uint8_t> reply) {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_replies.push_back(std::move(reply));
  }
  // Drops the replies no connection took and closes the served connections.
  void Finish() {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_replies.clear();
    for (int fd : m_served) close(fd);
    m_served.clear();
  }

 private:
  void Serve() {
    for (;;) {
      const int fd = accept(m_listener, nullptr, nullptr);
      if (fd < 0) continue;
      std::lock_guard<std::mutex> hold(m_mutex);
      if (!m_replies.empty()) {
        WriteAll(fd, m_replies.front().data(), m_replies.front().size());
        m_replies.pop_front();
      }
      shutdown(fd, SHUT_WR);
      m_served.push_back(fd);
    }
  }

  int m_listener = -1;
  uint16_t m_port = 0;
  std::mutex m_mutex;
  std::deque<std::vector<uint8_t>> m_replies;  // guarded by m_mutex
  std::vector<int> m_served;                   // guarded by m_mutex
};

void Socks(uint8_t mode, const uint8_t* data, size_t size) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) std::abort();
  WriteAll(pair[1], data, size);
  shutdown(pair[1], SHUT_WR);
  char relay[16];
  uint16_t relayPort = 0;
  switch (mode) {
    case 0:
      WNET_NETWORK::Socks4Handshake(pair[0], "10.1.2.3", 443, kStepMs);
      break;
    case 1:
      WNET_NETWORK::Socks5Handshake(pair[0], "user", "secret", "10.1.2.3", 443, kStepMs);
      break;
    default:
      if (WNET_NETWORK::Socks5UdpAssociateHandshake(pair[0], 5000, "user", "secret", relay, &relayPort, kStepMs) &&
          strnlen(relay, sizeof relay) == sizeof relay)
        __builtin_trap();
      break;
  }
  close(pair[0]);
  close(pair[1]);
}

void Http(const uint8_t* data, size_t size) {
  static HttpProxy* proxy = new HttpProxy;  // lives as long as the process
  const uint8_t* split = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  const size_t first = split ? size_t(split - data) : size;
  proxy->Queue(std::vector<uint8_t>(data, data + first));
  if (split) proxy->Queue(std::vector<uint8_t>(split + 1, data + size));
  const int fd = WNET_NETWORK::HttpProxyConnect("127.0.0.1", proxy->Port(), "user", "secret", "10.1.2.3", 443,
                                                kStepMs);
  if (fd >= 0) close(fd);
  proxy->Finish();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0] & 3;
  if (mode == 3)
    Http(data + 1, size - 1);
  else
    Socks(mode, data + 1, size - 1);
  return 0;
}
