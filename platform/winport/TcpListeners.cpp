#include "platform/winport/TcpListeners.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace winport {

namespace {

constexpr char kListenState[] = "0A";

// Addresses a connection to 127.0.0.1 may land on, as the tables print them.
bool ReachesLoopback(const std::string& address) {
  return address == "0100007F" || address == "00000000" || address == "00000000000000000000000000000000" ||
         address == "0000000000000000FFFF00000100007F";
}

// Folds the listeners of one table into *uid; false when two users hold the port.
bool ScanTable(const std::string& path, uint16_t port, int64_t* uid) {
  std::ifstream table(path);
  std::string line;
  std::getline(table, line);  // the column titles
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits;
    int64_t owner = -1;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> owner)) continue;
    const size_t colon = local.find(':');
    if (state != kListenState || colon == std::string::npos) continue;
    if (std::strtoul(local.c_str() + colon + 1, nullptr, 16) != port || !ReachesLoopback(local.substr(0, colon))) continue;
    if (*uid >= 0 && *uid != owner) return false;
    *uid = owner;
  }
  return true;
}

}  // namespace

int64_t LoopbackListenerUid(uint16_t port, const std::string& tablesRoot) {
  int64_t uid = -1;
  if (!ScanTable(tablesRoot + "/tcp", port, &uid) || !ScanTable(tablesRoot + "/tcp6", port, &uid)) return -2;
  return uid;
}

bool LoopbackListenerIsOwn(uint32_t port) {
  return port <= UINT16_MAX && LoopbackListenerUid(static_cast<uint16_t>(port)) == static_cast<int64_t>(geteuid());
}

}  // namespace winport
