// The first-generation relay facing hostile peers: QoS packets through the reader into a
// relay server from its source, two receivers (one of them local) and a stranger, each
// behind a byte that moves the clock and runs the relay's tick.
#include <cstddef>
#include <cstdint>

#include "Sonvix/avqostransfer/CAVQosServer.h"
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
  avqos_transfer::CAVQosServer server((data[0] & 1) != 0 ? 2 : 1);
  avqos_transfer::CAVQosMsgParser parser;
  parser.SetMsgProcessor(&server);
  parser.m_pMsgCallback = &sink;
  server.m_pParser = &parser;
  server.SetCallback(&sink, nullptr);
  server.SetNackParam((data[0] & 2) == 0, 250);
  server.AddReceiver(20, 21, 0, 0);
  server.AddReceiver(30, 31, 0, (data[0] & 4) != 0 ? 2 : 0);
  // Origins: the source, the two receivers and a stranger.
  constexpr uint32_t kOrigins[4][2] = {{7, 9}, {20, 21}, {30, 31}, {40, 41}};
  // Each packet: a clock byte, an origin byte, a length byte, then that many bytes.
  size_t at = 1;
  while (at + 3 <= size) {
    platform::AdvanceClockForTest(int64_t(data[at]) * 4000);
    const auto& origin = kOrigins[data[at + 1] & 3];
    const size_t length = data[at + 2] * 8u;
    at += 3;
    const size_t take = length < size - at ? length : size - at;
    parser.Parse(data + at, static_cast<uint32_t>(take), origin[0], origin[1]);
    server.OnTimer();
    at += take;
  }
  return static_cast<int>(sink.bytes & 0);
}
