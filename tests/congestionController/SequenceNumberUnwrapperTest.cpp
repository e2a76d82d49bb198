#include "Sonvix/congestionController/SequenceNumberUnwrapper.h"

#include <gtest/gtest.h>

#include <vector>

using bitrate_controller::IsNewerSequenceNumber;
using bitrate_controller::SequenceNumberUnwrapper;

TEST(SerialOrder, HalfwayCountsAsNewerOnlyForTheLargerValue) {
  struct Case {
    uint16_t a, b;
    bool newer;
  } cases[] = {
      {1, 0, true},          {0, 1, false},       {0, 65535, true},     {65535, 0, false},
      {32767, 0, true},      {0x8000, 0, true},   {0, 0x8000, false},   {5, 5, false},
      {40000, 7232, true},   {7232, 40000, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsNewerSequenceNumber(c.a, c.b), c.newer) << c.a << " vs " << c.b;
}

TEST(SequenceNumberUnwrapper, KeepsRisingAcrossTheWrapAndNeverGoesNegative) {
  struct Case {
    std::vector<uint16_t> in;
    std::vector<int64_t> out;
  } cases[] = {
      {{65535, 0}, {65535, 65536}},
      {{0, 65535}, {0, 65535}},
      {{40000, 65535, 10, 20000, 40000}, {40000, 65535, 65546, 85536, 105536}},
      {{100, 90, 110}, {100, 90, 110}},
      {{65530, 3, 65533}, {65530, 65539, 65533}},
  };
  for (const Case& c : cases) {
    SequenceNumberUnwrapper unwrapper;
    std::vector<int64_t> got;
    for (uint16_t v : c.in) got.push_back(unwrapper.Unwrap(v));
    EXPECT_EQ(got, c.out);
  }
}
