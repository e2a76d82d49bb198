// Fresh board ids: the tick formula, a counter that no two threads share a value of, and
// counters that start apart in two processes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "base/WClock.h"
#include "multiwhiteboard/WBContainer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace wbboardid_test {

using namespace multiwhiteboard;

// The counter part of the next fresh board id, read where the clock stands still.
uint32_t NextBoardCounter() {
  for (;;) {
    const uint32_t before = WBASELIB::WGetTickCount();
    const uint32_t id = WBContainer(0).Id();
    if (WBASELIB::WGetTickCount() == before) return id - 65536000u - (before << 16);
  }
}

TEST(WBBoardIdProbe, PrintsTheCounterOfAFreshProcess) { std::printf("board counter %u\n", NextBoardCounter()); }

TEST(WBBoardIds, ConsecutiveInOneMillisecondDifferByOneAndAGivenIdIsKept) {
  const uint32_t a = NextBoardCounter();
  const uint32_t b = NextBoardCounter();
  EXPECT_EQ(b, a + 1);
  EXPECT_EQ(WBContainer(12).Id(), 12u);
  EXPECT_EQ(WBContainer(0x80000001u).Id(), 0x80000001u);
}

TEST(WBBoardIds, ThreadsNeverDrawTheSameCounter) {
  constexpr int kThreads = 4, kEach = 3000;
  std::vector<std::vector<uint32_t>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&seen, t] {
      for (int i = 0; i < kEach; ++i) seen[t].push_back(NextBoardCounter());
    });
  }
  for (auto& th : threads) th.join();
  std::vector<uint32_t> all;
  for (auto& s : seen) all.insert(all.end(), s.begin(), s.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

// Two clients started at once must not number their boards alike.
TEST(WBBoardIds, TwoProcessesStartTheirCountersApart) {
  testsupport::TempDir dir;
  std::vector<uint32_t> counters;
  for (int i = 0; i < 2; ++i) {
    const std::string log = dir / ("board-probe" + std::to_string(i));
    testsupport::ChildProcess child({"/proc/self/exe", "--gtest_filter=WBBoardIdProbe.*"}, log);
    ASSERT_EQ(child.Wait(20000), 0);
    const std::string out = testsupport::ReadFile(log);
    const size_t at = out.find("board counter ");
    ASSERT_NE(at, std::string::npos) << out;
    counters.push_back(static_cast<uint32_t>(std::stoul(out.substr(at + 14))));
  }
  EXPECT_NE(counters[0], counters[1]);
}

}  // namespace wbboardid_test
