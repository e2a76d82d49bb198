#include <pixman.h>

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "rfb/Region.h"
#include "rfb/UpdateTracker.h"

namespace {

std::vector<rfb::Rect> Rects(const rfb::Region& region) {
  std::vector<rfb::Rect> rects;
  region.listRects(&rects);
  return rects;
}

// Sorted bands of boxes that neither overlap nor touch within a band, and no two
// meeting bands with equal spans.
::testing::AssertionResult IsCanonical(const rfb::Region& region) {
  const std::vector<rfb::Rect> r = Rects(region);
  for (size_t i = 0; i < r.size(); ++i) {
    if (r[i].is_empty()) return ::testing::AssertionFailure() << "empty box " << i;
    if (i == 0) continue;
    const rfb::Rect& p = r[i - 1];
    const bool sameBand = p.tl.y == r[i].tl.y;
    if (sameBand && (p.br.y != r[i].br.y || p.br.x >= r[i].tl.x))
      return ::testing::AssertionFailure() << "band boxes overlap, touch or differ in height at " << i;
    if (!sameBand && p.br.y > r[i].tl.y) return ::testing::AssertionFailure() << "bands overlap at " << i;
  }
  // Neighbouring bands that meet must differ in their spans.
  size_t bandStart = 0;
  std::vector<std::pair<int, int>> prevSpans;
  int prevBottom = INT32_MIN;
  while (bandStart < r.size()) {
    size_t end = bandStart;
    std::vector<std::pair<int, int>> spans;
    while (end < r.size() && r[end].tl.y == r[bandStart].tl.y) spans.emplace_back(r[end].tl.x, r[end].br.x), ++end;
    if (prevBottom == r[bandStart].tl.y && spans == prevSpans)
      return ::testing::AssertionFailure() << "uncoalesced bands at y " << prevBottom;
    prevSpans = spans;
    prevBottom = r[bandStart].br.y;
    bandStart = end;
  }
  const rfb::Rect bounds = region.boundingRect();
  for (const rfb::Rect& box : r)
    if (!box.enclosed_by(bounds)) return ::testing::AssertionFailure() << "box outside the extents";
  return ::testing::AssertionSuccess();
}

struct PixmanRegion {
  PixmanRegion() { pixman_region32_init(&r); }
  explicit PixmanRegion(const std::vector<rfb::Rect>& rects) {
    std::vector<pixman_box32_t> boxes;
    for (const rfb::Rect& x : rects) boxes.push_back({x.tl.x, x.tl.y, x.br.x, x.br.y});
    pixman_region32_init_rects(&r, boxes.data(), int(boxes.size()));
  }
  ~PixmanRegion() { pixman_region32_fini(&r); }
  PixmanRegion(const PixmanRegion&) = delete;
  pixman_region32_t r;
};

// The same pixels: the same boxes (both keep the canonical banded form), or else each
// minus the other is empty.
bool SamePixels(const rfb::Region& ours, pixman_region32_t* theirs) {
  int n = 0;
  const pixman_box32_t* boxes = pixman_region32_rectangles(theirs, &n);
  const std::vector<rfb::Rect> rects = Rects(ours);
  bool sameBoxes = rects.size() == size_t(n);
  for (int k = 0; sameBoxes && k < n; ++k)
    sameBoxes = rects[size_t(k)].equals(rfb::Rect(boxes[k].x1, boxes[k].y1, boxes[k].x2, boxes[k].y2));
  if (sameBoxes) return true;
  PixmanRegion ourPixels(rects), diff1, diff2;
  pixman_region32_subtract(&diff1.r, &ourPixels.r, theirs);
  pixman_region32_subtract(&diff2.r, theirs, &ourPixels.r);
  return !pixman_region32_not_empty(&diff1.r) && !pixman_region32_not_empty(&diff2.r);
}

std::vector<rfb::Rect> RandomRects(std::mt19937& rng) {
  std::uniform_int_distribution<int> count(0, 8), coord(-20, 60), size(0, 30);
  std::vector<rfb::Rect> rects;
  const int n = count(rng);
  for (int i = 0; i < n; ++i) {
    rfb::Rect r;
    r.setXYWH(coord(rng), coord(rng), size(rng), size(rng));
    rects.push_back(r);
  }
  return rects;
}

}  // namespace

