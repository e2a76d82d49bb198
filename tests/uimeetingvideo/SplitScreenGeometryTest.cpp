/*
 * Checks how a layout string becomes tiles: which strings the model accepts, in what order their
 * items stand, and the frame of each item in a given area. A string gives the grid as rows x
 * columns, then after "|" the filler tile, and after ";" an optional list of custom tiles as
 * origin:rows x columns. Origins number the grid's atoms row by row from the top left, while
 * frames have their origin at the bottom left, so row 0 has the largest y. Fixed tables pin exact
 * results, random areas test the rules between neighbours, and the last test compares the command
 * line tool's printed output.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "ui/meeting/video/KQSplitScreenCatalogue.h"
#include "ui/meeting/video/KQSplitScreenModel.h"

namespace {

// The layout goes in first, then the area, and the frames are asked for last, because a frame
// depends on both. Type 0 is just a label here; the string decides the tiles.
std::vector<NSRect> framesOf(const std::string& layout, double w, double h) {
  KQSplitScreenModel model;
  model.setSplitScreenData(0, layout);
  model.splitScreenRect = NSMakeRect(0, 0, w, h);
  std::vector<NSRect> frames;
  for (uint64_t i = 0; i < model.getSplitScreenCount(); ++i) frames.push_back(model.getVideoItemRect(i));
  return frames;
}

std::vector<int64_t> originsOf(const KQSplitScreenModel& model) {
  std::vector<int64_t> origins;
  for (const auto& item : model.virtualModel->videoItemModels) origins.push_back(item->originIndex);
  return origins;
}

// A one-unit border surrounds and separates the tiles. For 2x2 in 800x600, the three vertical
// borders leave 797, so a column is 398.5, truncated to 398. Columns start at 1 and 1 + 398 + 1 =
// 400, and the last one runs to 799, which makes it 399 wide. Rows are laid from the bottom in the
// same way: (600 - 3) / 2 gives 298, the upper row starts at 300 and takes 299. A tile that spans
// several atoms also covers the borders between them, as the 3x3 tile of 898x598 shows.
TEST(SplitScreenGeometry, FramesOfTheKnownLayouts) {
  struct Case {
    const char* layout;
    double w, h;
    std::vector<NSRect> frames;
  } cases[] = {
      {"2x2|1x1", 800, 600,
       {NSMakeRect(1, 300, 398, 299), NSMakeRect(400, 300, 399, 299), NSMakeRect(1, 1, 398, 298),
        NSMakeRect(400, 1, 399, 298)}},
      {"3x3|1x1;0:3x3,8:1x1", 900, 600, {NSMakeRect(1, 1, 898, 598), NSMakeRect(599, 1, 300, 198)}},
      {"4x1|1x1", 300, 400,
       {NSMakeRect(1, 298, 298, 101), NSMakeRect(1, 199, 298, 98), NSMakeRect(1, 100, 298, 98),
        NSMakeRect(1, 1, 298, 98)}},
      // The untruncated remainder goes to the top row and the right column.
      {"1x2|1x1", 100.5, 50.25, {NSMakeRect(1, 1, 48, 48.25), NSMakeRect(50, 1, 49.5, 48.25)}},
  };
  for (const auto& c : cases) {
    auto frames = framesOf(c.layout, c.w, c.h);
    ASSERT_EQ(frames.size(), c.frames.size()) << c.layout;
    for (size_t i = 0; i < frames.size(); ++i) {
      const NSRect& f = frames[i];
      const NSRect& e = c.frames[i];
      EXPECT_EQ(f, e) << c.layout << " item " << i << ": got (" << f.origin.x << ", " << f.origin.y << ", "
                      << f.size.width << ", " << f.size.height << ")";
    }
  }
}

// Custom tiles and fillers end up in one list sorted by origin, and itemIndex is the position in
// that list. In type 6 the 2x2 tile at origin 0 covers atoms 0, 1, 3 and 4 of a 3x3 grid, so
// fillers stand at 2, 5, 6, 7 and 8. Type 3 keeps both of its custom tiles although the 1x1 at
// origin 8 lies on the 3x3.
TEST(SplitScreenGeometry, CatalogueItemsStandInOriginOrder) {
  struct Case {
    int32_t type;
    std::vector<int64_t> origins;
    std::vector<std::pair<uint64_t, uint64_t>> spans;
  } cases[] = {
      {3, {0, 8}, {{3, 3}, {1, 1}}},
      {6, {0, 2, 5, 6, 7, 8}, {{2, 2}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}}},
      {12, {0, 5, 11, 17, 23, 29, 30, 31, 32, 33, 34, 35}, {}},
  };
  for (const auto& c : cases) {
    KQSplitScreenModel model;
    model.setSplitScreenData(c.type, splitScreenCatalogue().at(c.type));
    ASSERT_EQ(model.splitType, c.type);
    EXPECT_EQ(originsOf(model), c.origins) << "type " << c.type;
    const auto& items = model.virtualModel->videoItemModels;
    for (size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(items[i]->itemIndex, static_cast<int64_t>(i)) << "type " << c.type;
      if (i < c.spans.size()) {
        EXPECT_EQ(items[i]->rowCount, c.spans[i].first) << "type " << c.type << " item " << i;
        EXPECT_EQ(items[i]->colmnCount, c.spans[i].second) << "type " << c.type << " item " << i;
      }
    }
    // The table gives no spans for type 12, so its large tile is checked here. Five rows and
    // columns from origin 0 leave atoms 5, 11, 17, 23 and 29 at the right and 30 to 35 below.
    if (c.type == 12) {
      EXPECT_EQ(items[0]->rowCount, 5u);
    }
  }
  // Every type but 0 and 3 names its number of tiles.
  EXPECT_EQ(splitScreenCatalogue().size(), 13u);
  for (const auto& [type, layout] : splitScreenCatalogue()) {
    KQSplitScreenModel model;
    model.setSplitScreenData(type, layout);
    EXPECT_EQ(model.splitType, type) << layout;
    uint64_t expected = type == 0 ? 4 : type == 3 ? 2 : static_cast<uint64_t>(type);
    EXPECT_EQ(model.getSplitScreenCount(), expected) << layout;
  }
}

// Setting a layout is all or nothing. A valid 2x2 is put in force first, so that a refused string
// has a type, a model and frames it could damage.
TEST(SplitScreenGeometry, RefusedStringsLeaveTheLayoutInForce) {
  const char* refused[] = {
      "3x3",                  // no "|"
      "0x3|1x1",              // zero rows
      "3x0|1x1",              // zero columns
      "3x3|4x1",              // filler taller than the grid
      "3x3|1x4",              // filler wider than the grid
      "3x3|0x1",              // filler of no rows
      "3x3|1x1;0:2x2;1:1x1",  // three ";" pieces
      "3x3|1x1|1x1",          // three "|" parts
      "3x3x3|1x1",            // three sides
      "17x1|1x1",             // a grid side above 16
      "1x17|1x1",
      "-3x3|1x1",             // a negative side reads as a huge unsigned one
      "99999999999999999999999x1|1x1",
      "",
      "|",
  };
  for (const char* layout : refused) {
    KQSplitScreenModel model;
    model.setSplitScreenData(4, "2x2|1x1");
    model.splitScreenRect = NSMakeRect(0, 0, 800, 600);
    auto before = model.virtualModel;
    model.setSplitScreenData(9, layout);
    EXPECT_EQ(model.splitType, 4) << layout;
    // Compares the pointer, so a rebuilt model with equal contents would fail too.
    EXPECT_EQ(model.virtualModel, before) << layout;
    EXPECT_EQ(model.getSplitScreenCount(), 4u) << layout;
    EXPECT_EQ(model.getVideoItemRect(3), NSMakeRect(400, 1, 399, 298)) << layout;
  }
}

// A bad custom entry costs just that entry, unlike a bad grid or filler, which refuses the whole
// string. Atoms left uncovered by the kept entries are filled: 4:2x2 on a 3x3 grid covers 4, 5, 7
// and 8, so the origins are 0, 1, 2, 3, 4 and 6. A filler needs its full size free, which is why
// 2x3 with a 2x2 filler has one tile and leaves the third column empty. The cap on overlapping
// entries is the number of atoms, 4 for a 2x2 grid.
TEST(SplitScreenGeometry, AcceptedStringsAndTheirItems) {
  struct Case {
    const char* layout;
    std::vector<int64_t> origins;
  } cases[] = {
      {"3x3|1x1;9:1x1", {0, 1, 2, 3, 4, 5, 6, 7, 8}},   // origin past the grid: entry left out
      {"3x3|1x1;-1:1x1", {0, 1, 2, 3, 4, 5, 6, 7, 8}},  // a negative origin too
      {"3x3|1x1;", {0, 1, 2, 3, 4, 5, 6, 7, 8}},        // empty custom list
      {"3x3|1x1;2:1x2", {0, 1, 2, 3, 4, 5, 6, 7, 8}},   // passes the right edge: left out
      {"3x3|1x1;6:2x1", {0, 1, 2, 3, 4, 5, 6, 7, 8}},   // passes the bottom edge: left out
      {"3x3|1x1;0:0x2", {0, 1, 2, 3, 4, 5, 6, 7, 8}},   // a span of zero: left out
      {"3x3|1x1;0:1x-1", {0, 1, 2, 3, 4, 5, 6, 7, 8}},  // a negative span: left out
      {"3x3|1x1;4:2x2", {0, 1, 2, 3, 4, 6}},
      {"3x3|1x1;x,0:2x2,junk", {0, 2, 5, 6, 7, 8}},     // bad entries skipped, good one kept
      {" 2x+2|1x1", {0, 1, 2, 3}},                      // white space and a sign before a number
      {"2x2ab|1x1", {0, 1, 2, 3}},                      // digits up to the first other character
      {"2x3|2x2", {0}},                                 // one 2x2 filler, the rest too small
      {"2x4|2x2", {0, 2}},
      {"16x16|16x16", {0}},
      // Overlapping entries are kept, but no more of them than the grid has atoms.
      {"2x2|1x1;0:2x2,0:2x2,0:2x2,0:2x2,0:2x2,0:2x2", {0, 0, 0, 0}},
      {"1x2|1x1;1:1x1,0:1x2,1:1x1", {0, 1}},
  };
  for (const auto& c : cases) {
    KQSplitScreenModel model;
    // The type is stored as given: 7 matches none of the tile counts in the table, and the strings
    // are accepted all the same.
    model.setSplitScreenData(7, c.layout);
    ASSERT_EQ(model.splitType, 7) << c.layout;
    EXPECT_EQ(originsOf(model), c.origins) << c.layout;
  }
}

// Every catalogue layout in many areas: frames lie inside the area with integer origins,
// neighbours and edges are exactly one border apart, and only picture in picture overlaps.
TEST(SplitScreenGeometry, CatalogueFramesTileEveryArea) {
  // The fixed seed repeats the same areas on each run with a given standard library. The lower
  // bounds leave room for dense grids: an 8x8 grid in 40x30 has nine borders each way, so an atom
  // still gets 3 by 2. Whole-number sizes let the edge checks below compare exactly.
  std::mt19937 random(157);
  std::uniform_int_distribution<int> width(40, 3840), height(30, 2160);
  for (int n = 0; n < 200; ++n) {
    const double W = width(random), H = height(random);
    for (const auto& [type, layout] : splitScreenCatalogue()) {
      KQSplitScreenModel model;
      model.setSplitScreenData(type, layout);
      model.splitScreenRect = NSMakeRect(0, 0, W, H);
      const auto& grid = *model.virtualModel->areaModel;
      const uint64_t count = model.getSplitScreenCount();
      std::vector<NSRect> frames;
      for (uint64_t i = 0; i < count; ++i) frames.push_back(model.getVideoItemRect(i));
      const std::string where = layout + " in " + std::to_string(W) + "x" + std::to_string(H);
      for (uint64_t i = 0; i < count; ++i) {
        const NSRect& f = frames[i];
        const auto& item = *model.virtualModel->videoItemModels[i];
        ASSERT_EQ(f.origin.x, std::floor(f.origin.x)) << where;
        ASSERT_EQ(f.origin.y, std::floor(f.origin.y)) << where;
        ASSERT_GE(f.minX(), 1) << where;
        ASSERT_GE(f.minY(), 1) << where;
        ASSERT_GT(f.size.width, 0) << where;
        ASSERT_GT(f.size.height, 0) << where;
        // The row counts from the top and the column from the left, which is why the row 0 check
        // below looks at maxY.
        const uint64_t row = item.originIndex / grid.colmnCount, col = item.originIndex % grid.colmnCount;
        // Left column and bottom row one border from the edge, right column and top row too.
        if (col == 0) {
          ASSERT_EQ(f.minX(), 1) << where;
        }
        if (col + item.colmnCount == grid.colmnCount) {
          ASSERT_EQ(f.maxX(), W - 1) << where;
        } else {
          ASSERT_LT(f.maxX(), W - 1) << where;
        }
        if (row == 0) {
          ASSERT_EQ(f.maxY(), H - 1) << where;
        }
        if (row + item.rowCount == grid.rowCount) {
          ASSERT_EQ(f.minY(), 1) << where;
        }
        for (uint64_t j = 0; j < count; ++j) {
          if (j == i) continue;
          const NSRect& g = frames[j];
          // The comparisons are strict, so frames that merely touched would not count as
          // overlapping; the gap is checked separately below.
          const bool overlap = f.minX() < g.maxX() && g.minX() < f.maxX() && f.minY() < g.maxY() && g.minY() < f.maxY();
          // Picture in picture has to overlap, and its pair is not a grid neighbourhood, so the
          // distance checks are skipped.
          if (type == 3) {
            ASSERT_TRUE(overlap) << where;
            continue;
          }
          ASSERT_FALSE(overlap) << where << " items " << i << " and " << j;
          // The item next on the grid to the right or below is exactly one border away.
          const auto& other = *model.virtualModel->videoItemModels[j];
          const uint64_t orow = other.originIndex / grid.colmnCount, ocol = other.originIndex % grid.colmnCount;
          // Half-open ranges on the grid: the tiles face each other if their row ranges meet.
          // Without this a tile that is only diagonally next would be held to the border rule as
          // well.
          const bool sharesRows = orow < row + item.rowCount && row < orow + other.rowCount;
          const bool sharesColumns = ocol < col + item.colmnCount && col < ocol + other.colmnCount;
          if (sharesRows && ocol == col + item.colmnCount) {
            ASSERT_EQ(g.minX(), f.maxX() + 1) << where;
          }
          if (sharesColumns && orow == row + item.rowCount) {
            ASSERT_EQ(g.maxY() + 1, f.minY()) << where;
          }
        }
      }
    }
  }
}

// The borders alone can exceed the area: an 8x8 grid needs nine units of them and gets five. Sizes
// must then stop at zero and frames stay inside, and a negative area counts as an empty one, hence
// the max with 0.0 below.
TEST(SplitScreenGeometry, AreasTooSmallForTheirBordersGiveEmptyFramesInside) {
  struct Case {
    const char* layout;
    double w, h;
  } cases[] = {
      {"8x8|1x1", 5, 5}, {"8x8|1x1", 0, 0}, {"2x2|1x1", 2, 2}, {"4x1|1x1", 300, 3}, {"1x1|1x1", -10, -10},
  };
  for (const auto& c : cases) {
    for (const NSRect& f : framesOf(c.layout, c.w, c.h)) {
      EXPECT_GE(f.size.width, 0) << c.layout << " " << c.w << "x" << c.h;
      EXPECT_GE(f.size.height, 0) << c.layout << " " << c.w << "x" << c.h;
      EXPECT_GE(f.minX(), 0) << c.layout;
      EXPECT_GE(f.minY(), 0) << c.layout;
      EXPECT_LE(f.maxX(), std::max(0.0, c.w)) << c.layout << " " << c.w << "x" << c.h;
      EXPECT_LE(f.maxY(), std::max(0.0, c.h)) << c.layout << " " << c.w << "x" << c.h;
    }
  }
}

// Both an absent layout and an index one past the last of four tiles give the zero rectangle.
TEST(SplitScreenGeometry, NoFrameWithoutALayout) {
  KQSplitScreenModel model;
  EXPECT_EQ(model.splitType, -1);
  EXPECT_EQ(model.getSplitScreenCount(), 0u);
  EXPECT_EQ(model.getVideoItemRect(0), NSRect{});
  model.setSplitScreenData(4, "2x2|1x1");
  EXPECT_EQ(model.getVideoItemRect(4), NSRect{});
}

TEST(SplitScreenGeometry, SplitgeomPrintsTheFrames) {
  EXPECT_EQ(testsupport::ShellOutput(std::string(SPLITGEOM_PATH) + " 4 800x600"),
            "0 (1, 300, 398, 299) origin 0 span 1x1\n"
            "1 (400, 300, 399, 299) origin 1 span 1x1\n"
            "2 (1, 1, 398, 298) origin 2 span 1x1\n"
            "3 (400, 1, 399, 298) origin 3 span 1x1\n");
  // The quotes keep the shell from reading "|" and ";" as a pipe and a command separator.
  EXPECT_EQ(testsupport::ShellOutput(std::string(SPLITGEOM_PATH) + " --string '3x3|1x1;0:3x3,8:1x1' 900x600"),
            "0 (1, 1, 898, 598) origin 0 span 3x3\n"
            "1 (599, 1, 300, 198) origin 8 span 1x1\n");
  // An unknown type, a refused string and a malformed size must each end with a non-zero status;
  // the error text is discarded to keep the test log readable.
  EXPECT_NE(testsupport::Shell(std::string(SPLITGEOM_PATH) + " 5 800x600 2>/dev/null"), 0);
  EXPECT_NE(testsupport::Shell(std::string(SPLITGEOM_PATH) + " --string '17x1|1x1' 800x600 2>/dev/null"), 0);
  EXPECT_NE(testsupport::Shell(std::string(SPLITGEOM_PATH) + " 4 800by600 2>/dev/null"), 0);
}

}  // namespace
