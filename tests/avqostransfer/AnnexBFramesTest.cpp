// How qostool v0loop cuts an H.264 stream into frames.
#include <gtest/gtest.h>

#include <vector>

#include "tools/qostool/AnnexB.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(AnnexBFrames, CutAtEachDelimiterWithItsStartCode) {
  const Bytes aud4 = {0, 0, 0, 1, 9, 0xf0};
  const Bytes aud3 = {0, 0, 1, 9, 0x30};
  const Bytes sps = {0, 0, 0, 1, 0x67, 0x42};
  const Bytes idr = {0, 0, 1, 0x65, 0x88, 0x80};
  const Bytes slice = {0, 0, 0, 1, 0x41, 0x9a, 0};  // ends in a zero of its own
  auto join = [](std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  const Bytes sliceFrame = join({aud4, slice});
  const Bytes sliceFrameShort(sliceFrame.begin(), sliceFrame.end() - 1);
  struct Case {
    const char* name;
    Bytes stream;
    std::vector<std::pair<Bytes, bool>> frames;
  };
  const Case cases[] = {
      {"empty", {}, {}},
      {"no delimiter", join({sps, idr}), {}},
      {"before the first delimiter dropped", join({sps, aud4, idr}), {{join({aud4, idr}), true}}},
      {"key and non-key, 3- and 4-byte codes",
       join({aud4, sps, idr, aud3, slice, aud4, slice}),
       {{join({aud4, sps, idr}), true}, {join({aud3, slice}), false}, {join({aud4, slice}), false}}},
      // The zero before a 3-byte start code belongs to the 4-byte code that follows.
      {"trailing zero taken as a 4-byte code", join({aud4, slice, aud3}),
       {{sliceFrameShort, false}, {join({Bytes{0}, aud3}), false}}},
      {"delimiter alone at the end", aud4, {{aud4, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto frames = qostool::CutAtAccessUnitDelimiters(c.stream);
    ASSERT_EQ(frames.size(), c.frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(frames[i].bytes, c.frames[i].first) << i;
      EXPECT_EQ(frames[i].key, c.frames[i].second) << i;
    }
  }
}

}  // namespace
