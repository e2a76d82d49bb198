// Layer information from a hostile peer: the first byte picks the VideoEncInfoV1 or the
// VideoWndSizeV1 body, the rest is the body (zero-padded); what was read is written
// back, described and asked for layers.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>

#include "Sonvix/avqostransfer/V1LayerInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  uint8_t body[avqos_transfer::kVideoEncInfoV1BodyBytes] = {};
  std::memcpy(body, data + 1, std::min(size - 1, sizeof(body)));
  uint8_t out[avqos_transfer::kVideoEncInfoV1BodyBytes];
  uint32_t sum = 0;
  if (data[0] & 1) {
    avqos_transfer::V1WndInfo info;
    info.FromWire(body);
    info.ToWire(out);
    sum += static_cast<uint32_t>(info.GetText().size()) + info.GetFirstWidth();
  } else {
    avqos_transfer::V1EncInfo info;
    if (!info.FromWire(body)) return 0;
    info.ToWire(out);
    const uint16_t w = static_cast<uint16_t>(body[40] | body[41] << 8), h = static_cast<uint16_t>(body[42] | body[43] << 8);
    sum += info.GetLayerForWnd(w, h, body[44] * 10u).Packed();
    sum += static_cast<uint32_t>(info.GetLayersUnderKbps(body[45] * 10u).size() + info.GetLayersUpTo(body[46] % 6 - 1).size());
    sum += info.GetMaxTid() + info.GetMaxTidOf(body[47] % 6) + info.GetSingleSLayerBrKbps(body[48] % 6);
    avqos_transfer::V1EncInfo copy;
    copy.CopyFrom(info);
    copy.CopyLimited(info, body[49] % 6 - 1, 1);
    sum += static_cast<uint32_t>(copy.GetText().size());
  }
  for (uint8_t b : out) sum += b;
  return sum == 0xFFFFFFFF ? 1 : 0;
}
