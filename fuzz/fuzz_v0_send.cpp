// First-generation sending from the view of a hostile receiver: a send client writes
// media while State, NACK, RTT, delay, key-frame and feedback packets come back through
// its reader, each behind a byte that moves the clock.
#include <cstddef>
#include <cstdint>

#include "Sonvix/avqostransfer/CAVQosClientS.h"
#include "tests/support/QosCountingSink.h"
#include "platform/clock.h"

namespace {

class Events final : public IAVQosClientSCallback {
 public:
  virtual ~Events() = default;
  uint32_t sum = 0;
  HRESULT OnQosState(const QosState* state, uint32_t, uint32_t) override {
    sum += state->lossRate;
    return S_OK;
  }
  HRESULT OnVideoWndSize(uint16_t width, uint16_t) override {
    sum += width;
    return S_OK;
  }
  HRESULT OnTransportFeedback(const uint8_t* body, uint32_t length) override {
    for (uint32_t i = 0; i < length; ++i) sum += body[i];
    return S_OK;
  }
  void OnKeyframeRequest(const uint8_t* record, uint32_t length, uint32_t, uint32_t) override {
    for (uint32_t i = 0; i < length; ++i) sum += record[i];
  }
  void OnVideoWndSizeV1(const void*, uint32_t) override {}
  bool OnV1NetBitrate(int32_t, int32_t) override { return false; }
  void OnV1BWOveruse() override {}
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
  Events events;
  const bool audio = (data[0] & 1) != 0;
  avqos_transfer::CAVQosClientS client(audio ? 1 : 2, 7, 9);
  client.SetCallback(&sink, &events);
  client.SetNackParam((data[0] & 2) != 0);
  const uint8_t sample[700] = {1, 2, 3};
  // Each packet: a clock byte, a length byte, then that many bytes; a sample goes out before each.
  size_t at = 1;
  while (at + 2 <= size) {
    platform::AdvanceClockForTest(int64_t(data[at]) * 2000);
    const size_t length = data[at + 1] * 8u;
    at += 2;
    if (audio) {
      client.WriteAudioSample(sample, 40 + data[at - 1] % 200, 20);
    } else {
      client.WriteVideoSample(sample, 1 + data[at - 2] * 2u, (data[at - 1] & 1) != 0);
    }
    const size_t take = length < size - at ? length : size - at;
    client.WriteQosData(data + at, static_cast<uint32_t>(take), 7, 9);
    at += take;
  }
  return static_cast<int>(sink.bytes & 0) + static_cast<int>(events.sum & 0);
}
