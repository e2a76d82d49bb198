/*
 * Lists interface names first, then joins each IPv4 address to the adapter of the same name;
 * addresses whose name is not listed, such as those of lo, are dropped.
 */
#include "platform/winport/Adapters.h"

#include <net/if.h>

#include "platform/net_if.h"

namespace winport {

std::vector<Adapter> ListAdapters() {
  std::vector<Adapter> adapters;
  if (struct if_nameindex* names = if_nameindex()) {
    // The array ends with an entry of index 0.
    for (const struct if_nameindex* n = names; n->if_index != 0; ++n) {
      if (std::string(n->if_name) != "lo") adapters.push_back({n->if_name, {}});
    }
    if_freenameindex(names);
  }
  for (const platform::NetInterface& entry : platform::ListIPv4Interfaces()) {
    for (Adapter& adapter : adapters) {
      if (adapter.name == entry.name) adapter.ipv4.push_back(entry.ipv4);
    }
  }
  return adapters;
}

}  // namespace winport
