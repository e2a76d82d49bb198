// FEC packets from a hostile peer: a shape from the first bytes, then packets of that
// shape, each behind a byte that moves the clock; NACK requests and repeats run between.
#include <cstddef>
#include <cstdint>

#include "Sonvix/avqostransfer/WFecDecoder.h"

namespace {
class Sink final : public avqos_transfer::IFecDecoderCallback {
 public:
  uint32_t sum = 0;
  void OnFecFrame(const uint8_t* data, int framelen, int group, int index) override {
    sum += static_cast<uint32_t>(group + index);
    for (int i = 0; i < framelen; ++i) sum += data[i];
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  Sink sink;
  avqos_transfer::WFecDecoder decoder;
  decoder.SetCallback(&sink);
  decoder.SetNackParam((data[3] & 1) != 0, 5);
  decoder.SetNackGroupDelay(static_cast<uint16_t>(data[3] >> 1 & 3));
  const int k = 1 + data[0] % 16;
  const int maxr = data[1] % (k + 1);
  const int framelen = 1 + data[2] % 32;
  if (!decoder.SetFECParam(k, maxr, maxr, framelen)) return 0;
  uint32_t now = 1;
  size_t at = 4;
  while (at + 1 + framelen + 2 <= size) {
    now += static_cast<uint32_t>(data[at]) * 8;
    decoder.Write(data + at + 1, framelen + 2, now);
    at += 1 + framelen + 2;
    uint32_t entries[avqos_transfer::WFecDecoder::kNackListMax];
    int count = 0;
    if (decoder.GetNackList(entries, &count)) sink.sum += entries[count - 1];
    decoder.CheckNackRetry(20);
  }
  uint32_t lost = 0, before = 0, after = 0;
  decoder.GetStatistic(&lost, &before, &after);
  return sink.sum + lost == 0xFFFFFFFF ? 1 : 0;
}
