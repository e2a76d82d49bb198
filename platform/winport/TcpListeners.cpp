#include "platform/winport/TcpListeners.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

namespace winport {

namespace {

constexpr char kListenState[] = "0A";
constexpr char kEstablishedState[] = "01";

// Addresses a connection to 127.0.0.1 may land on, as the tables print them.
bool ReachesLoopback(const std::string& address) {
  return address == "0100007F" || address == "00000000" || address == "00000000000000000000000000000000" ||
         address == "0000000000000000FFFF00000100007F";
}

// A loopback address as the tables print it (IPv4, or IPv4 mapped into IPv6).
bool IsLoopback(const std::string& address) {
  return address == "0100007F" || address == "0000000000000000FFFF00000100007F";
}

struct Row {
  std::string localAddress;
  uint16_t localPort = 0;
  std::string remoteAddress;
  uint16_t remotePort = 0;
  std::string state;
  int64_t uid = -1;
};

bool SplitEndpoint(const std::string& text, std::string* address, uint16_t* port) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  *address = text.substr(0, colon);
  *port = static_cast<uint16_t>(std::strtoul(text.c_str() + colon + 1, nullptr, 16));
  return true;
}

// Calls visit for every row of one table until it answers false; false when visit did.
bool EachRow(const std::string& path, const std::function<bool(const Row&)>& visit) {
  std::ifstream table(path);
  std::string line;
  std::getline(table, line);  // the column titles
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, queues, timer, retransmits;
    Row row;
    if (!(fields >> slot >> local >> remote >> row.state >> queues >> timer >> retransmits >> row.uid)) continue;
    if (!SplitEndpoint(local, &row.localAddress, &row.localPort) ||
        !SplitEndpoint(remote, &row.remoteAddress, &row.remotePort)) {
      continue;
    }
    if (!visit(row)) return false;
  }
  return true;
}

bool EachRowOfBoth(const std::string& tablesRoot, const std::function<bool(const Row&)>& visit) {
  return EachRow(tablesRoot + "/tcp", visit) && EachRow(tablesRoot + "/tcp6", visit);
}

}  // namespace

int64_t LoopbackListenerUid(uint16_t port, const std::string& tablesRoot) {
  int64_t uid = -1;
  const bool oneUser = EachRowOfBoth(tablesRoot, [&](const Row& row) {
    if (row.state != kListenState || row.localPort != port || !ReachesLoopback(row.localAddress)) return true;
    if (uid >= 0 && uid != row.uid) return false;
    uid = row.uid;
    return true;
  });
  return oneUser ? uid : -2;
}

bool LoopbackListenerIsOwn(uint32_t port) {
  return port <= UINT16_MAX && LoopbackListenerUid(static_cast<uint16_t>(port)) == static_cast<int64_t>(geteuid());
}

bool IsTcpPortListening(uint16_t port, const std::string& tablesRoot) {
  return !EachRowOfBoth(tablesRoot, [&](const Row& row) { return row.state != kListenState || row.localPort != port; });
}

int64_t LoopbackPeerUid(uint16_t localPort, uint16_t remotePort, const std::string& tablesRoot) {
  int64_t uid = -1;
  EachRowOfBoth(tablesRoot, [&](const Row& row) {
    if (row.state != kEstablishedState || row.localPort != localPort || row.remotePort != remotePort ||
        !IsLoopback(row.localAddress) || !IsLoopback(row.remoteAddress)) {
      return true;
    }
    uid = row.uid;
    return false;
  });
  return uid;
}

bool LoopbackPeerIsOwn(uint16_t peerPort, uint16_t listenPort) {
  return LoopbackPeerUid(peerPort, listenPort) == static_cast<int64_t>(geteuid());
}

}  // namespace winport
