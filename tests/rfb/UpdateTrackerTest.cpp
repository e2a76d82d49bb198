#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "rfb/ComparingUpdateTracker.h"
#include "rfb/UpdateTracker.h"

namespace {

const rfb::PixelFormat kTrackerFormat(32, 24, false, true, 255, 255, 255, 16, 8, 0);

uint32_t* Pixels(rfb::ManagedPixelBuffer& buffer) {
  int stride = 0;
  return reinterpret_cast<uint32_t*>(buffer.getPixelsRW(rfb::Rect(0, 0, 1, 1), &stride));
}

// The 16 x 16 blocks (cut at the frame's edges) with any differing pixel.
rfb::Region BruteForceBlocks(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int w, int h) {
  std::vector<rfb::Rect> blocks;
  for (int by = 0; by < h; by += 16)
    for (int bx = 0; bx < w; bx += 16) {
      bool differs = false;
      for (int y = by; y < std::min(by + 16, h) && !differs; ++y)
        for (int x = bx; x < std::min(bx + 16, w) && !differs; ++x) differs = a[size_t(y * w + x)] != b[size_t(y * w + x)];
      if (differs) blocks.push_back(rfb::Rect(bx, by, std::min(bx + 16, w), std::min(by + 16, h)));
    }
  rfb::Region region;
  region.assignRects(blocks);
  return region;
}

}  // namespace

TEST(ComparingUpdateTracker, ReportsExactlyTheBlocksThatDifferFromTheLastFrame) {
  const int w = 100, h = 70;
  rfb::ManagedPixelBuffer frame(kTrackerFormat, w, h);
  std::mt19937 rng(7);
  std::vector<uint32_t> current(size_t(w * h));
  for (uint32_t& p : current) p = rng();
  std::memcpy(Pixels(frame), current.data(), current.size() * 4);

  rfb::ComparingUpdateTracker tracker(&frame);
  tracker.Compare();
  EXPECT_TRUE(tracker.getChanged().equals(rfb::Region(frame.getRect())));
  tracker.Clear();

  for (int round = 0; round < 200; ++round) {
    std::vector<uint32_t> next = current;
    const int changes = int(rng() % 6);
    for (int c = 0; c < changes; ++c) next[rng() % next.size()] ^= 1u << (rng() % 24);
    if (round % 7 == 0) next[size_t(15 * w + 20)] ^= 0x10;  // the last row of a block only
    std::memcpy(Pixels(frame), next.data(), next.size() * 4);
    tracker.AddChanged(rfb::Region(frame.getRect()));
    tracker.Compare();
    ASSERT_TRUE(tracker.getChanged().equals(BruteForceBlocks(current, next, w, h))) << round;
    tracker.Clear();
    current = next;
  }
}

// The block is reported whole, and the differing row goes into the kept frame: the
// same frame compared again shows nothing new, the old row put back shows the block.
TEST(ComparingUpdateTracker, ABlockDifferingOnlyInItsLastRowIsReportedWhole) {
  rfb::ManagedPixelBuffer frame(kTrackerFormat, 32, 32);
  std::memset(Pixels(frame), 0, 32 * 32 * 4);
  rfb::ComparingUpdateTracker tracker(&frame);
  tracker.Compare();
  tracker.Clear();
  const rfb::Region whole(rfb::Rect(0, 0, 32, 32));

  Pixels(frame)[15 * 32 + 3] = 1;
  tracker.AddChanged(whole);
  tracker.Compare();
  EXPECT_TRUE(tracker.getChanged().equals(rfb::Region(rfb::Rect(0, 0, 16, 16))));
  tracker.Clear();
  tracker.AddChanged(whole);
  tracker.Compare();
  EXPECT_TRUE(tracker.getChanged().isEmpty());
  tracker.Clear();
  Pixels(frame)[15 * 32 + 3] = 0;
  tracker.AddChanged(whole);
  tracker.Compare();
  EXPECT_TRUE(tracker.getChanged().equals(rfb::Region(rfb::Rect(0, 0, 16, 16))));
}

// Blocks are counted from the damaged rectangle's own corner.
TEST(ComparingUpdateTracker, BlocksStartAtTheDamagedRectanglesCorner) {
  rfb::ManagedPixelBuffer frame(kTrackerFormat, 40, 40);
  std::memset(Pixels(frame), 0, 40 * 40 * 4);
  rfb::ComparingUpdateTracker tracker(&frame);
  tracker.Compare();
  tracker.Clear();
  Pixels(frame)[20 * 40 + 10] = 5;
  tracker.AddChanged(rfb::Region(rfb::Rect(4, 8, 40, 40)));
  tracker.Compare();
  EXPECT_TRUE(tracker.getChanged().equals(rfb::Region(rfb::Rect(4, 8, 20, 24))));
  // Damage outside the frame is not compared.
  tracker.Clear();
  tracker.AddChanged(rfb::Region(rfb::Rect(30, 30, 50, 50)));
  tracker.Compare();
  EXPECT_TRUE(tracker.getChanged().isEmpty());
}

