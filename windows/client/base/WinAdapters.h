#pragma once
// Network adapter queries of the client. On this platform an adapter's id is its
// interface name. Safe from any thread.
#include <string>
#include <vector>

// The IPv4 text of the adapter's last address, or "" for an unknown adapter or one
// without IPv4.
std::string GetAdapterIpByGuid(const std::string& adapterId);
// Clears list and appends every adapter's description (its name), in system order.
void ListAdapterDescriptions(std::vector<std::string>* list);
