// What sixteen receivers of one layered stream get from the relay, byte for byte: every
// packet to each receiver, in order, folded into one hash per receiver and compared with
// the hashes the relay gave before its forward path shared buffers and pooled segments.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "Sonvix/avqostransfer/V1QosServer.h"
#include "platform/clock.h"
#include "tests/avqostransfer/V1RelayTestKit.h"

namespace {

using namespace v1relaytest;

// FNV-1a over every packet's kind, length and bytes, one running hash per receiver.
class HashingSink final : public AVQosPacketSink {
 public:
  HRESULT OnQosData(const uint8_t* data, uint32_t n, uint32_t channel, uint32_t session) override {
    Fold(channel, session, 1, data, n);
    return S_OK;
  }
  HRESULT OnDataUnit(int32_t, const uint8_t* data, uint32_t n, uint32_t channel, uint32_t session) override {
    Fold(channel, session, 2, data, n);
    return S_OK;
  }
  std::map<std::pair<uint32_t, uint32_t>, std::pair<uint64_t, uint32_t>> hashes;  // hash, packets

 private:
  void Fold(uint32_t channel, uint32_t session, uint8_t kind, const uint8_t* data, uint32_t n) {
    auto [it, added] = hashes.try_emplace({channel, session}, 1469598103934665603ull, 0u);
    uint64_t h = it->second.first;
    auto mix = [&h](uint8_t b) { h = (h ^ b) * 1099511628211ull; };
    mix(kind);
    for (int i = 0; i < 4; ++i) mix(uint8_t(n >> (8 * i)));
    for (uint32_t i = 0; i < n; ++i) mix(data[i]);
    it->second.first = h;
    ++it->second.second;
  }
};

TEST(V1RelayFanOut, SixteenReceiversGetTheSameBytesAsBefore) {
  platform::FreezeClockForTest();
  HashingSink sink;
  {
    Relay relay(sink, 2);
    avqos_transfer::V1QosServer& server = relay.server;
    for (uint32_t r = 0; r < 16; ++r) server.AddReceiver(10 + r, 10 + r, 1, 0);
    // A quarter of the receivers show the small picture only; half protect their stream
    // with FEC groups of four (two repairs each) or eight (one repair).
    for (uint32_t r = 0; r < 16; r += 4) {
      const auto window = WndBody(1, 320, 180);
      server.OnVideoWndSizeV1(window.data(), 10 + r, 10 + r);
    }
    for (uint32_t r = 1; r < 16; r += 2) server.Receiver(10 + r)->OnFECParamChanged(r % 4 == 1 ? 4 : 8, r % 4 == 1 ? 2 : 1, 2, 1000);
    // Two seconds of two spatial layers, 30 frames a second, temporal ids 0, 2, 1, 2, a
    // key frame every second, 1,000-byte segments.
    uint16_t seq = 0, segSeq = 0;
    for (int f = 0; f < 60; ++f) {
      const bool key = f % 30 == 0;
      const uint8_t tid = uint8_t(f % 2 == 1 ? 2 : (f % 4 == 2 ? 1 : 0));
      for (uint8_t sid = 0; sid < 2; ++sid) {
        const uint32_t frameBytes = (sid == 0 ? 830u : 3330u) * (key ? 3 : 1);
        const uint32_t count = (frameBytes + 999) / 1000;
        for (uint32_t i = 0; i < count; ++i) {
          const uint32_t payload = std::min(1000u, frameBytes - i * 1000);
          const auto bytes = SegmentBytes(i == 0, i + 1 == count, segSeq++, payload, uint8_t(f * 7 + i), frameBytes,
                                          uint16_t(f * 2 + sid), uint16_t(key ? f * 2 + sid : f * 2 + sid - 2));
          server.OnDataUnitV1MediaSeg(seq++, bytes.data(), uint32_t(bytes.size()), key ? 1 : 0, sid, tid, kSource,
                                      kSourceSession);
        }
      }
      platform::AdvanceClockForTest(33333);
      if (f % 3 == 0) server.OnTimer();
    }
  }
  platform::ResetClockForTest();

  const std::map<uint32_t, std::pair<uint64_t, uint32_t>> expected = {
      {10, {0x721b57c248a004d3ull, 273}},
      {11, {0x24aed81b8ed7f509ull, 398}},
      {12, {0xf94c65ce5b84a3d3ull, 272}},
      {13, {0xe9b66956ffc67310ull, 303}},
      {14, {0x721b57c248a004d3ull, 273}},
      {15, {0x24aed81b8ed7f509ull, 398}},
      {16, {0xf94c65ce5b84a3d3ull, 272}},
      {17, {0xe9b66956ffc67310ull, 303}},
      {18, {0x721b57c248a004d3ull, 273}},
      {19, {0x24aed81b8ed7f509ull, 398}},
      {20, {0xf94c65ce5b84a3d3ull, 272}},
      {21, {0xe9b66956ffc67310ull, 303}},
      {22, {0x721b57c248a004d3ull, 273}},
      {23, {0x24aed81b8ed7f509ull, 398}},
      {24, {0xf94c65ce5b84a3d3ull, 272}},
      {25, {0xe9b66956ffc67310ull, 303}},
  };
  for (uint32_t r = 0; r < 16; ++r) {
    const auto it = sink.hashes.find({10 + r, 10 + r});
    ASSERT_NE(it, sink.hashes.end()) << "receiver " << r << " got nothing";
    const auto want = expected.find(10 + r);
    if (want == expected.end()) {
      ADD_FAILURE() << "no expected hash for receiver " << r;
      continue;
    }
    EXPECT_EQ(it->second.second, want->second.second) << "packets to receiver " << r;
    EXPECT_EQ(it->second.first, want->second.first) << "bytes to receiver " << r;
  }
}

}  // namespace
