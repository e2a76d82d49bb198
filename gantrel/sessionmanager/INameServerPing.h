#pragma once
// What the name resolver needs of the socket layer's ICMP echo service: one echo to a
// name server, answered through a notify record. The session manager binds it to the
// socket layer's ping when that exists; tests give a fake.
#include <cstdint>

#include "base/WBaseNotify.h"

// Event type of a ping result, as the socket layer announces it.
inline constexpr uint32_t kPingResultEvent = 0x1200;

class INameServerPing {
 public:
  // Sends an echo to `ip` (network order). The service copies `notify` and delivers
  // the result through it with param1 = kPingResultEvent and param2 = the address: on
  // its own thread, or at once on the calling thread when it answers from its recent
  // results. The record names the resolver: whoever binds the service must see that no
  // delivery is made once the resolver is gone. False when the echo could not be sent.
  virtual bool Ping(uint32_t ip, const WBASE_NOTIFY* notify) = 0;

 protected:
  ~INameServerPing() = default;
};
