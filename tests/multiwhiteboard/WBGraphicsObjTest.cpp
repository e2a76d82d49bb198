// Graphics objects: handles, defaults, copies and fresh ids.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/WClock.h"
#include "multiwhiteboard/WBGraphicsObj.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace wbobj_test {

using namespace multiwhiteboard;

struct HandleCase {
  WBPoint a, b;
  std::vector<WBPoint> handles;
};

TEST(WBPlaneHandles, CornersGiveClockwiseHandlesOfTheNormalisedRectangle) {
  const HandleCase cases[] = {
      {{100, 50}, {20, 10}, {{20, 10}, {60, 10}, {100, 10}, {100, 30}, {100, 50}, {60, 50}, {20, 50}, {20, 30}}},
      {{0, 0}, {5, 3}, {{0, 0}, {2, 0}, {5, 0}, {5, 1}, {5, 3}, {2, 3}, {0, 3}, {0, 1}}},
      // Middles round toward zero from the left and top, also below zero.
      {{-5, -3}, {0, 0}, {{-5, -3}, {-3, -3}, {0, -3}, {0, -2}, {0, 0}, {-3, 0}, {-5, 0}, {-5, -2}}},
      {{7, 7}, {7, 7}, {{7, 7}, {7, 7}, {7, 7}, {7, 7}, {7, 7}, {7, 7}, {7, 7}, {7, 7}}},
      // Far-apart corners do not overflow the middle.
      {{INT32_MIN, 0}, {INT32_MAX, 2}, {{INT32_MIN, 0}, {-1, 0}, {INT32_MAX, 0}, {INT32_MAX, 1}, {INT32_MAX, 2}, {-1, 2}, {INT32_MIN, 2}, {INT32_MIN, 1}}},
  };
  for (const auto& c : cases) {
    WBRectGraphics rect;
    rect.SetRect(c.a.x, c.a.y, c.b.x, c.b.y);
    EXPECT_EQ(rect.m_point, c.handles) << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y;
  }
}

TEST(WBGraphicsObjCreate, TypesOneToTenOnlyWithTheirClassAndDefaults) {
  for (uint32_t type = 0; type < 20; ++type) {
    std::unique_ptr<WBGraphicsObj> obj(CreateWBGraphicsObj(type));
    if (type < 1 || type > 10) {
      EXPECT_EQ(obj, nullptr) << type;
      continue;
    }
    ASSERT_NE(obj, nullptr) << type;
    EXPECT_EQ(obj->m_obj_type, type);
    auto* p = dynamic_cast<WBPointGraphics*>(obj.get());
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->m_point.empty());
    EXPECT_EQ(p->m_point_width, 8);
    EXPECT_EQ(p->m_point_color, 0x00FF00u);
    if (auto* plane = dynamic_cast<WBPlaneGraphics*>(obj.get())) {
      EXPECT_EQ(plane->m_brush_color, 0x00FF00u);
      EXPECT_EQ(plane->m_fill_mode, 0);
      EXPECT_EQ(plane->m_brush_style, 0);
    }
  }
  std::unique_ptr<WBGraphicsObj> picture(CreateWBGraphicsObj(WB_OBJ_PICTURE));
  EXPECT_NE(static_cast<WBPictureGraphics*>(picture.get())->m_file_guid, GUID{});
  EXPECT_EQ(WBPictureGraphics().m_file_guid, GUID{});
}

TEST(WBGraphicsObjDefaults, FontIsSongAtHeightMinus24) {
  WBLogFont font;
  GetDefaultFont(&font);
  EXPECT_EQ(font.lfHeight, -24);
  EXPECT_EQ(font.lfWeight, 400);
  EXPECT_EQ(font.lfPitchAndFamily, 48);
  EXPECT_STREQ(font.lfFaceName, "\xE5\xAE\x8B\xE4\xBD\x93");
  GetDefaultFont(nullptr);
  uint32_t colour = 1;
  GetDefaultTextColor(&colour);
  EXPECT_EQ(colour, 0u);
  GetDefaultLineColor(&colour);
  EXPECT_EQ(colour, 0x00FF00u);
  WBTextGraphics text;
  EXPECT_STREQ(text.m_text_font.lfFaceName, font.lfFaceName);
}

