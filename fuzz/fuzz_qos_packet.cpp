// QoS packets from a hostile peer: every packet type goes through the reader, whose
// processor decodes everything it is handed (TLV items, feedback bodies) and prints
// every byte a pointer it got covers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/qostool/QosPacketPrinter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  // A copy of exactly the packet's size, so that any read past it is reported.
  std::vector<uint8_t> packet(data, data + size);
  qostool::QosPacketPrinter printer;
  printer.Describe(packet.data(), static_cast<uint32_t>(packet.size()), 1, 2);
  return 0;
}