// The algebra against pixman on random rectangle lists (fixed seed).
TEST(Region, UnionIntersectionSubtractionAndTranslationCoverPixmansPixels) {
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int> shift(-40, 40);
  for (int round = 0; round < 10000; ++round) {
    const std::vector<rfb::Rect> listA = RandomRects(rng), listB = RandomRects(rng);
    rfb::Region a, b;
    a.assignRects(listA);
    b.assignRects(listB);
    PixmanRegion pa(listA), pb(listB);
    ASSERT_TRUE(IsCanonical(a)) << round;
    ASSERT_TRUE(SamePixels(a, &pa.r)) << round;

    PixmanRegion united, crossed, minus;
    pixman_region32_union(&united.r, &pa.r, &pb.r);
    pixman_region32_intersect(&crossed.r, &pa.r, &pb.r);
    pixman_region32_subtract(&minus.r, &pa.r, &pb.r);
    const rfb::Region u = a.unite(b), i = a.intersect(b), s = a.subtract(b);
    ASSERT_TRUE(IsCanonical(u)) << round;
    ASSERT_TRUE(IsCanonical(i)) << round;
    ASSERT_TRUE(IsCanonical(s)) << round;
    ASSERT_TRUE(SamePixels(u, &united.r)) << "union " << round;
    ASSERT_TRUE(SamePixels(i, &crossed.r)) << "intersection " << round;
    ASSERT_TRUE(SamePixels(s, &minus.r)) << "subtraction " << round;
    // The in-place forms agree with the copying ones.
    rfb::Region inPlace = a;
    inPlace.assign_subtract(b);
    ASSERT_TRUE(inPlace.equals(s)) << round;

    const int dx = shift(rng), dy = shift(rng);
    rfb::Region moved = u;
    moved.translate(rfb::Point(dx, dy));
    pixman_region32_translate(&united.r, dx, dy);
    ASSERT_TRUE(IsCanonical(moved)) << round;
    ASSERT_TRUE(SamePixels(moved, &united.r)) << "translation " << round;
    const pixman_box32_t* e = pixman_region32_extents(&united.r);
    if (!moved.isEmpty()) {
      ASSERT_TRUE(moved.boundingRect().equals(rfb::Rect(e->x1, e->y1, e->x2, e->y2))) << round;
    }
  }
}

TEST(Region, DegenerateAndTouchingRectangles) {
  EXPECT_TRUE(rfb::Region(rfb::Rect(5, 5, 5, 10)).isEmpty());
  EXPECT_TRUE(rfb::Region(rfb::Rect(5, 10, 6, 5)).isEmpty());
  const rfb::Region joined = rfb::Region(rfb::Rect(0, 0, 10, 10)).unite(rfb::Region(rfb::Rect(10, 0, 20, 10)));
  EXPECT_EQ(joined.numRects(), 1);
  EXPECT_TRUE(joined.boundingRect().equals(rfb::Rect(0, 0, 20, 10)));
  const rfb::Region stacked = rfb::Region(rfb::Rect(0, 0, 10, 10)).unite(rfb::Region(rfb::Rect(0, 10, 10, 20)));
  EXPECT_EQ(stacked.numRects(), 1);
}

