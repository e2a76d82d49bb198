// The segment blocks each thread keeps for reuse: segments outlive the thread that made
// them, a thread's own objects release segments while it ends, and a reused block is a
// fresh, zero-filled segment.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "Sonvix/avqostransfer/v1famepacker.h"
#include "base/WPoolPoison.h"

using avqos_transfer::kV1FecReserveBytes;
using avqos_transfer::kV1MaxSegmentBytes;
using avqos_transfer::V1MediaSegment;

namespace {

using BlockSegment = std::shared_ptr<V1MediaSegment>;

// A segment behind the 3-byte header whose bytes all derive from `id`.
BlockSegment MakeBlockSegment(uint32_t id, uint32_t length) {
  std::vector<uint8_t> bytes(length);
  bytes[0] = 0;  // not a frame's first segment
  for (uint32_t b = 1; b < length; ++b) bytes[b] = static_cast<uint8_t>(id * 7 + b);
  return V1MediaSegment::Make(bytes.data(), length, 0, 0, 0);
}

// Its bytes as made, and zero in the FEC reserve and from its end to the end of the unit.
bool BlockSegmentIntact(const BlockSegment& segment, uint32_t id, uint32_t length) {
  if (!segment || segment->Length() != length) return false;
  const uint8_t* data = segment->Data();
  if (data[0] != 0) return false;
  for (uint32_t b = 1; b < length; ++b) {
    if (data[b] != static_cast<uint8_t>(id * 7 + b)) return false;
  }
  const uint8_t* unit = segment->FecUnit();
  for (uint32_t b = 0; b < kV1FecReserveBytes; ++b) {
    if (unit[b] != 0) return false;
  }
  for (uint32_t b = kV1FecReserveBytes + length; b < kV1FecReserveBytes + kV1MaxSegmentBytes; ++b) {
    if (unit[b] != 0) return false;
  }
  return true;
}

struct PoisonBlocksOnRelease {
  PoisonBlocksOnRelease() { WBASELIB::SetPoolPoisonOnRelease(true); }
  ~PoisonBlocksOnRelease() { WBASELIB::SetPoolPoisonOnRelease(false); }
};

}  // namespace

// A relay thread makes segments and ends with blocks in its cache; session threads
// release the segments afterwards (more than one cache holds) and make new ones from
// what they took in.
TEST(V1SegmentBlocks, SegmentsOutliveTheThreadThatMadeThem) {
  constexpr uint32_t kMade = 4500;  // beyond one thread's cache
  std::vector<BlockSegment> made;
  std::thread maker([&made] {
    for (uint32_t i = 0; i < kMade; ++i) made.push_back(MakeBlockSegment(i, 3 + i % (kV1MaxSegmentBytes - 3)));
    std::vector<BlockSegment> cached;
    for (uint32_t i = 0; i < 300; ++i) cached.push_back(MakeBlockSegment(i, kV1MaxSegmentBytes));
  });
  maker.join();

  std::vector<BlockSegment> halves[2];
  for (uint32_t i = 0; i < kMade; ++i) halves[i % 2].push_back(std::move(made[i]));
  std::vector<std::thread> sessions;
  for (int s = 0; s < 2; ++s) {
    sessions.emplace_back([&halves, s] {
      bool intact = true;
      for (size_t j = 0; j < halves[s].size(); ++j) {
        const uint32_t i = static_cast<uint32_t>(j * 2 + s);
        intact = intact && BlockSegmentIntact(halves[s][j], i, 3 + i % (kV1MaxSegmentBytes - 3));
      }
      EXPECT_TRUE(intact);
      halves[s].clear();
      // Blocks that held long segments come back as short ones, zero past their end.
      std::vector<BlockSegment> again;
      for (uint32_t i = 0; i < kMade / 2; ++i) again.push_back(MakeBlockSegment(i + 1, 3 + i % 5));
      for (uint32_t i = 0; i < kMade / 2; ++i) intact = intact && BlockSegmentIntact(again[i], i + 1, 3 + i % 5);
      EXPECT_TRUE(intact);
    });
  }
  for (auto& session : sessions) session.join();
}

// A thread's own objects made before and after its first segment release segments as
// the thread ends: before its block cache goes and after it.
TEST(V1SegmentBlocks, AThreadsOwnObjectsReleaseSegmentsAsItEnds) {
  std::vector<BlockSegment> kept;
  std::thread worker([&kept] {
    thread_local std::vector<BlockSegment> madeFirst;
    madeFirst.push_back(MakeBlockSegment(1, 100));
    thread_local std::vector<BlockSegment> madeAfter;
    madeAfter.push_back(MakeBlockSegment(2, 200));
    BlockSegment shared = MakeBlockSegment(3, 300);
    madeFirst.push_back(shared);
    madeAfter.push_back(shared);
    kept.push_back(shared);  // outlives the thread
  });
  worker.join();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(BlockSegmentIntact(kept[0], 3, 300));
  kept.clear();
}

// With the pool poisoning setting on, a released segment's block cannot be read until
// it is handed out again (under AddressSanitizer), and the next segment made in it is
// zero-filled past its end whatever the block held.
TEST(V1SegmentBlocks, AReleasedBlockIsPoisonedAndComesBackZeroFilled) {
  PoisonBlocksOnRelease poison;
  BlockSegment first = MakeBlockSegment(5, kV1MaxSegmentBytes);
  const void* block = first.get();
  first.reset();
#if defined(CORVA_POOL_ASAN)
  EXPECT_TRUE(__asan_address_is_poisoned(block));
#endif
  BlockSegment next = MakeBlockSegment(6, 3);
  EXPECT_EQ(static_cast<const void*>(next.get()), block);  // the same thread takes its last block back
  EXPECT_TRUE(BlockSegmentIntact(next, 6, 3));
}

// A block that held a full segment of other bytes comes back exact at every length
// around the copy's 16-byte steps: the segment's bytes, zero before and after them.
TEST(V1SegmentBlocks, ABlockThatHeldAFullSegmentComesBackExactAtEveryLength) {
  const uint32_t lengths[] = {3,    4,    15,   16,   17,   31,   32,   33,   47,  999,
                              1000, 1001, 1383, 1384, 1385, 1386, 1398, 1399, 1400};
  for (uint32_t length : lengths) {
    SCOPED_TRACE(length);
    std::vector<uint8_t> full(kV1MaxSegmentBytes, 0xFF);
    full[0] = 0;
    BlockSegment before = V1MediaSegment::Make(full.data(), kV1MaxSegmentBytes, 0, 0, 0);
    const void* block = before.get();
    before.reset();
    BlockSegment next = MakeBlockSegment(length, length);
    ASSERT_EQ(static_cast<const void*>(next.get()), block);
    EXPECT_TRUE(BlockSegmentIntact(next, length, length));
  }
}