TEST(WBGraphicsObjCopy, CopiesTheFieldsOfTheDestinationsClassOnly) {
  WBTextGraphics src;
  src.SetRect(1, 2, 30, 40);
  src.m_text = "hello";
  src.m_text_color = 0x123456;
  src.m_line_style = 3;
  src.m_brush_style = 2;
  WBTextGraphics dst;
  EXPECT_EQ(CopyWBGraphicsObj(&dst, &src), &dst);
  EXPECT_EQ(dst.m_id, src.m_id);
  EXPECT_EQ(dst.m_text, "hello");
  EXPECT_EQ(dst.m_point, src.m_point);
  EXPECT_EQ(dst.m_text_color, 0x123456u);
  EXPECT_EQ(dst.m_brush_style, 2);

  // A rectangle is no text: nothing is copied.
  WBRectGraphics rect;
  const uint32_t rectId = rect.m_id;
  CopyWBGraphicsObj(&rect, &src);
  EXPECT_EQ(rect.m_id, rectId);
  EXPECT_TRUE(rect.m_point.empty());

  WBPictureGraphics pa, pb;
  pa.m_file_name = "a.png";
  pa.m_file_guid.Data1 = 7;
  pa.m_file_stream_length = 99;
  CopyWBGraphicsObj(&pb, &pa);
  EXPECT_EQ(pb.m_file_name, "a.png");
  EXPECT_EQ(pb.m_file_guid.Data1, 7u);
  EXPECT_EQ(pb.m_file_stream_length, 99u);
  EXPECT_EQ(CopyWBGraphicsObj(nullptr, &pa), nullptr);
  EXPECT_EQ(CopyWBGraphicsObj(&pb, nullptr), &pb);
}

struct CountCase {
  uint32_t type;
  size_t points;
  bool valid;
};

TEST(WBGraphicsObjPointCount, ByFamily) {
  const CountCase cases[] = {
      {WB_OBJ_BEELINE, 1, false}, {WB_OBJ_BEELINE, 2, true}, {WB_OBJ_PENCIL, 500, true},
      {WB_OBJ_RECT, 7, false},    {WB_OBJ_RECT, 8, true},    {WB_OBJ_RECT, 9, false},
      {WB_OBJ_TEXT, 8, true},     {WB_OBJ_PICTURE, 2, false}, {WB_OBJ_HAND, 0, false},
      {WB_OBJ_HAND, 1, true},
  };
  for (const auto& c : cases) {
    std::unique_ptr<WBGraphicsObj> obj(CreateWBGraphicsObj(c.type));
    static_cast<WBPointGraphics*>(obj.get())->m_point.resize(c.points);
    EXPECT_EQ(HasValidPointCount(obj.get()), c.valid) << c.type << " with " << c.points;
  }
  WBPlaneGraphics plane;
  plane.m_point.resize(2);
  EXPECT_TRUE(HasValidPointCount(&plane));
  WBGraphicsObj* none = nullptr;
  EXPECT_FALSE(HasValidPointCount(none));
}

// The counter part of the id the next object gets, read where the clock stands still.
uint32_t NextCounter() {
  for (;;) {
    const uint32_t before = WBASELIB::WGetTickCount();
    const uint32_t id = NextWBObjectId();
    if (WBASELIB::WGetTickCount() == before) return id - 0x27100000u - (before << 16);
  }
}

TEST(WBObjectIdProbe, PrintsTheCounterOfAFreshProcess) { std::printf("counter %u\n", NextCounter()); }

TEST(WBObjectIds, ConsecutiveInOneMillisecondDifferByOne) {
  const uint32_t a = NextCounter();
  const uint32_t b = NextCounter();
  EXPECT_EQ(b, a + 1);
}

TEST(WBObjectIds, ThreadsNeverDrawTheSameCounter) {
  constexpr int kThreads = 4, kEach = 5000;
  std::vector<std::vector<uint32_t>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&seen, t] {
      for (int i = 0; i < kEach; ++i) seen[t].push_back(NextCounter());
    });
  }
  for (auto& th : threads) th.join();
  std::vector<uint32_t> all;
  for (auto& s : seen) all.insert(all.end(), s.begin(), s.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

// Two clients started at once must not number their objects alike.
TEST(WBObjectIds, TwoProcessesStartTheirCountersApart) {
  testsupport::TempDir dir;
  std::vector<uint32_t> counters;
  for (int i = 0; i < 2; ++i) {
    const std::string log = dir / ("probe" + std::to_string(i));
    testsupport::ChildProcess child({"/proc/self/exe", "--gtest_filter=WBObjectIdProbe.*"}, log);
    ASSERT_EQ(child.Wait(20000), 0);
    const std::string out = testsupport::ReadFile(log);
    const size_t at = out.find("counter ");
    ASSERT_NE(at, std::string::npos) << out;
    counters.push_back(static_cast<uint32_t>(std::stoul(out.substr(at + 8))));
  }
  EXPECT_NE(counters[0], counters[1]);
}

}  // namespace wbobj_test
