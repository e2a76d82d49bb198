#pragma once
// Local network interfaces: IPv4 addresses and the kind of link behind each, read from
// getifaddrs and sysfs. The sysfs root can be pointed elsewhere for tests.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class LinkKind : uint32_t { Other = 0, Ethernet = 1, WiFi = 2 };

struct NetInterface {
  std::string name;
  uint32_t ipv4 = 0;  // network byte order
  LinkKind kind = LinkKind::Other;
  bool loopback = false;
};

// Every interface address of family IPv4, in the order the kernel lists them.
std::vector<NetInterface> ListIPv4Interfaces();
// The same into *out; false (with the system error in *error when given) when the
// interfaces could not be read.
bool ReadIPv4Interfaces(std::vector<NetInterface>* out, int* error);
// The link kind of an interface name, from <sysfs>/class/net/<name>.
LinkKind InterfaceKind(const std::string& name);
// "" restores the real "/sys".
void SetSysfsRootForTest(const std::string& root);

}  // namespace platform
