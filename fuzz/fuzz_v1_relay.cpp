// The server wrapper facing hostile peers: QoS packets of either generation from a
// source, three receivers (a client, a relay and a first-generation one) and a stranger,
// each behind a byte that moves the clock and runs the wrapper's tick, so the relay of
// either generation is made, fed, switched and ticked.
#include <cstddef>
#include <cstdint>

#include "Sonvix/avqostransfer/CAVQosServerWrapper.h"
#include "tests/support/QosCountingSink.h"
#include "platform/clock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const bool frozen = [] {
    platform::FreezeClockForTest();
    return true;
  }();
  (void)frozen;
  QosCountingSink sink;
  avqos_transfer::CAVQosServerWrapper wrapper((data[0] & 1) != 0 ? 2 : 1);
  wrapper.SetCallback(&sink, nullptr);
  wrapper.SetNackParam((data[0] & 2) == 0, 200);
  wrapper.AddReceiver(20, 21, 1, 0);
  wrapper.AddReceiver(30, 31, 1, 1);
  wrapper.AddReceiver(50, 51, 0, (data[0] & 4) != 0 ? 2 : 0);
  constexpr uint32_t kOrigins[4][2] = {{7, 9}, {20, 21}, {30, 31}, {40, 41}};
  // Each packet: a clock byte, an origin byte, a length byte, then that many bytes.
  size_t at = 1;
  while (at + 3 <= size) {
    platform::AdvanceClockForTest(int64_t(data[at]) * 4000);
    const auto& origin = data[at + 1] & 4 ? kOrigins[0] : kOrigins[data[at + 1] & 3];
    const size_t length = data[at + 2] * 8u;
    at += 3;
    const size_t take = length < size - at ? length : size - at;
    wrapper.WriteDataUnit(data + at, static_cast<uint32_t>(take), origin[0], origin[1]);
    if ((data[at - 2] & 8) != 0) wrapper.PauseReceiver(20, 21, (data[at - 2] & 16) != 0);
    wrapper.OnTimer();
    at += take;
  }
  return static_cast<int>(sink.bytes & 0);
}
