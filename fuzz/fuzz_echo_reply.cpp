// ICMP messages a raw socket reads, with their IPv4 header whose length is the
// message's own first nibble, and those a datagram ICMP socket reads, without it. The
// first input byte picks the form; a parsed reply's payload is read to its end.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/icmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool withIpHeader = (data[0] & 1) != 0;
  // A copy of the exact length, so that a read past the message is caught.
  const std::vector<uint8_t> message(data + 1, data + size);
  platform::EchoReply reply;
  if (!platform::ParseEchoReply(withIpHeader, message.data(), message.size(), 0x0100007F, &reply)) return 0;
  const uint8_t* end = message.data() + message.size();
  if (reply.payload < message.data() || reply.payload > end || reply.payloadLength != size_t(end - reply.payload))
    __builtin_trap();
  volatile uint8_t sum = 0;
  for (size_t i = 0; i < reply.payloadLength; ++i) sum = uint8_t(sum + reply.payload[i]);
  return 0;
}
