// The FEC decoder of layered video fed a hostile mix of media segments and FEC packets
// with arbitrary lengths, sequence numbers, masks and repair indices. Each record:
//   op (bit 0: FEC packet), u16 sequence / first sequence, then
//   segment: flags byte (key, sid, tid), u16 length, bytes
//   FEC: u24 mask, j, u16 length, bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Sonvix/avqostransfer/V1FecDecoder.h"

namespace {

struct FuzzFecListener final : avqos_transfer::IV1FecDecoderListener {
  uint32_t sum = 0;
  void OnFecSegment(uint16_t seq, const uint8_t* data, uint32_t length, uint8_t key, uint8_t sid,
                    uint8_t tid) override {
    sum += seq + key + sid + tid;
    for (uint32_t i = 0; i < length; ++i) sum += data[i];
    // What comes back must make a segment record again.
    if (auto segment = avqos_transfer::V1MediaSegment::Make(data, length, key, sid, tid)) sum += segment->SegSeq();
  }
  void OnFecGroupLoss(const std::vector<uint16_t>& seqs, int missing) override {
    sum += static_cast<uint32_t>(seqs.size() + missing);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  avqos_transfer::V1FecDecoder decoder;
  FuzzFecListener listener;
  decoder.SetListener(&listener);
  size_t at = 0;
  auto take = [&](size_t n) -> const uint8_t* {
    if (size - at < n) return nullptr;
    const uint8_t* p = data + at;
    at += n;
    return p;
  };
  while (const uint8_t* head = take(3)) {
    const uint16_t seq = static_cast<uint16_t>(head[1] | head[2] << 8);
    if (head[0] & 1) {
      const uint8_t* fec = take(6);
      if (!fec) break;
      const uint32_t mask = fec[0] | fec[1] << 8 | fec[2] << 16;
      const uint32_t length = (fec[4] | fec[5] << 8) % 1401u;
      const uint8_t* payload = take(length);
      if (!payload) break;
      decoder.AddFec(payload, length, seq, mask, fec[3]);
    } else {
      const uint8_t* seg = take(3);
      if (!seg) break;
      const uint32_t length = (seg[1] | seg[2] << 8) % 1401u;
      const uint8_t* bytes = take(length);
      if (!bytes) break;
      decoder.AddSeg(seq, avqos_transfer::V1MediaSegment::Make(bytes, length, seg[0] & 1, (seg[0] >> 1) & 7,
                                                               (seg[0] >> 4) & 7));
    }
  }
  return listener.sum == 0xFFFFFFFF ? 1 : 0;
}
