#pragma once
// The kind of the network the machine reaches the collector by: the interface of the
// default route (the IPv6 default first, then IPv4) as the process's reachability
// backend answers it, and that interface's kind from sysfs ("WiFi" with a wireless
// folder, "Ethernet" of ARP type 1, "Bluetooth PAN" for a bnep interface).
// Threads: any thread.
#include <optional>
#include <string>

namespace ums {

class UMSNetworkUtil {
 public:
  // "Ethernet", "WiFi", "Bluetooth PAN" or "Unknown".
  static std::string currentNetwork();
  // The primary interface's name, or nothing.
  static std::optional<std::string> defaultRouter();
  static std::string kindOfInterface(const std::string& name);
};

}  // namespace ums
