#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Sonvix/WVncMP/jwutil/JwByteStream.h"

namespace {

std::vector<uint8_t> Block(size_t length, uint8_t seed) {
  std::vector<uint8_t> out(length);
  for (size_t i = 0; i < length; ++i) out[i] = uint8_t(seed * 37 + i * 11 + (i >> 8));
  return out;
}

}  // namespace

// A gather list of referenced blocks, then copied ones (inline, then beyond 512 bytes):
// any window of it reads back as the blocks joined in the order written.
TEST(JwByteStream, AnyWindowReadsTheBlocksInOrder) {
  struct Case {
    const char* name;
    std::vector<size_t> blocks;  // lengths, 0 = an empty write
  };
  const Case cases[] = {
      {"one block", {1000}},
      {"six referenced", {3, 100, 1, 64, 7, 300}},
      {"two copied inline", {10, 20, 30, 40, 50, 60, 70, 80}},
      {"copied past the inline bytes", {5, 5, 5, 5, 5, 5, 400, 300, 2000}},
      {"empty writes ignored", {0, 9, 0, 9, 0}},
  };
  for (const Case& c : cases) {
    std::vector<std::vector<uint8_t>> blocks;
    std::vector<uint8_t> joined;
    jwutil::JwByteStream stream;
    for (size_t i = 0; i < c.blocks.size(); ++i) {
      blocks.push_back(Block(c.blocks[i], uint8_t(i + 1)));
      stream.Write(blocks.back().data(), uint32_t(blocks.back().size()));
      joined.insert(joined.end(), blocks.back().begin(), blocks.back().end());
    }
    // Copied blocks are the stream's own: the caller's may change afterwards.
    for (size_t i = jwutil::JwByteStream::kMaxReferencedChunks; i < blocks.size(); ++i)
      std::fill(blocks[i].begin(), blocks[i].end(), 0xEE);
    ASSERT_EQ(stream.GetLength(), joined.size()) << c.name;
    for (size_t offset = 0; offset <= joined.size(); offset += 1 + offset / 7) {
      for (size_t want : {size_t(1), size_t(13), size_t(512), joined.size()}) {
        std::vector<uint8_t> out(want, 0xCD);
        const uint32_t n = stream.CopyOut(offset, out.data(), uint32_t(want));
        const size_t expected = std::min(want, joined.size() - offset);
        ASSERT_EQ(n, expected) << c.name << " at " << offset << " want " << want;
        ASSERT_TRUE(std::equal(out.begin(), out.begin() + n, joined.begin() + offset))
            << c.name << " at " << offset << " want " << want;
      }
    }
  }
}
