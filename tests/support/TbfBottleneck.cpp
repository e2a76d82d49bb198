#include "tests/support/TbfBottleneck.h"

#include <unistd.h>

#include <atomic>

#include "tests/support/TempDir.h"

namespace testsupport {

bool TbfBottleneck::Make() {
  if (!m_sender.ok() || !m_receiver.ok()) return false;
  // Unique per process and per pair: two pairs may live in one test program.
  static std::atomic<int> pairs{0};
  const std::string base = "tb" + std::to_string(getpid() % 100000) + "p" + std::to_string(pairs++);
  m_sendLink = base + "s";
  const std::string receiveLink = base + "r";
  return Shell("ip link add " + m_sendLink + " netns " + m_sender.name() + " type veth peer name " + receiveLink +
               " netns " + m_receiver.name() + " >/dev/null 2>&1") == 0 &&
         m_sender.Ip("addr add 192.0.2.1/24 dev " + m_sendLink) &&
         m_receiver.Ip("addr add 192.0.2.2/24 dev " + receiveLink) && m_sender.Ip("link set " + m_sendLink + " up") &&
         m_receiver.Ip("link set " + receiveLink + " up");
}

bool TbfBottleneck::Shape(const std::string& verb, const std::string& rate) {
  return Shell("ip netns exec " + m_sender.name() + " tc qdisc " + verb + " dev " + m_sendLink + " root tbf rate " +
               rate + " burst 10kb latency 100ms >/dev/null 2>&1") == 0;
}

}  // namespace testsupport
