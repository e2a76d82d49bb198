// The board tab's object map: remote objects by id and z-order, deletions, which page a
// redraw shows, one redraw per main-queue turn, and a redraw asked for before the page
// container exists, which never waits for it.
#include <cairo.h>

#include <chrono>
#include <cstdlib>

#include "platform/appkit/Renderer.h"

#include "tests/uiboardtab/BoardTabFixture.h"

namespace boardtab {
namespace {

struct Step {
  enum Kind { kDraw, kDelete, kDrawNothing } kind;
  uint32_t id;
  int32_t zIndex;
  int32_t page;
};

struct MapCase {
  const char* name;
  std::vector<Step> steps;
  int32_t page;                    // the page read back
  bool hasPage;                    // the map holds an array for it
  std::vector<uint32_t> expected;  // its objects in drawing order
  std::vector<uint32_t> shown;     // what the page view shows (page 1 is current)
};

class BoardObjectMap : public BoardTabFixture {};

TEST_F(BoardObjectMap, RemoteEditsAsATable) {
  const std::vector<Step> three = {{Step::kDraw, 1, 1, 1}, {Step::kDraw, 2, 1, 1}, {Step::kDraw, 3, 1, 1}};
  auto with = [&](std::vector<Step> more) {
    std::vector<Step> steps = three;
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
  };
  const MapCase cases[] = {
      {"adding on page 3 with no array makes one", {{Step::kDraw, 7, 1, 3}}, 3, true, {7}, {}},
      {"an existing id at z-index 1 moves last", with({{Step::kDraw, 1, 1, 1}}), 1, true, {2, 3, 1}, {2, 3, 1}},
      {"an existing id at z-index 0 moves first", with({{Step::kDraw, 3, 0, 1}}), 1, true, {3, 1, 2}, {3, 1, 2}},
      {"a new object at z-index 0 goes first", with({{Step::kDraw, 9, 0, 1}}), 1, true, {9, 1, 2, 3}, {9, 1, 2, 3}},
      {"any other z-index appends", with({{Step::kDraw, 2, 5, 1}}), 1, true, {1, 3, 2}, {1, 3, 2}},
      {"deleting an id", with({{Step::kDelete, 2, 0, 1}}), 1, true, {1, 3}, {1, 3}},
      {"deleting an unknown id changes nothing", with({{Step::kDelete, 99, 0, 1}}), 1, true, {1, 2, 3}, {1, 2, 3}},
      {"deleting on a page without an array", {{Step::kDelete, 5, 0, 4}}, 4, false, {}, {}},
      {"a draw without an object", {{Step::kDrawNothing, 0, 0, 1}}, 1, false, {}, {}},
      {"objects of another page are not shown", {{Step::kDraw, 4, 1, 2}, {Step::kDraw, 5, 1, 1}}, 2, true, {4}, {5}},
  };
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    Open();
    for (const Step& step : c.steps) {
      if (step.kind == Step::kDraw) board->onDraw(Obj(step.id, step.zIndex), step.page);
      if (step.kind == Step::kDelete) board->onDelete(step.id, step.page);
      if (step.kind == Step::kDrawNothing) board->onDraw(nullptr, step.page);
    }
    EXPECT_EQ(board->hasPage(c.page), c.hasPage);
    EXPECT_EQ(Ids(board->pageObjects(c.page)), c.expected);
    EXPECT_EQ(Shown(), c.shown);
  }
}

// Each call is one turn of the main queue, as the engine's callbacks arrive.
TEST_F(BoardObjectMap, RedrawsOnlyTheShownPage) {
  struct Case {
    const char* name;
    std::function<void(KQViewWhiteBoardItemCtrl&)> call;
    uint64_t redraws;
  } cases[] = {
      {"an object of page 2 while page 1 shows", [](auto& b) { b.onDraw(Obj(1), 2); }, 0},
      {"a deletion on page 3", [](auto& b) { b.onDelete(1, 3); }, 0},
      {"draw of page 4", [](auto& b) { b.draw(4); }, 0},
      {"an object of page 1", [](auto& b) { b.onDraw(Obj(1), 1); }, 1},
      {"a draw without an object only redraws", [](auto& b) { b.onDraw(nullptr, 1); }, 1},
      {"a deletion of an unknown id still redraws", [](auto& b) { b.onDelete(77, 1); }, 1},
      {"draw of the current page", [](auto& b) { b.draw(-1); }, 1},
  };
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t before = board->redrawCount();
    c.call(*board);
    NSRunLoop::runUntilIdle();
    EXPECT_EQ(board->redrawCount() - before, c.redraws);
  }
}

