// TLV items from a hostile peer: parsed, every tag read in each typed form, then
// serialized again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Sonvix/avqostransfer/CTlvPacket.h"

// Parses the input as TLV items, sums every byte the getters expose so that a bad pointer or
// length is actually read, then serializes the packet and reads that output too.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  avqos_transfer::CTlvPacket packet;
  if (!packet.Parse(bytes.data(), static_cast<uint32_t>(bytes.size()))) return 0;
  uint32_t sum = 0;
  // An int counter is needed: a uint8_t would wrap from 255 to 0 and the loop would never end.
  for (int tag = 0; tag < 256; ++tag) {
    uint8_t u8 = 0;
    uint16_t u16 = 0;
    std::string text;
    const uint8_t* value = nullptr;
    uint32_t length = 0;
    if (packet.GetUInt8(static_cast<uint8_t>(tag), &u8)) sum += u8;
    if (packet.GetUInt16(static_cast<uint8_t>(tag), &u16)) sum += u16;
    if (packet.GetString(static_cast<uint8_t>(tag), &text)) sum += static_cast<uint32_t>(text.size());
    if (packet.GetBytes(static_cast<uint8_t>(tag), &value, &length)) {
      for (uint32_t i = 0; i < length; ++i) sum += value[i];
    }
  }
  packet.Serialize();
  for (uint32_t i = 0; i < packet.GetLength(); ++i) sum += packet.GetData()[i];
  return sum == 0xFFFFFFFF ? 1 : 0;
}
