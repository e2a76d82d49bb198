// Large blocks mapped apart: after a larger block was mapped and freed (which raises
// glibc's own threshold to its size), a block over the set size is still mapped apart,
// and so gives its memory back when freed.
#include <malloc.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/heap_tuning.h"

namespace {

// Whether a block of `bytes`, allocated after a 4 MB block came and went, is mapped apart.
bool MappedApartAfterALargerBlock(size_t bytes) {
  void* larger = std::malloc(4u << 20);
  std::memset(larger, 1, 4u << 20);
  std::free(larger);
  const size_t mappedBefore = mallinfo2().hblks;
  void* block = std::malloc(bytes);
  std::memset(block, 1, bytes);
  const bool apart = mallinfo2().hblks == mappedBefore + 1;
  std::free(block);
  return apart;
}

TEST(HeapTuning, BlocksOverTheSetSizeStayMappedApartAfterALargerOneWasFreed) {
  ASSERT_TRUE(platform::MapLargeBlocksApart(128 * 1024));
  struct Case {
    size_t bytes;
    bool apart;
  };
  for (const Case& c : {Case{640 * 360 * 3 / 2, true}, Case{1u << 20, true}, Case{200 * 1024, true},
                        Case{64 * 1024, false}})
    EXPECT_EQ(MappedApartAfterALargerBlock(c.bytes), c.apart) << c.bytes << " bytes";
}

}  // namespace
