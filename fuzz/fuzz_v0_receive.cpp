// First-generation media from a hostile peer: QoS packets through the reader into an
// audio or video receive client (FEC decoder, reassembler, loss state), each behind a
// byte that moves the clock and runs the client's tick; plus the same bytes cut into
// units straight into a reassembler.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Sonvix/avqostransfer/CAVQosClientR.h"
#include "Sonvix/avqostransfer/CFramePacker.h"
#include "tests/support/QosCountingSink.h"
#include "platform/clock.h"

namespace {

class SampleSum final : public IAVQosSampleCallback, public avqos_transfer::IFrameUnPackCallback {
 public:
  uint32_t sum = 0;
  void OnAudioSample(const uint8_t* data, uint32_t length, uint32_t, uint32_t) override { Add(data, length); }
  void OnVideoSample(const uint8_t* data, uint32_t length, uint32_t, uint32_t) override { Add(data, length); }
  void OnUnpackedFrame(bool, const uint8_t* data, uint32_t length) override { Add(data, length); }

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
  SampleSum samples;
  avqos_transfer::CAVQosClientR client((data[0] & 1) != 0 ? 2 : 1, 7, 9, &sink);
  avqos_transfer::CAVQosMsgParser parser;
  parser.SetMsgProcessor(&client);
  parser.m_pMsgCallback = &sink;
  client.m_pParser = &parser;
  client.SetNackParam((data[0] & 2) != 0);
  client.SetCallback(nullptr, &samples);
  avqos_transfer::CFrameUnPacket unpack(&samples);
  // Each packet: a clock byte, a length byte, then that many bytes.
  size_t at = 1;
  while (at + 2 <= size) {
    platform::AdvanceClockForTest(int64_t(data[at]) * 4000);
    const size_t length = data[at + 1] * 8u;
    at += 2;
    const size_t take = length < size - at ? length : size - at;
    parser.Parse(data + at, static_cast<uint32_t>(take), 7, 9);
    unpack.WriteFrame(data + at, static_cast<uint32_t>(take));
    client.OnTimer();
    at += take;
  }
  return static_cast<int>(sink.bytes & 0) + static_cast<int>(samples.sum & 0);
}
