// Datagrams from a SOCKS5 UDP relay: the relay's header with the sender's address,
// then the datagram. A header that is taken leaves the rest of the input as the datagram.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gantrel/wnetwork/udpsock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x10000) return 0;
  // A copy of the exact length, so that a read past the datagram is caught.
  const std::vector<uint8_t> datagram(data, data + size);
  uint32_t ip = 0;
  uint16_t port = 0;
  const uint32_t header =
      WNET_NETWORK::ParseSocks5UdpHeader(datagram.data(), uint32_t(datagram.size()), &ip, &port);
  if (header > datagram.size()) __builtin_trap();
  return 0;
}
