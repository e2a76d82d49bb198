#include "base/ipaddr.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cstdio>
#include <cstring>

#include "platform/net_if.h"

namespace WBASELIB {

void IPv4ToString(uint32_t address, char* buffer) {
  if (!buffer) return;
  const auto* b = reinterpret_cast<const uint8_t*>(&address);
  std::snprintf(buffer, kIpTextSize, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
}

int ResolveHostToIpString(const char* host, char* buffer) {
  if (!host || !buffer) return 0;
  in_addr dotted{};
  // Strict dotted quads only: they are at most 15 characters, so copying fits.
  if (inet_pton(AF_INET, host, &dotted) == 1) {
    std::snprintf(buffer, kIpTextSize, "%s", host);
    return 1;
  }
  buffer[0] = '\0';
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &result) != 0 || !result) return 0;
  int ok = 0;
  for (const addrinfo* a = result; a; a = a->ai_next) {
    if (a->ai_family != AF_INET || !a->ai_addr) continue;
    IPv4ToString(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr, buffer);
    ok = 1;
    break;
  }
  freeaddrinfo(result);
  return ok;
}

uint32_t IpTextToAddress(const char* text) {
  if (!text) return 0;
  char line[65] = {};
  for (size_t i = 0; i < 64 && text[i] != '\0' && text[i] != '\n'; ++i) line[i] = text[i];
  in_addr a{};
  return inet_aton(line, &a) ? a.s_addr : 0;
}

int SetSocketNonBlocking(int descriptor, bool nonBlocking) {
  if (descriptor == -1) return 0;
  const int flags = fcntl(descriptor, F_GETFL, 0);
  if (flags == -1) return 0;
  const int wanted = nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  return fcntl(descriptor, F_SETFL, wanted) == 0 ? 1 : 0;
}

bool GetLocalIpList(char list[][kIpTextSize], uint32_t* count, bool includeLoopback) {
  if (!list || !count || *count == 0) return false;
  const uint32_t capacity = *count;
  const std::vector<platform::NetInterface> interfaces = platform::ListIPv4Interfaces();
  uint32_t stored = 0;
  for (auto it = interfaces.rbegin(); it != interfaces.rend() && stored < capacity; ++it) {
    const bool loopback = it->loopback || (it->ipv4 & 0xFF) == 127;
    if (loopback && !includeLoopback) continue;
    if (it->ipv4 == INADDR_BROADCAST) continue;
    IPv4ToString(it->ipv4, list[stored++]);
  }
  *count = stored;
  return true;
}

uint32_t GetIpNetworkType(uint32_t address, void* /*reserved*/) {
  const std::vector<platform::NetInterface> interfaces = platform::ListIPv4Interfaces();
  auto owns = [&](platform::LinkKind kind) {
    for (const platform::NetInterface& ni : interfaces) {
      if (ni.ipv4 == address && ni.kind == kind) return true;
    }
    return false;
  };
  if (owns(platform::LinkKind::WiFi)) return 2;
  if (owns(platform::LinkKind::Ethernet)) return 1;
  return 0;
}

}  // namespace WBASELIB
