// Allocation failure inside the erasure code: every allocation it makes is failed in
// turn through a replacement of the no-throw operator new, and each must come back as
// a failure the caller sees (no code, or 1 from decode), never an end of the process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <vector>

#include "Sonvix/avqostransfer/wfec.h"

namespace {
// No-throw allocations this thread still lets through; below 0 all go through.
thread_local int t_nothrowAllocsLeft = -1;

void* NothrowAllocate(std::size_t size, bool array) noexcept {
  if (t_nothrowAllocsLeft == 0) return nullptr;
  if (t_nothrowAllocsLeft > 0) --t_nothrowAllocsLeft;
  try {
    return array ? ::operator new[](size) : ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}
}  // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return NothrowAllocate(size, false); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return NothrowAllocate(size, true); }

namespace {

TEST(WfecAllocation, EveryFailedAllocationIsReportedAsAFailure) {
  constexpr int k = 4, n = 8, size = 64;
  std::mt19937 rng(7);
  std::vector<std::vector<uint8_t>> data(k, std::vector<uint8_t>(size));
  for (auto& packet : data) {
    for (auto& b : packet) b = static_cast<uint8_t>(rng());
  }
  std::vector<const uint8_t*> sources;
  for (const auto& packet : data) sources.push_back(packet.data());

  int failedNew = 0;
  wfec_t* code = nullptr;
  for (int allowed = 0; allowed < 32 && code == nullptr; ++allowed) {
    t_nothrowAllocsLeft = allowed;
    code = wfec_new(k, n);
    t_nothrowAllocsLeft = -1;
    if (code == nullptr) ++failedNew;
  }
  ASSERT_NE(code, nullptr);
  EXPECT_GE(failedNew, 1);

  // Data packets 0 and 2 lost: repairs 5 and 6 stand in for them.
  std::vector<std::vector<uint8_t>> repairs(2, std::vector<uint8_t>(size));
  wfec_encode(code, sources.data(), repairs[0].data(), 5, size);
  wfec_encode(code, sources.data(), repairs[1].data(), 6, size);
  int failedDecode = 0;
  bool decoded = false;
  for (int allowed = 0; allowed < 32 && !decoded; ++allowed) {
    std::vector<std::vector<uint8_t>> packets = {repairs[0], data[1], repairs[1], data[3]};
    std::vector<uint8_t*> pointers;
    for (auto& packet : packets) pointers.push_back(packet.data());
    int index[k] = {5, 1, 6, 3};
    t_nothrowAllocsLeft = allowed;
    const int result = wfec_decode(code, pointers.data(), index, size);
    t_nothrowAllocsLeft = -1;
    if (result != 0) {
      EXPECT_EQ(result, 1);
      ++failedDecode;
      continue;
    }
    decoded = true;
    for (int i = 0; i < k; ++i) EXPECT_EQ(std::memcmp(pointers[i], data[i].data(), size), 0) << i;
  }
  EXPECT_TRUE(decoded);
  EXPECT_GE(failedDecode, 1);
  wfec_free(code);
}

}  // namespace