TEST(ComparingUpdateTracker, APendingCopyIsAppliedToTheKeptFrameBeforeComparing) {
  rfb::ManagedPixelBuffer frame(kTrackerFormat, 64, 32);
  uint32_t* pixels = Pixels(frame);
  for (int i = 0; i < 64 * 32; ++i) pixels[i] = uint32_t(i % 64);
  rfb::ComparingUpdateTracker tracker(&frame);
  tracker.Compare();
  tracker.Clear();
  // The left half moves right by 32: a pure copy, nothing changed.
  for (int y = 0; y < 32; ++y) std::memmove(pixels + y * 64 + 32, pixels + y * 64, 32 * 4);
  tracker.AddCopied(rfb::Region(rfb::Rect(32, 0, 64, 32)), rfb::Point(32, 0));
  tracker.Compare();
  EXPECT_TRUE(tracker.getChanged().isEmpty());
  EXPECT_TRUE(tracker.getCopied().equals(rfb::Region(rfb::Rect(32, 0, 64, 32))));
}

TEST(SimpleUpdateTracker, AddCopiedChainsReplacesOrFallsBackToChanged) {
  const rfb::Region area(rfb::Rect(0, 0, 50, 50));
  {
    rfb::SimpleUpdateTracker disabled(false);
    disabled.AddCopied(area, rfb::Point(10, 0));
    EXPECT_TRUE(disabled.getChanged().equals(area));
    EXPECT_TRUE(disabled.getCopied().isEmpty());
  }
  {
    // Two copies of the same area by (10, 0) chain into one by (20, 0).
    rfb::SimpleUpdateTracker tracker(true);
    tracker.AddCopied(rfb::Region(rfb::Rect(10, 0, 60, 50)), rfb::Point(10, 0));
    tracker.AddCopied(rfb::Region(rfb::Rect(20, 0, 70, 50)), rfb::Point(10, 0));
    EXPECT_TRUE(tracker.getCopyDelta().equals(rfb::Point(20, 0)));
    EXPECT_TRUE(tracker.getCopied().equals(rfb::Region(rfb::Rect(20, 0, 70, 50))));
    // What the first copy wrote and the chained one does not cover must be sent.
    EXPECT_TRUE(tracker.getChanged().equals(rfb::Region(rfb::Rect(10, 0, 20, 50))));
  }
  {
    // A smaller copy elsewhere does not replace the pending one: it becomes changed.
    rfb::SimpleUpdateTracker tracker(true);
    tracker.AddCopied(rfb::Region(rfb::Rect(0, 0, 50, 50)), rfb::Point(0, 5));
    const rfb::Region small(rfb::Rect(200, 200, 210, 210));
    tracker.AddCopied(small, rfb::Point(3, 3));
    EXPECT_TRUE(tracker.getCopied().equals(rfb::Region(rfb::Rect(0, 0, 50, 50))));
    EXPECT_TRUE(tracker.getChanged().equals(small));
    // A larger one replaces it, and the old copy becomes changed.
    const rfb::Region large(rfb::Rect(300, 300, 400, 400));
    tracker.AddCopied(large, rfb::Point(-5, 0));
    EXPECT_TRUE(tracker.getCopied().equals(large));
    EXPECT_TRUE(tracker.getCopyDelta().equals(rfb::Point(-5, 0)));
    EXPECT_TRUE(tracker.getChanged().equals(small.unite(area)));
  }
  {
    // Changed pixels that a copy moves stay changed at their new place.
    rfb::SimpleUpdateTracker tracker(true);
    tracker.AddChanged(rfb::Region(rfb::Rect(0, 0, 5, 5)));
    tracker.AddCopied(rfb::Region(rfb::Rect(10, 0, 60, 50)), rfb::Point(10, 0));
    EXPECT_TRUE(tracker.getChanged().equals(rfb::Region(rfb::Rect(0, 0, 5, 5)).unite(rfb::Region(rfb::Rect(10, 0, 15, 5)))));
    rfb::UpdateRecord update;
    tracker.GetUpdateInfo(&update, rfb::Region(rfb::Rect(0, 0, 40, 40)));
    EXPECT_TRUE(update.copied.equals(rfb::Region(rfb::Rect(10, 0, 40, 40)).subtract(rfb::Region(rfb::Rect(10, 0, 15, 5)))));
    tracker.SetCopyRectEnabled(false);
    EXPECT_TRUE(tracker.getCopied().isEmpty());
    EXPECT_TRUE(tracker.getChanged().equals(
        rfb::Region(rfb::Rect(0, 0, 5, 5)).unite(rfb::Region(rfb::Rect(10, 0, 60, 50)))));
  }
}
