// Layered video from a hostile peer: QoS packets into a receive wrapper, which switches
// between the generations as they arrive and hands them to its inner client (sample
// buffer, FEC decoder, NACK requester, loss state), each behind a byte that moves the
// clock and runs the manager's timer step.
#include <cstddef>
#include <cstdint>

#include "Sonvix/avqostransfer/CAVQosClientRWrapper.h"
#include "tests/support/QosCountingSink.h"
#include "platform/clock.h"

namespace {

class FrameSum final : public IAVQosSampleCallback {
 public:
  uint32_t sum = 0;
  void OnAudioSample(const uint8_t* data, uint32_t length, uint32_t, uint32_t) override { Add(data, length); }
  void OnVideoSample(const uint8_t* data, uint32_t length, uint32_t, uint32_t) override { Add(data, length); }

 private:
  void Add(const uint8_t* data, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i) sum += data[i];
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const bool frozen = [] {
    platform::FreezeClockForTest();
    return true;
  }();
  (void)frozen;
  QosCountingSink sink;
  FrameSum frames;
  avqos_transfer::CAVQosClientRWrapper wrapper((data[0] & 1) != 0 ? 2 : 1, 7, 9, &sink, (data[0] >> 1) & 1);
  wrapper.SetNackParam((data[0] & 4) != 0);
  wrapper.SetCallback(&sink, &frames);
  if ((data[0] & 8) != 0) wrapper.SetVideoWndSize(320, 180);
  // Each packet: a clock byte, a length byte, then that many bytes.
  size_t at = 1;
  while (at + 2 <= size) {
    platform::AdvanceClockForTest(int64_t(data[at]) * 4000);
    const size_t length = data[at + 1] * 8u;
    at += 2;
    const size_t take = length < size - at ? length : size - at;
    wrapper.WriteDataUnit(data + at, static_cast<uint32_t>(take));
    wrapper.OnTimer();
    at += take;
  }
  return static_cast<int>(sink.bytes & 0) + static_cast<int>(frames.sum & 0);
}
