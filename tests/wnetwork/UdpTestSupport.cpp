/*
 * Gives the UDP tests their footing: it starts and stops the network layer around a test, and
 * wraps plain sockets that act as the peer. Socket helpers take addresses in network byte order
 * and ports in host order. Failures come back as return values (-1, 0, false or an unset ok flag),
 * so the test decides whether to skip or fail.
 */
#include "tests/wnetwork/UdpTestSupport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>

#include "gantrel/wnetwork/globalconfig.h"
#include "platform/clock.h"
#include "tests/support/TempDir.h"

namespace udptest {

UdpLayer::UdpLayer(uint32_t maxSocks) {
  WNET_NETWORK::SetNetLogSink(&m_log);
  WNET_NETWORK::CGlobalConfig::Initialized();
  m_udp.Start(WNET_NETWORK::CGlobalConfig::GetMemoryAllocator(), WNET_NETWORK::CGlobalConfig::GetTimerManager(),
              maxSocks);
}

UdpLayer::~UdpLayer() {
  // The manager holds the allocator and timer manager it was started with, so it stops before the
  // global state is released. The log sink is detached last, just before m_log is destroyed.
  m_udp.Stop();
  WNET_NETWORK::CGlobalConfig::SetConfig(WNET_CONFIG{});
  WNET_NETWORK::CGlobalConfig::Release();
  WNET_NETWORK::SetNetLogSink(nullptr);
  platform::ResetClockForTest();
}

std::vector<Event> UdpLayer::Drain(uint32_t id) {
  return nettest::Drain([&] { return m_udp.PopupMsg(id, 0); });
}

int BindUdp(uint32_t ip, uint16_t port, uint16_t* bound) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = ip;
  addr.sin_port = htons(port);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (fd >= 0) close(fd);
    return -1;
  }
  socklen_t len = sizeof addr;
  // With port 0 the kernel picks the port at bind, so the number has to be read back.
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  if (bound) *bound = ntohs(addr.sin_port);
  return fd;
}

uint16_t FreeUdpPort() {
  uint16_t port = 0;
  const int fd = BindUdp(nettest::kLoopback, 0, &port);
  // Closing gives up the port, so the number is a hint and not a reservation; it is 0 if the bind
  // failed.
  if (fd >= 0) close(fd);
  return port;
}

bool RecvDatagram(int fd, std::string* data, int ms, uint32_t* ip, uint16_t* port) {
  pollfd entry{fd, POLLIN, 0};
  if (poll(&entry, 1, ms) <= 0) return false;
  // Larger than any UDP payload, so nothing is cut off.
  char buffer[65536];
  sockaddr_in from{};
  socklen_t len = sizeof from;
  const ssize_t got = recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
  // Zero bytes is an empty datagram and counts as received.
  if (got < 0) return false;
  data->assign(buffer, size_t(got));
  if (ip) *ip = from.sin_addr.s_addr;
  if (port) *port = ntohs(from.sin_port);
  return true;
}

bool SendDatagram(int fd, const std::string& data, uint32_t ip, uint16_t port) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = ip;
  to.sin_port = htons(port);
  return sendto(fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
         ssize_t(data.size());
}

VethPair::VethPair() {
  if (!m_a.ok() || !m_b.ok()) return;
  static std::atomic<int> counter{0};
  // Interface names hold at most 15 characters, hence the modulo: pid 1234567 gives cv34567x0a.
  // The counter keeps pairs of one process apart.
  const std::string base = "cv" + std::to_string(getpid() % 100000) + "x" + std::to_string(counter++);
  const std::string va = base + "a", vb = base + "b";
  // Stops at the first failing step. Routes come last because the kernel refuses one on a link
  // that is down.
  m_ok = testsupport::Shell("ip link add " + va + " netns " + m_a.name() + " type veth peer name " + vb + " netns " +
                            m_b.name() + " >/dev/null 2>&1") == 0 &&
         m_a.Ip("addr add 192.0.2.1/24 dev " + va) && m_b.Ip("addr add 192.0.2.2/24 dev " + vb) &&
         m_a.Ip("link set " + va + " up") && m_b.Ip("link set " + vb + " up") &&
         m_a.Ip("route add 224.0.0.0/4 dev " + va) && m_b.Ip("route add 224.0.0.0/4 dev " + vb);
}

long UdpCounter(const testsupport::NetNamespace& ns, const std::string& field) {
  const std::string text = testsupport::ShellOutput("ip netns exec " + ns.name() + " cat /proc/net/snmp");
  std::istringstream lines(text);
  std::string names, values, line;
  while (std::getline(lines, line)) {
    // Two lines match, field names first and then values; the colon keeps "UdpLite:" out.
    if (line.rfind("Udp: ", 0) != 0) continue;
    if (names.empty()) {
      names = line;
    } else {
      values = line;
      break;
    }
  }
  std::istringstream n(names), v(values);
  std::string name, value;
  // Walks both lines in step, so the nth name meets the nth value.
  while (n >> name && v >> value) {
    if (name == field) return std::stol(value);
  }
  return -1;
}

}  // namespace udptest
