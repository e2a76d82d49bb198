// How qostool v0loop cuts an H.264 stream into frames.
#include <gtest/gtest.h>

#include <vector>

#include "tools/qostool/AnnexB.h"

namespace {

using StreamBytes = std::vector<uint8_t>;

// Each case pairs a stream with the frames expected from it, as bytes plus a key flag. A frame
// runs from one delimiter's start code up to the next delimiter's.
TEST(AnnexBFrames, CutAtEachDelimiterWithItsStartCode) {
  // The low five bits of the byte after a start code are the NAL unit type: 9 is a delimiter, 0x67
  // gives 7 (SPS), 0x65 gives 5 (IDR slice) and 0x41 gives 1 (non-IDR slice).
  const StreamBytes aud4 = {0, 0, 0, 1, 9, 0xf0};
  const StreamBytes aud3 = {0, 0, 1, 9, 0x30};
  const StreamBytes sps = {0, 0, 0, 1, 0x67, 0x42};
  const StreamBytes idr = {0, 0, 1, 0x65, 0x88, 0x80};
  const StreamBytes slice = {0, 0, 0, 1, 0x41, 0x9a, 0};  // ends in a zero of its own
  auto join = [](std::initializer_list<StreamBytes> parts) {
    StreamBytes all;
    for (const StreamBytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  const StreamBytes sliceFrame = join({aud4, slice});
  // Aud4 and slice are 6 + 7 = 13 bytes; without the final zero, 12 remain. That zero opens the
  // next frame when a 3-byte code follows. Before a 4-byte code it stays with the slice, as in the
  // key and non-key case.
  const StreamBytes sliceFrameShort(sliceFrame.begin(), sliceFrame.end() - 1);
  struct Case {
    const char* name;
    StreamBytes stream;
    std::vector<std::pair<StreamBytes, bool>> frames;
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
       {{sliceFrameShort, false}, {join({StreamBytes{0}, aud3}), false}}},
      {"delimiter alone at the end", aud4, {{aud4, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto frames = qostool::CutAtAccessUnitDelimiters(c.stream);
    // The count is asserted first because the loop indexes both lists.
    ASSERT_EQ(frames.size(), c.frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(frames[i].bytes, c.frames[i].first) << i;
      EXPECT_EQ(frames[i].key, c.frames[i].second) << i;
    }
  }
}

}  // namespace
