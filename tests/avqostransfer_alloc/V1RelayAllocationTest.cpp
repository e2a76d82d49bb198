// The layered relay's way in and out once warm: a source of two spatial layers whose
// segments are lost now and then and come back through its FEC goes to layered and
// first-generation receivers, on a stepped clock. After the warm-up, the packets of a
// stream of as long again cost no allocation. (The receivers' state reports and the
// timer, once a second or so, write statistics records and are left out.)
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Sonvix/avqostransfer/V1FecEncoder.h"
#include "Sonvix/avqostransfer/V1QosServer.h"
#include "platform/clock.h"
#include "tests/avqostransfer/V1RelayTestKit.h"
#include "tests/support/AllocationCounter.h"

namespace {

using avqos_transfer::V1MediaSegment;

constexpr int kFps = 30;
constexpr uint32_t kSegmentPayload = 1000;

// What the source sends, made before counting: a segment (lost or not) or a repair.
struct SourcePacket {
  std::vector<uint8_t> bytes;
  uint16_t seq = 0;
  uint8_t sid = 0, tid = 0, key = 0;
  bool lost = false;
  bool repair = false;
  uint32_t mask = 0;
  uint8_t index = 0;
};

// Per frame the base layer then the top one, temporal ids 0, 2, 1, 2, a key frame every
// two seconds; groups of four with one repair; one segment in 40 is lost on the way.
std::vector<std::vector<SourcePacket>> SourceFrames(int seconds, bool withFec) {
  avqos_transfer::V1FecEncoder encoder;
  encoder.AdjustFecParam(0, 4, 1, 2);
  avqos_transfer::V1FecPacketSet results[2];
  std::vector<std::vector<SourcePacket>> frames;
  uint16_t seq = 0, segSeq = 0;
  uint64_t lossState = 7;
  for (int f = 0; f < kFps * seconds; ++f) {
    std::vector<SourcePacket> frame;
    const bool key = f % (kFps * 2) == 0;
    const uint8_t tid = uint8_t(f % 2 == 1 ? 2 : (f % 4 == 2 ? 1 : 0));
    for (uint8_t sid = 0; sid < 2; ++sid) {
      const uint32_t frameBytes = (sid == 0 ? 830u : 3330u) * (key ? 3 : 1);
      const uint32_t count = (frameBytes + kSegmentPayload - 1) / kSegmentPayload;
      for (uint32_t i = 0; i < count; ++i) {
        SourcePacket packet;
        const uint32_t payload = std::min(kSegmentPayload, frameBytes - i * kSegmentPayload);
        packet.bytes = v1relaytest::SegmentBytes(i == 0, i + 1 == count, segSeq++, payload, uint8_t(f), frameBytes,
                                                 uint16_t(f * 2 + sid), uint16_t(key ? f * 2 + sid : f * 2 + sid - 2));
        packet.seq = seq++;
        packet.sid = sid;
        packet.tid = tid;
        packet.key = key ? 1 : 0;
        lossState = lossState * 6364136223846793005ull + 1442695040888963407ull;
        packet.lost = (lossState >> 33) % 40 == 0;
        const auto segment = V1MediaSegment::Make(packet.bytes.data(), uint32_t(packet.bytes.size()), packet.key,
                                                  sid, tid);
        const int groups = withFec ? encoder.AddSegment(segment, packet.seq, results) : 0;
        frame.push_back(std::move(packet));
        for (int g = 0; g < groups; ++g) {
          for (int j = 0; j < results[g].repairCount; ++j) {
            SourcePacket repair;
            repair.repair = true;
            repair.bytes.assign(results[g].buffers[j], results[g].buffers[j] + results[g].length);
            repair.seq = results[g].firstSeq;
            repair.mask = results[g].memberMask;
            repair.index = uint8_t(j);
            frame.push_back(std::move(repair));
          }
        }
      }
    }
    frames.push_back(std::move(frame));
  }
  return frames;
}

// Counts what the relay writes, as a socket send would take it.
class CountingSink final : public AVQosPacketSink {
 public:
  HRESULT OnQosData(const uint8_t*, uint32_t n, uint32_t, uint32_t) override {
    bytes += n;
    return S_OK;
  }
  HRESULT OnDataUnit(int32_t, const uint8_t*, uint32_t n, uint32_t, uint32_t) override {
    bytes += n;
    return S_OK;
  }
  HRESULT OnRelaySample(int32_t, const uint8_t*, uint32_t n, bool, uint32_t, uint32_t) override {
    bytes += n;
    return S_OK;
  }
  uint64_t bytes = 0;
};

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
    const auto frames = SourceFrames(kWarmSeconds + kCountedSeconds, c.fec);
    platform::FreezeClockForTest();
    CountingSink sink;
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
          for (const SourcePacket& p : frames[size_t(s * kFps + f)]) {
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
