#pragma once
// Stands in for the IP Helper adapter list (GetAdaptersInfo): the network interfaces
// other than loopback, in the kernel's index order, each with its IPv4 addresses. The
// adapter's name is the interface name. Safe from any thread.
#include <cstdint>
#include <string>
#include <vector>

namespace winport {

struct Adapter {
  std::string name;
  std::vector<uint32_t> ipv4;  // network byte order, in the kernel's order
};

std::vector<Adapter> ListAdapters();

}  // namespace winport
