#pragma once
// Server address records shared by the address-link parser, the name resolver, the
// server selector and the sessions. Plain values; whoever holds a list guards it.
#include <cstdint>
#include <string>

// Protocol bits, one per entry; also used as masks.
enum : uint16_t { SERVER_ADDR_TCP = 1, SERVER_ADDR_UDP = 2, SERVER_ADDR_HTTP = 4, SERVER_ADDR_KCP = 8 };

// No ping result yet, and the value given to a ping that timed out.
inline constexpr uint32_t kPingValNone = 60000;
inline constexpr uint32_t kPingValTimedOut = 2000;

// One server address entry while it is being ordered.
struct ServerAddrInner {
  uint32_t ip = 0;  // network byte order
  uint16_t port = 0;
  uint16_t addrType = 0;
  uint32_t pingVal = kPingValNone;
  uint8_t bAbleConnected = 1;
  uint8_t bPrefer = 0;
  uint8_t bFromDomain = 0;
  uint32_t lastPingTime = 0;  // tick of the last ping result; 0 when none
};

// An ordered entry handed to a session.
struct ServerAddrItem {
  uint32_t ip = 0;  // network byte order
  uint16_t port = 0;
  uint16_t addrType = 0;
};

// A host-name entry waiting for resolution.
struct DomainAddrItem {
  std::string domain;  // at most 255 characters
  uint32_t ip = 0;     // network byte order, filled by the resolver
  uint16_t port = 0;
  uint16_t addrType = 0;
};
