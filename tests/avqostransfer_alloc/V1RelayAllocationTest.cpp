// The layered relay's way in and out once warm: a source of two spatial layers whose
// segments are lost now and then and come back through its FEC goes to layered and
// first-generation receivers, on a stepped clock. After the warm-up, the packets of a
// stream of as long again cost no allocation. (The receivers' state reports and the
// timer, once a second or so, write statistics records and are left out.)
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Sonvix/avqostransfer/V1QosServer.h"
#include "platform/clock.h"
#include "tests/avqostransfer/V1RelayTestKit.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/QosCountingSink.h"

namespace {

constexpr int kFps = 30;

struct Case {
  const char* name;
  bool fec;
  uint32_t layered, firstGeneration;  // receivers of each kind
};

TEST(V1RelayAllocation, AWarmRelayForwardsWithoutAllocating) {
  constexpr int kWarmSeconds = 25, kCountedSeconds = 30;
  const Case cases[] = {
      {"no FEC, layered receivers", false, 4, 0},
      {"FEC and loss, layered receivers", true, 4, 0},
      {"FEC and loss, first-generation receivers too", true, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto frames = v1relaytest::SourceFrames(kWarmSeconds + kCountedSeconds, c.fec, true);
    platform::FreezeClockForTest();
    QosCountingSink sink;
    v1relaytest::Relay relay(sink, 2);
    avqos_transfer::V1QosServer& server = relay.server;
    const uint32_t receivers = c.layered + c.firstGeneration;
    for (uint32_t r = 0; r < receivers; ++r) server.AddReceiver(10 + r, 10 + r, r < c.layered ? 1 : 0, 0);
    QosState report;
    report.remb = 20000;
    report.recvBitrate = 5000;
    report.lossRate = 5;  // the relay protects what it sends on with FEC of its own
    uint64_t made = 0;
    const auto run = [&](int from, int seconds) {
      for (int s = from; s < from + seconds; ++s) {
        for (int f = 0; f < kFps; ++f) {
          const testsupport::AllocationCount count;
          for (const v1relaytest::SourcePacket& p : frames[size_t(s * kFps + f)]) {
            if (p.repair) {
              server.OnDataUnitV1FecPacket(p.bytes.data(), uint32_t(p.bytes.size()), p.seq, p.mask, p.index,
                                           v1relaytest::kSource, v1relaytest::kSourceSession);
            } else if (!p.lost) {
              server.OnDataUnitV1MediaSeg(p.seq, p.bytes.data(), uint32_t(p.bytes.size()), p.key, p.sid, p.tid,
                                          v1relaytest::kSource, v1relaytest::kSourceSession);
            }
          }
          made += count.Made();
          platform::AdvanceClockForTest(33333);
          if (f % 3 == 0) server.OnTimer();
        }
        for (uint32_t r = 0; r < receivers; ++r) server.OnState(report, uint16_t(s), 10 + r, 10 + r, 0);
      }
    };
    run(0, kWarmSeconds);
    const uint64_t warmBytes = sink.bytes;
    made = 0;
    run(kWarmSeconds, kCountedSeconds);
    EXPECT_EQ(made, 0u);
    EXPECT_GT(sink.bytes - warmBytes, warmBytes / 2) << "the counted stream went on to the receivers";
    platform::ResetClockForTest();
  }
}

}  // namespace
