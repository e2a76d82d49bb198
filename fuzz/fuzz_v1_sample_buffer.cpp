// The sample buffer of layered video fed hostile segments. Each record: a control byte
// (bit 0 recovery, bit 1 key, bits 2-3 spatial id, bits 4-6 temporal id, bit 7: move the
// clock by a step byte x 20 ms first), u16 network sequence, u16 length, segment bytes.
// The listener takes every complete sample and copies it out.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Sonvix/avqostransfer/v1samplebuffer.h"
#include "platform/clock.h"

namespace {

struct FuzzSampleListener final : avqos_transfer::IV1SampleBufferListener {
  avqos_transfer::V1SampleBuffer* buffer = nullptr;
  uint32_t sum = 0;
  bool OnSampleSegment(const std::shared_ptr<avqos_transfer::V1MediaSample>& sample,
                       const avqos_transfer::V1MediaSegment&) override {
    return sample->IsComplete() && Take(sample);
  }
  bool OnSampleReady(const std::shared_ptr<avqos_transfer::V1MediaSample>& sample) override { return Take(sample); }
  bool Take(const std::shared_ptr<avqos_transfer::V1MediaSample>& sample) {
    if (buffer->HasNewerDelivered(sample->frameNumber)) return false;
    if (!sample->keyFlag && !buffer->IsFrameDelivered(sample->refFrameNumber)) return false;
    std::vector<uint8_t> frame(sample->frameLength);
    if (!sample->CopyOut(frame.data(), static_cast<uint32_t>(frame.size()))) return true;
    for (uint8_t b : frame) sum += b;
    uint16_t seq = 0;
    if (buffer->GetDeliveredFirstNetSeq(static_cast<uint16_t>(sample->frameNumber - 3), &seq)) sum += seq;
    return true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::FreezeClockForTest();
  avqos_transfer::V1SampleBuffer buffer;
  FuzzSampleListener listener;
  listener.buffer = &buffer;
  buffer.SetListener(&listener);
  size_t at = 0;
  while (size - at >= 5) {
    const uint8_t control = data[at];
    const uint16_t netSeq = static_cast<uint16_t>(data[at + 1] | data[at + 2] << 8);
    const uint32_t length = (data[at + 3] | data[at + 4] << 8) % 1401u;
    at += 5;
    if (control & 0x80) {
      if (at >= size) break;
      platform::AdvanceClockForTest(static_cast<int64_t>(data[at++]) * 20000);
    }
    if (size - at < length) break;
    auto segment = avqos_transfer::V1MediaSegment::Make(data + at, length, (control >> 1) & 1, (control >> 2) & 3,
                                                        (control >> 4) & 7);
    at += length;
    if (!segment) continue;
    segment->netSeq = netSeq;
    buffer.RecvNewSeg(segment, control & 1);
  }
  platform::ResetClockForTest();
  return listener.sum == 0xFFFFFFFF ? 1 : 0;
}
