// The host's queue of viewers' input waiting for the display: what it keeps, in order,
// and what it drops once full.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Sonvix/WVncMP/host/HostInputQueue.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(HostInputQueue, KeepsDeliveriesInOrderUntilFullThenDropsAndCountsTheExcess) {
  struct Case {
    const char* name;
    size_t maxBytes, maxDeliveries;
    std::vector<size_t> sizes;      // deliveries pushed, in order
    std::vector<bool> kept;         // what Push answers for each
  };
  const Case cases[] = {
      {"all fit", 100, 10, {30, 30, 40}, {true, true, true}},
      {"bytes full", 100, 10, {60, 30, 20, 10}, {true, true, false, true}},
      {"deliveries full", 1000, 2, {1, 1, 1}, {true, true, false}},
      {"one larger than the bound, alone", 100, 10, {500, 1}, {true, false}},
      {"larger than the bound behind another", 100, 10, {1, 500}, {true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vnchost::HostInputQueue q(c.maxBytes, c.maxDeliveries);
    std::vector<Bytes> expected;
    uint64_t droppedBytes = 0, dropped = 0;
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      const Bytes d(c.sizes[i], uint8_t(i + 1));
      EXPECT_EQ(q.Push(d.data(), uint32_t(d.size())), bool(c.kept[i])) << "delivery " << i;
      if (c.kept[i]) {
        expected.push_back(d);
      } else {
        ++dropped;
        droppedBytes += d.size();
      }
    }
    EXPECT_EQ(q.DroppedDeliveries(), dropped);
    EXPECT_EQ(q.DroppedBytes(), droppedBytes);
    for (const Bytes& d : expected) {
      ASSERT_FALSE(q.Empty());
      EXPECT_EQ(q.Front(), d);
      q.PopFront();
    }
    EXPECT_TRUE(q.Empty());
    EXPECT_EQ(q.Bytes(), 0u);
  }
}

// Taking deliveries out makes room again: a viewer the display caught up with is heard.
TEST(HostInputQueue, RoomComesBackAsTheDisplayTakesInput) {
  vnchost::HostInputQueue q(10, 100);
  const Bytes five(5, 7);
  ASSERT_TRUE(q.Push(five.data(), 5));
  ASSERT_TRUE(q.Push(five.data(), 5));
  EXPECT_FALSE(q.Push(five.data(), 5));
  q.PopFront();
  EXPECT_TRUE(q.Push(five.data(), 5));
  q.Clear();
  EXPECT_TRUE(q.Empty());
  EXPECT_EQ(q.Bytes(), 0u);
  EXPECT_TRUE(q.Push(five.data(), 5));
  EXPECT_EQ(q.DroppedDeliveries(), 1u);
}

}  // namespace
