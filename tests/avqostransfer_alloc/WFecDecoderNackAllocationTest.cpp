// The first-generation receiver's FEC decoder with NACK on, once warm: requests for
// lost packets, their repeats, their answers and the requests given up allocate nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Sonvix/avqostransfer/WFecDecoder.h"
#include "Sonvix/avqostransfer/WFecEncoder.h"
#include "Sonvix/avqostransfer/wfec.h"
#include "base/WClock.h"
#include "platform/clock.h"
#include "tests/support/AllocationCounter.h"

namespace {

using avqos_transfer::WFecDecoder;

constexpr int kK = 4, kN = 5, kFrame = 100;

class NoFrames final : public avqos_transfer::IFecDecoderCallback {
 public:
  void OnFecFrame(const uint8_t*, int, int, int) override { ++frames; }
  uint64_t frames = 0;
};

// The n packets (header word + payload) of group `number` of the (k, n) code.
std::vector<std::vector<uint8_t>> GroupPackets(wfec_t* code, int number) {
  std::vector<std::vector<uint8_t>> data(kK, std::vector<uint8_t>(kFrame));
  std::vector<const uint8_t*> pointers;
  for (int i = 0; i < kK; ++i) {
    for (int b = 0; b < kFrame; ++b) data[i][b] = static_cast<uint8_t>(number * 7 + i * 3 + b);
    pointers.push_back(data[i].data());
  }
  std::vector<std::vector<uint8_t>> packets;
  for (int i = 0; i < kN; ++i) {
    std::vector<uint8_t> packet(kFrame + 2);
    const uint16_t word = avqos_transfer::FecHeaderWord(uint16_t(number), i == kN - 1, uint8_t(i));
    packet[0] = uint8_t(word);
    packet[1] = uint8_t(word >> 8);
    wfec_encode(code, pointers.data(), packet.data() + 2, i, kFrame);
    packets.push_back(std::move(packet));
  }
  return packets;
}

TEST(WFecDecoderNackAllocation, AWarmDecodersRequestsRepeatsAndAnswersAllocateNothing) {
  constexpr int kWarmGroups = 3000, kCountedGroups = 3000;
  wfec_t* code = wfec_new(kK, kN);
  std::vector<std::vector<std::vector<uint8_t>>> byNumber;
  for (int number = 0; number < WFecDecoder::kGroupNumbers; ++number) byNumber.push_back(GroupPackets(code, number));
  wfec_free(code);

  platform::FreezeClockForTest();
  NoFrames frames;
  WFecDecoder decoder;
  decoder.SetCallback(&frames);
  ASSERT_TRUE(decoder.SetFECParam(kK, kN - kK, kN - kK, kFrame));
  decoder.SetNackParam(true, 5);
  decoder.SetNackGroupDelay(1);
  uint32_t entries[WFecDecoder::kNackListMax];
  uint64_t requests = 0, made = 0;
  // A group every 5 ms. One in three loses a data packet and its repair, so that only
  // an answer brings the packet back; every other such loss is answered 40 ms later,
  // the rest are repeated until given up.
  const auto run = [&](int from, int count) {
    for (int g = from; g < from + count; ++g) {
      const testsupport::AllocationCount allocations;
      const uint32_t now = WBASELIB::WGetTickCount();
      const auto& packets = byNumber[size_t(g % WFecDecoder::kGroupNumbers)];
      const bool lossy = g % 3 == 0;
      for (int i = 0; i < kN; ++i) {
        if (lossy && (i == g % kK || i == kN - 1)) continue;
        decoder.Write(packets[size_t(i)].data(), int(packets[size_t(i)].size()), now);
      }
      const int answered = g - 8;
      if (answered >= 0 && answered % 6 == 0) {
        const auto& late = byNumber[size_t(answered % WFecDecoder::kGroupNumbers)];
        const auto& packet = late[size_t(answered % kK)];
        decoder.Write(packet.data(), int(packet.size()), now);
      }
      if (g % 2 == 0) decoder.CheckNackRetry(20);
      int n = 0;
      if (decoder.GetNackList(entries, &n)) requests += uint64_t(n);
      made += allocations.Made();
      platform::AdvanceClockForTest(5000);
    }
  };
  run(0, kWarmGroups);
  made = 0;
  requests = 0;
  const uint64_t warmFrames = frames.frames;
  run(kWarmGroups, kCountedGroups);
  EXPECT_EQ(made, 0u);
  EXPECT_GT(requests, uint64_t(kCountedGroups / 3)) << "requests and their repeats were made";
  EXPECT_GT(frames.frames - warmFrames, uint64_t(kCountedGroups * 3)) << "the stream went on";
  platform::ResetClockForTest();
}

}  // namespace