TEST_F(BoardObjectMap, EditsOfOneTurnRedrawThePageOnce) {
  Open();
  const uint64_t before = board->redrawCount();
  for (uint32_t id = 1; id <= 200; ++id) board->onDraw(Obj(id), 1);
  board->onDelete(100, 1);
  board->onDraw(Obj(1), 1);
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(board->redrawCount() - before, 1u);
  const auto shown = Shown();
  ASSERT_EQ(shown.size(), 199u);
  EXPECT_EQ(shown.front(), 2u);
  EXPECT_EQ(shown.back(), 1u);
  // The next turn's edit is a redraw of its own.
  board->onDraw(Obj(500), 1);
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(board->redrawCount() - before, 2u);
}

TEST_F(BoardObjectMap, DrawBeforeTheContainerReturnsAtOnceAndDrawsWhenItComes) {
  Prepare();
  ASSERT_FALSE(board->containerView);
  const auto start = std::chrono::steady_clock::now();
  board->onDraw(Obj(1), 1);
  board->onDraw(Obj(2, 0), 1);
  board->draw(-1);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::milliseconds(20));
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(board->redrawCount(), 0u);
  EXPECT_EQ(Ids(board->pageObjects(1)), (std::vector<uint32_t>{2, 1}));

  board->initItemCtrlView();
  EXPECT_EQ(board->redrawCount(), 1u);
  EXPECT_EQ(Shown(), (std::vector<uint32_t>{2, 1}));
}

TEST_F(BoardObjectMap, ASecondSetUpKeepsTheOneContainer) {
  Open();
  board->onDraw(Obj(3), 1);
  auto first = board->containerView;
  board->initItemCtrlView();
  EXPECT_EQ(board->containerView, first);
  size_t pages = 0;
  for (const auto& sub : board->view_BottomArea->subviews()) pages += std::dynamic_pointer_cast<WBPageContainerView>(sub) ? 1 : 0;
  EXPECT_EQ(pages, 1u);
  EXPECT_EQ(Shown(), (std::vector<uint32_t>{3}));
}

// A set-up again empties the map; the next object on top is no append to what the page
// view showed before.
TEST_F(BoardObjectMap, ASecondSetUpStartsThePageAfresh) {
  Open();
  board->onDraw(Obj(1), 1);
  board->onDraw(Obj(2), 1);
  ASSERT_EQ(Shown(), (std::vector<uint32_t>{1, 2}));
  Prepare();
  board->initItemCtrlView();
  board->onDraw(Obj(3), 1);
  EXPECT_EQ(Ids(board->pageObjects(1)), (std::vector<uint32_t>{3}));
  EXPECT_EQ(Shown(), (std::vector<uint32_t>{3}));
}

// The page view as the window draws it, at zoom 1.
std::vector<uint32_t> PagePixels(KQViewWhiteBoardItemCtrl& board) {
  NSRunLoop::runUntilIdle();
  auto& page = *board.containerView->view_Page;
  const int w = int(page.bounds().size.width), h = int(page.bounds().size.height);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  Renderer::drawViewBounds(page, cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  std::vector<uint32_t> pixels;
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface));
    pixels.insert(pixels.end(), row, row + w);
  }
  cairo_surface_destroy(surface);
  return pixels;
}

int WorstChannel(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size()) return 256;
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i)
    for (int shift = 0; shift < 32; shift += 8)
      worst = std::max(worst, std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)));
  return worst;
}

std::shared_ptr<WBPencilGraphics> Stroke(uint32_t id, double x, double y, double r, double g, double b) {
  auto obj = Obj(id);
  obj->m_point = {{x, y}, {x + 80, y + 30}, {x + 20, y + 90}};
  obj->m_point_width = 6;
  obj->m_point_color = NSColor::colorWithRGBA(r, g, b, 1);
  return obj;
}

