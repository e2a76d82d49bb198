// A first-generation send client answering NACK requests once warm: looking the frames
// up, spacing and counting their resends, forgetting old ones and sending the copies
// allocate nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Sonvix/avqostransfer/CAVQosClientS.h"
#include "Sonvix/avqostransfer/CParamConfig.h"
#include "platform/clock.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/QosCountingSink.h"

namespace {

class NoEvents final : public IAVQosClientSCallback {
 public:
  virtual ~NoEvents() = default;
  HRESULT OnQosState(const QosState*, uint32_t, uint32_t) override { return S_OK; }
  HRESULT OnVideoWndSize(uint16_t, uint16_t) override { return S_OK; }
  HRESULT OnTransportFeedback(const uint8_t*, uint32_t) override { return S_OK; }
  void OnKeyframeRequest(const uint8_t*, uint32_t, uint32_t, uint32_t) override {}
  void OnVideoWndSizeV1(const void*, uint32_t) override {}
  bool OnV1NetBitrate(int32_t, int32_t) override { return true; }
  void OnV1BWOveruse() override {}
};

TEST(ClientNackAnswerAllocation, AWarmClientAnswersNacksWithoutAllocating) {
  constexpr int kWarmSteps = 2000, kCountedSteps = 2000;
  platform::FreezeClockForTest();
  platform::SetMonotonicMsForTest(100000);
  avqos_transfer::CParamConfig::SetParam(avqos_transfer::QosParamRecord{});
  {
    QosCountingSink sink;
    NoEvents events;
    avqos_transfer::CAVQosClientS client{1, 7, 9};
    client.SetCallback(&sink, &events);
    client.SetFEC(false, 4, 1);
    client.SetNackParam(true);
    const uint8_t sample[40] = {5};
    // One group of four audio frames every 20 ms; each step asks for frames of the last
    // few groups, new ones and ones asked for before (spaced, counted, refused at last).
    uint8_t entries[4 * 8];
    uint64_t made = 0, resent = 0;
    const auto run = [&](int from, int count) {
      for (int s = from; s < from + count; ++s) {
        for (int f = 0; f < 4; ++f) client.WriteAudioSample(sample, sizeof(sample), 5);
        for (int e = 0; e < 8; ++e) {
          const auto block = static_cast<uint16_t>((s - e) & 0x3FF);
          const uint16_t mask = e % 2 == 0 ? 0x000F : 0x0005;
          entries[4 * e] = uint8_t(block);
          entries[4 * e + 1] = uint8_t(block >> 8);
          entries[4 * e + 2] = uint8_t(mask);
          entries[4 * e + 3] = uint8_t(mask >> 8);
        }
        const uint64_t before = sink.bytes;
        const testsupport::AllocationCount allocations;
        client.OnNACK(entries, 8, 7, 9);
        made += allocations.Made();
        resent += sink.bytes - before;
        platform::AdvanceClockForTest(20 * 1000);
      }
    };
    run(0, kWarmSteps);
    made = 0;
    resent = 0;
    run(kWarmSteps, kCountedSteps);
    EXPECT_EQ(made, 0u);
    EXPECT_GT(resent, uint64_t(kCountedSteps) * 40) << "the requests were answered";
  }
  platform::ResetClockForTest();
}

}  // namespace
