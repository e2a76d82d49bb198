#pragma once
#include "tests/support/ChildProcess.h"
// Helpers of the UDP tests: a started layer with a UDP manager, plain UDP sockets,
// server processes started by argv (in a namespace when asked), and a pair of network
// namespaces joined by a veth link. Everything is bounded in time; processes and
// namespaces are removed at the end.
#include <cstdint>
#include <string>
#include <vector>

#include "gantrel/wnetwork/udpmanager.h"
#include "tests/support/NetNamespace.h"
#include "tests/wnetwork/NetTestSupport.h"

namespace udptest {

using nettest::Event;

// The layer started with a UDP manager of `maxSocks`; stopped, released, the proxy
// record cleared and the clock hook undone at the end.
class UdpLayer {
 public:
  explicit UdpLayer(uint32_t maxSocks = 64);
  ~UdpLayer();
  UdpLayer(const UdpLayer&) = delete;
  UdpLayer& operator=(const UdpLayer&) = delete;

  WNET_NETWORK::CEventUdpManager& udp() { return m_udp; }
  nettest::LogCapture& log() { return m_log; }
  std::vector<Event> Drain(uint32_t id);

 private:
  nettest::LogCapture m_log;
  WNET_NETWORK::CEventUdpManager m_udp;
};

// A UDP socket bound to ip:port (port 0: any), -1 on failure; *bound gets the port.
int BindUdp(uint32_t ip, uint16_t port = 0, uint16_t* bound = nullptr);
// A free UDP port on 127.0.0.1 right now.
uint16_t FreeUdpPort();
// One datagram within ms, "" when none; the sender in *ip/*port when given.
bool RecvDatagram(int fd, std::string* data, int ms, uint32_t* ip = nullptr, uint16_t* port = nullptr);
bool SendDatagram(int fd, const std::string& data, uint32_t ip, uint16_t port);

// A server process, ended with its children; output goes to /dev/null.
class Process : public testsupport::ChildProcess {
 public:
  explicit Process(const std::vector<std::string>& argv) : ChildProcess(argv, testsupport::ChildOptions{}) {}
  bool ok() const { return Started(); }
};

// Two namespaces joined by a veth link: 192.0.2.1/24 in a(), 192.0.2.2/24 in b().
class VethPair {
 public:
  static constexpr uint32_t kAddressA = 0x010200C0;  // 192.0.2.1
  static constexpr uint32_t kAddressB = 0x020200C0;  // 192.0.2.2
  static constexpr uint32_t kNobody = 0x030200C0;    // 192.0.2.3: no host behind it

  VethPair();
  bool ok() const { return m_ok; }
  const testsupport::NetNamespace& a() const { return m_a; }
  const testsupport::NetNamespace& b() const { return m_b; }

 private:
  testsupport::NetNamespace m_a;
  testsupport::NetNamespace m_b;
  bool m_ok = false;
};

// A field of the "Udp:" lines of /proc/net/snmp inside a namespace (-1 when unreadable).
long UdpCounter(const testsupport::NetNamespace& ns, const std::string& field);

}  // namespace udptest
