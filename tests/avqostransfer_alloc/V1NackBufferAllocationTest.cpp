// The resend store on a relay's forward path: what storing a packet costs in allocations.
// A program of its own: it counts allocations through replaced operator new, which the
// main QoS suite replaces in its own way.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Sonvix/avqostransfer/V1NackBuffer.h"
#include "tests/support/AllocationCounter.h"

namespace {

using avqos_transfer::V1MediaSegment;
using avqos_transfer::V1NackBuffer;

std::shared_ptr<V1MediaSegment> Segment(uint32_t length) {
  std::vector<uint8_t> bytes(length, 0);  // a continuation segment: 3-byte header
  return V1MediaSegment::Make(bytes.data(), length, 0, 0, 0);
}

// A relay stores every packet it forwards, once per receiver: once the store has grown
// to what the stream keeps, storing and expiring allocate nothing, across the sequence
// wrap and with late sequences going in between.
TEST(V1NackBufferAllocation, StoresAndExpiresWithoutAllocatingOnceGrown) {
  V1NackBuffer store;
  store.SetReceiverBounds(true);  // as a relay keeps it
  std::vector<std::shared_ptr<V1MediaSegment>> segments;
  for (uint32_t i = 0; i < 8; ++i) segments.push_back(Segment(1000 + i));
  uint32_t now = 100000;
  uint16_t seq = 64000;  // wraps within the counted run
  const auto second = [&] {  // 100 packets; the ninth of every ten goes out before the eighth
    for (int i = 0; i < 100; ++i, now += 10) {
      if (i % 10 == 7) {
        store.Add(now, segments[i % 8], static_cast<uint16_t>(seq + 1));
      } else if (i % 10 == 8) {
        store.Add(now, segments[i % 8], seq);
        seq = static_cast<uint16_t>(seq + 2);
      } else {
        store.Add(now, segments[i % 8], seq++);
      }
    }
  };
  for (int s = 0; s < 3; ++s) second();
  const testsupport::AllocationCount count;
  for (int s = 0; s < 30; ++s) second();
  EXPECT_EQ(count.Made(), 0u);
  EXPECT_EQ(store.Size(), 91u);
}

}  // namespace
