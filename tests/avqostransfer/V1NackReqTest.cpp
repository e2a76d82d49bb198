// Retransmission of layered video, the receiver's side: which sequences it finds lost
// and how often it asks for them.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "Sonvix/avqostransfer/V1NackReq.h"
#include "base/WClock.h"
#include "platform/clock.h"
#include "tests/avqostransfer/QosTestHelpers.h"

namespace {

using avqos_transfer::V1NackReq;
using avqos_transfer::QosNackReqV1Entry;
using Seqs = std::vector<uint16_t>;
using Rows = std::array<QosNackReqV1Entry, 256>;

struct Arrival {
  uint32_t time;
  uint16_t seq;
  bool repaired = false;
};

Seqs Range(uint16_t from, uint16_t to) {
  Seqs out;
  for (uint16_t s = from; s <= to; ++s) out.push_back(s);
  return out;
}

std::string RowsText(const Rows& rows, int n) {
  std::string text;
  for (int i = 0; i < n; ++i) {
    text += "{" + std::to_string(rows[i].base) + "," + std::to_string(rows[i].bitmap) + "}";
  }
  return text;
}

// A requester fed packets at times relative to a frozen tick.
class V1NackReqTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::FreezeClockForTest();
    t0 = WBASELIB::WGetTickCount();
  }
  void TearDown() override { platform::ResetClockForTest(); }
  void Feed(const std::vector<Arrival>& arrivals) {
    for (const Arrival& a : arrivals) req.ReceivedPacket(t0 + a.time, a.seq, 0, a.repaired);
  }
  // Requests at t0 + ms, as text.
  std::string Build(uint32_t ms) {
    const int n = req.BuildRequests(t0 + ms, rows);
    return RowsText(rows, n);
  }
  // Arrivals of every sequence in [from, to].
  static std::vector<Arrival> Run(uint16_t from, uint16_t to, uint32_t time = 0) {
    std::vector<Arrival> out;
    for (uint16_t s = from;; ++s) {
      out.push_back({time, s});
      if (s == to) break;
    }
    return out;
  }

  V1NackReq req;
  uint32_t t0 = 0;
  Rows rows{};
};