TEST(Region, ListRectsOrderAndStrips) {
  rfb::Region twoBoxes;
  twoBoxes.assignRects({rfb::Rect(0, 0, 10, 10), rfb::Rect(20, 0, 30, 10), rfb::Rect(0, 20, 5, 25)});
  struct Case {
    bool left2right, topdown;
    std::vector<int> firstXs;
  };
  const Case cases[] = {{true, true, {0, 20, 0}}, {false, true, {20, 0, 0}}, {true, false, {0, 0, 20}},
                        {false, false, {0, 20, 0}}};
  for (const Case& c : cases) {
    std::vector<rfb::Rect> rects;
    EXPECT_TRUE(twoBoxes.listRects(&rects, c.left2right, c.topdown));
    std::vector<int> xs;
    for (const rfb::Rect& r : rects) xs.push_back(r.tl.x);
    EXPECT_EQ(xs, c.firstXs) << c.left2right << c.topdown;
  }
  struct StripCase {
    int maxArea;
    bool topdown;
    std::vector<int> heights;
  };
  const rfb::Region box(rfb::Rect(0, 0, 20, 12));
  const StripCase strips[] = {{100, true, {5, 5, 2}}, {100, false, {5, 5, 2}}, {10, true, {12}},
                              {0, true, {12}},        {20, true, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}}};
  for (const StripCase& c : strips) {
    std::vector<rfb::Rect> rects;
    box.listRects(&rects, true, c.topdown, c.maxArea);
    std::vector<int> heights;
    for (const rfb::Rect& r : rects) heights.push_back(r.height());
    EXPECT_EQ(heights, c.heights) << c.maxArea;
    // Strips follow the band order and cover the box once.
    rfb::Region covered;
    covered.assignRects(rects);
    EXPECT_TRUE(covered.equals(box));
    if (!c.topdown) {
      EXPECT_EQ(rects.front().br.y, 12);
    }
  }
  std::vector<rfb::Rect> none = {rfb::Rect(1, 1, 2, 2)};
  EXPECT_FALSE(rfb::Region().listRects(&none));
  EXPECT_TRUE(none.empty());
}

TEST(Region, CoordinatesBeyondSixteenBitsNeitherWrapNorOverflow) {
  rfb::Region wide(rfb::Rect(-40000, 0, 40000, 10));
  EXPECT_TRUE(wide.boundingRect().equals(rfb::Rect(-40000, 0, 40000, 10)));
  rfb::Region moved = wide;
  moved.translate(rfb::Point(2147483000, 0));
  EXPECT_EQ(moved.boundingRect().br.x, 2147483647);
  EXPECT_EQ(moved.boundingRect().tl.x, 2147483000 - 40000);
  moved.translate(rfb::Point(2147483000, 0));
  EXPECT_TRUE(moved.isEmpty());
  EXPECT_EQ(wide.intersect(rfb::Region(rfb::Rect(32767, 0, 32769, 5))).boundingRect().width(), 2);
  // Boxes wider or taller than int can count are listed and cut without overflow.
  std::vector<rfb::Rect> rects;
  EXPECT_TRUE(rfb::Region(rfb::Rect(INT32_MIN, 0, INT32_MAX, 1)).listRects(&rects, true, true, 100));
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0].area(), int64_t(UINT32_MAX));
  const rfb::Region tall(rfb::Rect(0, INT32_MIN, 1, INT32_MAX));
  for (const bool topdown : {true, false}) {
    EXPECT_TRUE(tall.listRects(&rects, true, topdown, INT32_MAX));
    rfb::Region covered;
    covered.assignRects(rects);
    EXPECT_EQ(rects.size(), 3u);
    EXPECT_TRUE(covered.equals(tall)) << topdown;
  }
  // A pending copy of such a region is weighed by its true area.
  rfb::SimpleUpdateTracker tracker(true);
  tracker.AddCopied(rfb::Region(rfb::Rect(INT32_MIN, 0, INT32_MAX, 2)), rfb::Point(0, 1));
  tracker.AddCopied(rfb::Region(rfb::Rect(0, 100, 1000, 200)), rfb::Point(0, 1));
  EXPECT_TRUE(tracker.getCopied().equals(rfb::Region(rfb::Rect(INT32_MIN, 0, INT32_MAX, 2))));
}