// Turns that only add objects on top hand over just those, and the page view draws them
// over its kept picture; the page looks as when drawn whole.
TEST_F(BoardObjectMap, ObjectsAddedOnTopDrawAsTheWholePage) {
  Open();
  board->onDraw(Stroke(1, 10, 10, 1, 0, 0), 1);
  PagePixels(*board);
  const uint64_t first = board->redrawCount();
  for (uint32_t id = 2; id <= 40; ++id) {
    board->onDraw(Stroke(id, 10.0 * id, 5.0 * id, 0, id / 40.0, 1 - id / 40.0), 1);
    if (id % 4 == 0) PagePixels(*board);  // drawn between turns, as the window does
  }
  board->onDraw(Stroke(41, 300, 300, 0.2, 0.2, 0.2), 1);
  const auto appended = PagePixels(*board);
  EXPECT_GT(board->redrawCount(), first);
  EXPECT_EQ(Shown().size(), 41u);
  board->draw(-1);  // the whole page again
  EXPECT_LE(WorstChannel(appended, PagePixels(*board)), 1);
  // A replaced object is no append: the page is handed over whole, in the map's order.
  board->onDraw(Stroke(5, 500, 500, 0, 0, 0), 1);
  board->onDraw(Stroke(42, 520, 40, 1, 1, 0), 1);
  const auto mixed = PagePixels(*board);
  EXPECT_EQ(Shown().back(), 42u);
  EXPECT_EQ(Shown()[Shown().size() - 2], 5u);
  board->draw(-1);
  EXPECT_LE(WorstChannel(mixed, PagePixels(*board)), 1);
}

// The page view's reports go out through the tab's callbacks and land in the map.
TEST_F(BoardObjectMap, LocalEditsLeaveAndLandInTheMap) {
  Open();
  std::vector<std::string> out;
  board->addObjectBlock = [&](uint32_t wb, uint32_t page, const std::shared_ptr<WBGraphicsObj>& obj) {
    out.push_back("add " + std::to_string(wb) + " " + std::to_string(page) + " " + std::to_string(obj->m_id));
  };
  board->modifyObjectBlock = [&](uint32_t, uint32_t, const std::shared_ptr<WBGraphicsObj>& obj) {
    out.push_back("modify " + std::to_string(obj->m_id));
  };
  board->delObjectBlock = [&](uint32_t, uint32_t, uint32_t id) { out.push_back("delete " + std::to_string(id)); };
  auto container = board->containerView;
  container->addObjectBlock(kBoard, 2, Obj(11));
  container->addObjectBlock(kBoard, 2, Obj(12));
  auto changed = Obj(11);
  changed->m_point = {{1, 1}, {2, 2}};
  container->modifyObjectBlock(kBoard, 2, changed);
  container->delObjectBlock(kBoard, 2, 12);
  container->modifyObjectBlock(kBoard, 7, Obj(1));  // no array: nothing
  EXPECT_EQ(out, (std::vector<std::string>{"add 42 2 11", "add 42 2 12", "modify 11", "delete 12", "modify 1"}));
  const auto objects = board->pageObjects(2);
  ASSERT_EQ(Ids(objects), (std::vector<uint32_t>{11}));
  EXPECT_EQ(objects[0], changed);
  EXPECT_FALSE(board->hasPage(7));
}

// Without the engine nothing stamps a local object's id: every stroke keeps id 0, and each
// stays on the page when it is drawn whole again.
TEST_F(BoardObjectMap, LocalObjectsWithoutAnIdAllStay) {
  Open();
  auto container = board->containerView;
  container->addObjectBlock(kBoard, 1, Obj(0));
  container->addObjectBlock(kBoard, 1, Obj(0));
  container->addObjectBlock(kBoard, 1, Obj(0));
  EXPECT_EQ(Ids(board->pageObjects(1)), (std::vector<uint32_t>{0, 0, 0}));
  board->onDraw(Obj(7), 1);
  board->draw(-1);
  EXPECT_EQ(Shown(), (std::vector<uint32_t>{0, 0, 0, 7}));
  // A remote object of id 0 still replaces the one the engine sent before.
  board->onDraw(Obj(0), 2);
  board->onDraw(Obj(0), 2);
  EXPECT_EQ(Ids(board->pageObjects(2)), (std::vector<uint32_t>{0}));
}

}  // namespace
}  // namespace boardtab