TEST_F(V1NackReqTest, FindsGapsOfTheLast800MsInSerialOrder) {
  struct Case {
    const char* name;
    std::vector<Arrival> arrivals;
    Seqs lost;
    uint16_t base;
    const char* log;  // a line that must be written; "": no "ReceivedPacket" line at all
  };
  const Case cases[] = {
      {"first packet 2: the stream starts at 0", {{0, 2}}, {0, 1}, 2, ""},
      {"first packet 3", {{0, 3}}, {}, 3, "ReceivedPacket first Seg mayerror 3"},
      {"10 and 13 within 800 ms", {{0, 10}, {100, 13}}, {11, 12}, 10, nullptr},
      {"10 and 80: a gap of 69", {{0, 10}, {10, 80}}, {}, 10, nullptr},
      {"10 and 70: a gap of 59", {{0, 10}, {10, 70}}, Range(11, 69), 10, nullptr},
      {"65534 then 1 wraps", {{0, 65534}, {5, 1}}, {65535, 0}, 65534, nullptr},
      {"late arrival fills its gap", {{0, 10}, {5, 13}, {9, 12}}, {11}, 10, nullptr},
      {"retransmission older than base is ignored", {{0, 100}, {5, 98, true}}, {}, 100, nullptr},
      {"normal packet older than base is recorded", {{0, 100}, {5, 98}}, {99}, 100, nullptr},
      {"a late repair older than base leaves its gap to be found at the next packet",
       {{0, 100}, {5, 98}, {6, 99, true}, {7, 101}},
       {99},
       100,
       nullptr},
      {"expired packets move base and drop older losses", {{0, 10}, {100, 13}, {801, 14}, {901, 15}}, {}, 13,
       nullptr},
      {"gap to a packet 800 ms old", {{0, 10}, {800, 8}}, {9}, 10, nullptr},
      {"gap to a packet 850 ms old is not lost", {{0, 10}, {850, 8}}, {}, 10, nullptr},
      {"duplicate of the only packet, expired", {{0, 5}, {900, 5}}, {}, 5, "ReceivedPacket m_listRecved may error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qostest::QosLogLines log;
    req = V1NackReq();
    Feed(c.arrivals);
    EXPECT_EQ(req.LostSequences(), c.lost);
    EXPECT_EQ(req.Base(), c.base);
    if (c.log) {
      EXPECT_EQ(log.HasPrefix(*c.log ? c.log : "ReceivedPacket"), *c.log != 0);
    }
  }
}

TEST_F(V1NackReqTest, ASequenceIsRequestedAtMost33Times) {
  req.UpdateRtt(0, 0);  // interval 0: a request every millisecond
  Feed({{0, 10}, {0, 12}});
  int requests = 0;
  for (uint32_t ms = 1; ms <= 100; ++ms) {
    if (Build(ms) == "{11,1}") ++requests;
  }
  EXPECT_EQ(requests, 33);
  EXPECT_EQ(req.LostSequences(), Seqs{11});
}

TEST_F(V1NackReqTest, RepeatsWaitMoreThanAFifthOfTheRttCappedAt20Ms) {
  struct Case {
    uint32_t rtt;
    uint32_t wait;
  };
  for (const Case c : {Case{50, 10}, Case{300, 20}, Case{100, 20}, Case{0, 0}}) {
    SCOPED_TRACE(c.rtt);
    req = V1NackReq();
    req.UpdateRtt(c.rtt, 0);
    EXPECT_EQ(req.Interval(), c.wait);
    Feed({{0, 10}, {0, 12}});
    EXPECT_EQ(Build(c.wait), "");
    EXPECT_EQ(Build(c.wait + 1), "{11,1}");
    EXPECT_EQ(Build(2 * c.wait + 1), "");
    EXPECT_EQ(Build(2 * c.wait + 2), "{11,1}");
  }
}

TEST_F(V1NackReqTest, OneCallFillsAtMostTwoRowsAndFurtherLossesWait) {
  req.UpdateRtt(50, 0);
  auto arrivals = Run(99, 99);
  for (const Arrival& a : Run(102, 139)) arrivals.push_back(a);
  for (const Arrival& a : Run(141, 149)) arrivals.push_back(a);
  arrivals.push_back({0, 151});
  Feed(arrivals);
  ASSERT_EQ(req.LostSequences(), (Seqs{100, 101, 140, 150}));
  EXPECT_EQ(Build(11), "{100,3}{140,1}");
  EXPECT_EQ(Build(12), "{150,1}");
  // A row table with room for one row gets the first row only.
  std::array<QosNackReqV1Entry, 1> one{};
  EXPECT_EQ(req.BuildRequests(t0 + 30, one), 1);
  EXPECT_EQ(RowsText(Rows{one[0]}, 1), "{100,3}");
}

TEST_F(V1NackReqTest, UnderHeavyLossTheNewestGapsWaitForReordering) {
  req.UpdateRtt(0, 3);
  auto arrivals = Run(98, 98);
  for (const Arrival& a : Run(101, 107)) arrivals.push_back(a);
  Feed(arrivals);
  ASSERT_EQ(req.LostSequences(), (Seqs{99, 100}));
  EXPECT_EQ(Build(1), "{99,1}");
  req.UpdateRtt(0, 2);
  EXPECT_EQ(Build(2), "{99,3}");
}

TEST_F(V1NackReqTest, EntriesPerRoundShrinkAsTheAverageRequestCountGrows) {
  req.UpdateRtt(0, 0);
  Feed({{0, 0}, {0, 21}});  // 1 … 20 lost
  std::vector<int> used;
  for (uint32_t ms = 1; ms <= 12; ++ms) {
    ASSERT_EQ(req.BuildRequests(t0 + ms, rows), 1);
    used.push_back(std::popcount(rows[0].bitmap));
  }
  // One more than the limit is used; the limit follows the average count of the round.
  EXPECT_EQ(used, (std::vector<int>{9, 9, 9, 5, 5, 5, 5, 3, 3, 3, 3, 2}));
}

TEST_F(V1NackReqTest, AnFecGroupKeepsOneMoreLostThanItNeedsTheRestIsLeftToFec) {
  Feed({{0, 10}, {0, 15}});
  req.OnFecGroupLoss({11, 12, 13, 14, 15}, 1);
  EXPECT_EQ(req.LostSequences(), (Seqs{11, 12}));
  // The handed-over ones count as arrived: the next packet finds no gap there.
  Feed({{1, 16}});
  EXPECT_EQ(req.LostSequences(), (Seqs{11, 12}));
}

TEST_F(V1NackReqTest, ResetStartsOverAndClearTakesTheNextPacketAsBase) {
  Feed({{0, 10}, {0, 13}});
  req.Reset();
  EXPECT_TRUE(req.LostSequences().empty());
  Feed({{1, 2}});
  EXPECT_EQ(req.LostSequences(), (Seqs{0, 1}));
  EXPECT_EQ(req.Base(), 0);  // after Reset the base stays 0

  req.Clear();
  Feed({{2, 500}, {2, 502}});
  EXPECT_EQ(req.Base(), 500);
  EXPECT_EQ(req.LostSequences(), Seqs{501});
  req.SetBase(501);
  EXPECT_TRUE(req.LostSequences().empty());
}

TEST_F(V1NackReqTest, DisabledItWatchesNothingAndAsksForNothing) {
  qostest::QosLogLines log;
  req.SetNackParam(0, 150);
  EXPECT_TRUE(log.HasPrefix("SetNackParam enable:0, nRttTheadshold:150"));
  Feed({{0, 10}, {0, 13}});
  EXPECT_TRUE(req.LostSequences().empty());
  req.SetNackParam(1, 150);
  Feed({{0, 20}, {0, 22}});
  req.SetNackParam(0, 150);
  EXPECT_EQ(Build(50), "");
  req.SetNackParam(1, 150);
  EXPECT_EQ(Build(50), "{21,1}");
}

// A long lossy, reordered stream with duplicates, late repairs, FEC group losses, base
// moves, RTT changes and clears: every request row and the lost list after each step,
// folded into one number. It was taken from the requester that rescanned its whole
// window for each packet; finding gaps only where a packet lands must ask for the same.
TEST_F(V1NackReqTest, AMixedStreamAsksForWhatTheWholeWindowScanAskedFor) {
  uint64_t digest = 1469598103934665603ull;
  const auto fold = [&](uint64_t value) {
    for (int i = 0; i < 8; ++i) {
      digest ^= (value >> (8 * i)) & 0xff;
      digest *= 1099511628211ull;
    }
  };
  uint32_t state = 12345;
  const auto next = [&](uint32_t below) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % below;
  };
  uint32_t elapsed = 0;
  const auto advance = [&](uint32_t ms) {
    elapsed += ms;
    platform::AdvanceClockForTest(int64_t(ms) * 1000);
  };
  uint16_t seq = 0;
  std::vector<uint16_t> held;     // reordered: delivered a little later
  std::vector<uint16_t> dropped;  // lost on the way: some come back repaired
  req.UpdateRtt(40, 0);
  for (int step = 0; step < 20000; ++step) {
    advance(1 + next(4));
    const uint32_t now = t0 + elapsed;
    const uint32_t roll = next(1000);
    if (roll < 80) {
      dropped.push_back(seq);
    } else if (roll < 130) {
      held.push_back(seq);
    } else if (roll < 135) {
      seq = uint16_t(seq + 60 + next(20));  // a gap too wide to ask for
    } else {
      req.ReceivedPacket(now, seq, uint8_t(roll & 3), false);
    }
    if (roll >= 990) req.ReceivedPacket(now, uint16_t(seq - next(30)), 0, false);  // a duplicate or a late one
    ++seq;
    if (!held.empty() && next(3) == 0) {
      req.ReceivedPacket(now, held.front(), 0, false);
      held.erase(held.begin());
    }
    if (!dropped.empty() && next(4) == 0) {
      const size_t pick = next(uint32_t(dropped.size()));
      req.ReceivedPacket(now, dropped[pick], 0, true);
      dropped.erase(dropped.begin() + long(pick));
    }
    if (dropped.size() > 200) dropped.erase(dropped.begin(), dropped.begin() + 100);
    if (next(200) == 0 && dropped.size() >= 3) {
      req.OnFecGroupLoss({dropped[0], dropped[1], dropped[2]}, int(next(2)));
    }
    if (next(97) == 0) {
      // One draw after the other: the order of a call's arguments is the compiler's choice.
      const uint32_t loss = next(6);
      req.UpdateRtt(next(300), loss);
    }
    if (next(1500) == 0) req.SetBase(uint16_t(seq - 40 + next(30)));
    if (next(4000) == 0) req.Clear();
    if (step % 5 == 0) {
      const int n = req.BuildRequests(now, rows);
      fold(uint64_t(n));
      for (int i = 0; i < n; ++i) fold(uint64_t(rows[i].base) << 32 | rows[i].bitmap);
    }
    for (uint16_t lost : req.LostSequences()) fold(lost);
    fold(uint64_t(req.Base()) << 32 | uint32_t(req.MaxPerRound()));
  }
  EXPECT_EQ(digest, 1251870329537919413ull);
}

}  // namespace
