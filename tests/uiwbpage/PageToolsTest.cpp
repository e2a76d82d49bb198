// What each mark tool makes of a click and a drag, the text box, the eraser, selection
// and moving, pictures, the indicator and the cursors.
#include <gtest/gtest.h>
#include <cairo.h>

#include <cmath>
#include <thread>

#include "platform/appkit/NSCursor.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSValue.h"
#include "tests/uiwbpage/PageFixture.h"

namespace testsupport {
namespace {

using Points = std::vector<NSPoint>;

// Feeds mouse events and direct calls to one 800 by 1024 page and checks what it keeps in its
// list, what it reports and what it shows. A press, its drags and its release pass through the
// fixture to the page, which acts by the tool's current type. Reports gather in order in the
// fixture, so tests clear them between cases. New objects carry id 0 until acknowledged, and Place
// stands in for the core by putting objects with ids on the page. Values set through the page's
// setters can be read only after the run loop has run.
class PageTools : public PageFixture {
 protected:
  void SetUp() override {
    PageFixture::SetUp();
    Open({800, 1024});
  }
  const Points& PointsOf(const std::shared_ptr<WBGraphicsObj>& obj) {
    // The cast is unchecked, so the caller must pass an object whose class derives from
    // WBPointGraphics.
    return static_cast<WBPointGraphics&>(*obj).m_point;
  }
};

TEST_F(PageTools, EachToolReportsAClickAndADragAsItsObjectNeeds) {
  const NSPoint click{200, 300};
  const Points drag{{10, 20}, {50, 40}, {30, 90}, {90, 100}};
  // Shapes keep eight points: the corners and the middles of the sides, going round from the
  // smallest corner. Only the first and last points of the drag count: from (10, 20) and (90, 100)
  // come the middles x = 50 and y = 60.
  const Points box{{10, 20}, {50, 20}, {90, 20}, {90, 60}, {90, 100}, {50, 100}, {10, 100}, {10, 60}};
  struct Row {
    // Lines keep two ends even for a click, freehand strokes keep the single point, and the shapes
    // report an object with no points at all.
    int64_t code;
    Points clicked;  // what a click without drag reports
    Points dragged;  // what the drag reports
  } rows[] = {
      {1, {click, click}, {drag.front(), drag.back()}},
      {2, {click, click}, {drag.front(), drag.back()}},
      {3, {click}, drag},
      {4, {click}, drag},
      {5, {}, box},
      {6, {}, box},
      {7, {}, box},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("tool " + std::to_string(row.code));
    reports.clear();
    tool.width = 6;
    // With one point, Stroke presses and releases there and sends no drag.
    Stroke(row.code, {click});
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].kind, "add");
    EXPECT_EQ(reports[0].wbId, 7u);
    EXPECT_EQ(reports[0].page, 1);
    EXPECT_EQ(reports[0].obj->m_obj_type, row.code);
    EXPECT_EQ(reports[0].obj->m_id, 0u);
    EXPECT_EQ(static_cast<WBPointGraphics&>(*reports[0].obj).m_point_width, 6);
    EXPECT_EQ(PointsOf(reports[0].obj), row.clicked);
    Stroke(row.code, drag);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(PointsOf(reports[1].obj), row.dragged);
    // The pointers are compared: the report carries the very object on the page, not a copy. It is
    // the last one because objects of earlier rows stay in the list.
    EXPECT_EQ(reports[1].obj, page->pageObjs.back());
  }
}

TEST_F(PageTools, ShapesTakeTheFillOfTheMarkTool) {
  tool.fill = 2;
  tool.brush = NSColor::colorWithRGBA(0, 1, 1, 1);
  Stroke(5, {{10, 10}, {60, 60}});
  ASSERT_EQ(reports.size(), 1u);
  auto& rect = static_cast<WBRectGraphics&>(*reports[0].obj);
  EXPECT_EQ(rect.m_fill_mode, 2);
  EXPECT_TRUE(rect.m_brush_color->isEqual(tool.brush.get()));
  // The outline colour comes from the tool's stroke setting, apart from the brush that fills the
  // shape.
  EXPECT_TRUE(rect.m_point_color->isEqual(tool.stroke.get()));
}

TEST_F(PageTools, TextClickLeavesNothingAndNoField) {
  Stroke(8, {{100, 100}});
  EXPECT_TRUE(reports.empty());
  EXPECT_TRUE(page->pageObjs.empty());
  // Either outcome will do: no field at all, or one that is no longer in any view.
  EXPECT_TRUE(!page->textFiled || !page->textFiled->superview());
}

TEST_F(PageTools, TextBoxDraggedAnyWayGetsTheNormalisedBox) {
  const NSRect expected = NSMakeRect(100, 100, 200, 80);
  // The same box is drawn between its corners in all four directions. The field of one pass is
  // still open when the next begins, and being empty it is dropped without a report.
  const std::vector<Points> drags = {
      {{100, 100}, {300, 180}}, {{300, 180}, {100, 100}}, {{300, 100}, {100, 180}}, {{100, 180}, {300, 100}}};
  for (const Points& drag : drags) {
    SCOPED_TRACE(drag.front().x);
    Stroke(8, drag);
    ASSERT_TRUE(page->textFiled);
    EXPECT_EQ(page->textFiled->superview(), page);
    EXPECT_EQ(page->textFiled->frame(), expected);
    // The object behind the field already has its box here, although nothing is reported until
    // editing ends.
    EXPECT_EQ(PointsOf(page->pageObjs.back()), WBPageItemView::pointsArrWithRect(expected));
    EXPECT_EQ(page->textFiled->font()->pointSize(), tool.textFont->pointSize());
    EXPECT_TRUE(reports.empty());
  }
}

TEST_F(PageTools, TextIsReportedAtTheEndOfEditingAndEmptyTextIsNot) {
  Stroke(8, {{100, 100}, {300, 180}});
  page->textFiled->setStringValue("");
  page->controlTextDidEndEditing(NSNotification("", page->textFiled, nullptr));
  EXPECT_TRUE(reports.empty());
  // The field is let go whether or not there was text to report, so the next drag starts a new
  // one.
  EXPECT_FALSE(page->textFiled);

  Stroke(8, {{100, 300}, {300, 380}});
  page->textFiled->setStringValue("Hello board");
  page->controlTextDidEndEditing(NSNotification("", page->textFiled, nullptr));
  ASSERT_EQ(reports.size(), 1u);
  auto& text = static_cast<WBTextGraphics&>(*reports[0].obj);
  EXPECT_EQ(text.m_obj_type, 8);
  ASSERT_TRUE(text.m_text);
  EXPECT_EQ(text.m_text->utf8(), "Hello board");
  EXPECT_EQ(text.m_fontSize, 20);
  EXPECT_FALSE(page->textFiled);
}

TEST_F(PageTools, TextOutgrowingItsBoxEnlargesTheFieldAndThePointsFollow) {
  Stroke(8, {{100, 100}, {220, 130}});
  // A pointer of the test's own keeps the field alive for the checks below, whatever the page does
  // with its member.
  auto field = page->textFiled;
  ASSERT_TRUE(field);
  field->setStringValue("a line of text that wraps over several lines in a narrow box");
  page->controlTextDidChange(NSNotification("", field, nullptr));
  // The box was drawn 120 by 30. The text needs more lines than that holds, so the height grows
  // while the origin stays put, and the object's eight points are worked out again from the new
  // frame.
  EXPECT_GT(field->frame().size.height, 30);
  EXPECT_EQ(field->frame().origin, (NSPoint{100, 100}));
  EXPECT_EQ(PointsOf(page->pageObjs.back()), WBPageItemView::pointsArrWithRect(field->frame()));
  EXPECT_TRUE(reports.empty());
}

// Another participant's edit replaces the page's list while the local user is still drawing
// or typing: the local stroke and text keep their own object, and the other's stay as sent.
TEST_F(PageTools, APageReplacedDuringAStrokeOrTextLeavesTheOthersObjectsAlone) {
  const Points theirs{{400, 400}, {500, 450}, {600, 400}};
  for (int64_t code : {1, 3, 5}) {
    SCOPED_TRACE(code);
    reports.clear();
    Place({});
    tool.type = code;
    Mouse(NSEventType::kLeftMouseDown, {10, 10});
    Mouse(NSEventType::kLeftMouseDragged, {20, 20});
    // The list is replaced between two drags, so the object being drawn is no longer in it. The
    // page must go on with its own object and not with whatever is now last in the list.
    Place({MakeObject<WBPencilGraphics>(5, theirs)});
    Mouse(NSEventType::kLeftMouseDragged, {30, 40});
    Mouse(NSEventType::kLeftMouseUp, {30, 40});
    // Their stroke comes first and the local one is put back after it, so neither is lost and
    // neither appears twice.
    ASSERT_EQ(page->pageObjs.size(), 2u);
    EXPECT_EQ(PointsOf(page->pageObjs[0]), theirs);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].obj->m_id, 0u);
    EXPECT_EQ(reports[0].obj->m_obj_type, code);
    // The stroke still begins at the press made before the replacement, so it was continued and
    // not started afresh.
    EXPECT_EQ(PointsOf(reports[0].obj).front(), (NSPoint{10, 10}));
  }
  reports.clear();
  Place({});
  Stroke(8, {{100, 100}, {300, 180}});
  auto theirText = MakeObject<WBTextGraphics>(6, WBPageItemView::pointsArrWithRect(NSMakeRect(400, 400, 100, 40)));
  theirText->m_text = NSString::from("theirs");
  // The other's text arrives while the local field is open. Growing the field and ending the edit
  // must then change the local text object, not the one that now stands first in the list.
  Place({theirText});
  page->textFiled->setStringValue("a line of text that wraps over several lines in a narrow box of text");
  page->controlTextDidChange(NSNotification("", page->textFiled, nullptr));
  page->controlTextDidEndEditing(NSNotification("", page->textFiled, nullptr));
  EXPECT_EQ(page->pageObjs[0]->m_id, 6u);
  EXPECT_EQ(static_cast<WBTextGraphics&>(*page->pageObjs[0]).m_text->utf8(), "theirs");
  EXPECT_EQ(PointsOf(page->pageObjs[0]), WBPageItemView::pointsArrWithRect(NSMakeRect(400, 400, 100, 40)));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].obj->m_id, 0u);
  EXPECT_EQ(static_cast<WBTextGraphics&>(*reports[0].obj).m_text->utf8().substr(0, 6), "a line");
  EXPECT_EQ(PointsOf(reports[0].obj).front(), (NSPoint{100, 100}));

  // The presenter turns the page under the stroke: it is not carried onto the new page.
  reports.clear();
  tool.type = 3;
  Mouse(NSEventType::kLeftMouseDown, {10, 10});
  // The change of page is what sets this apart from the replaced list above, where the stroke
  // lived on. The loop runs before the next drag so that the new page's list is in place by then.
  container->SetCurPage(7, 2);
  container->reDraw({MakeObject<WBPencilGraphics>(8, theirs)});
  NSRunLoop::runUntilIdle();
  Mouse(NSEventType::kLeftMouseDragged, {30, 40});
  Mouse(NSEventType::kLeftMouseUp, {30, 40});
  ASSERT_EQ(page->pageObjs.size(), 1u);
  EXPECT_EQ(PointsOf(page->pageObjs[0]), theirs);
  // The drag and the release that follow find no stroke to continue, so they add nothing and
  // report nothing.
  EXPECT_TRUE(reports.empty());
}

// ---- Eraser.

TEST_F(PageTools, EraserCrossingABoxAtTenPointsDeletesItOnce) {
  Place({MakeObject<WBRectGraphics>(5, WBPageItemView::pointsArrWithRect(NSMakeRect(100, 100, 200, 100)))});
  Points trail;
  // The trail runs from x 60 to 60 + 13 * 20 = 320, in through the left side at 100 and out
  // through the right one at 300. Several of its points touch the box, but only the first may
  // report it.
  for (int i = 0; i < 14; ++i) trail.push_back({60.0 + i * 20, 150});  // 10 of them inside
  Stroke(14, trail);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].kind, "delete");
  EXPECT_EQ(reports[0].objId, 5u);
  EXPECT_TRUE(page->pageObjs.empty());
}

TEST_F(PageTools, EraserReachIsFifteenPointsFromASegment) {
  // The limit itself still erases: 15 does and 15.5 does not. Vertical segments have rows of their
  // own because they have no finite slope. Past an end, the distance to that end counts. The
  // slanted row moves 12 / sqrt(2), about 8.49, along each axis at right angles to the stroke,
  // which makes exactly 12.
  struct Row {
    const char* what;
    Points line;
    NSPoint trail;
    bool erased;
  } rows[] = {
      {"15 from a horizontal line's middle", {{100, 300}, {300, 300}}, {200, 315}, true},
      {"15.5 from a horizontal line's middle", {{100, 300}, {300, 300}}, {200, 315.5}, false},
      {"10 from a vertical segment's middle", {{500, 100}, {500, 300}}, {510, 200}, true},
      {"10 beyond a vertical segment's end", {{500, 100}, {500, 300}}, {500, 310}, true},
      {"16 from a vertical segment's middle", {{500, 100}, {500, 300}}, {516, 200}, false},
      {"12 from a slanted stroke", {{100, 100}, {200, 200}}, {150 + 12 / std::sqrt(2.0), 150 - 12 / std::sqrt(2.0)}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    reports.clear();
    Place({MakeObject<WBBeeLineGraphics>(9, row.line)});
    // A single trail point suffices: a press and release without a drag erases too.
    Stroke(14, {row.trail});
    EXPECT_EQ(reports.size(), row.erased ? 1u : 0u);
    EXPECT_EQ(page->pageObjs.empty(), row.erased);
  }
}

TEST_F(PageTools, EraserLeavesUnacknowledgedObjectsAndOnePointStrokes) {
  Place({MakeObject<WBPencilGraphics>(0, {{100, 100}, {300, 100}}), MakeObject<WBPencilGraphics>(4, {{200, 100}}),
         MakeObject<WBRectGraphics>(0, WBPageItemView::pointsArrWithRect(NSMakeRect(150, 50, 100, 100)))});
  // The trail runs along the first stroke, over the lone point at (200, 100) and through the
  // rectangle, so nothing here is spared for being out of reach. Objects with id 0 have no id yet
  // that a delete could name.
  Stroke(14, {{150, 100}, {200, 100}, {250, 100}});
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(page->pageObjs.size(), 3u);
}

// ---- Select and move.

TEST_F(PageTools, SelectKeepsReportsAndDeselects) {
  auto back = MakeObject<WBRectGraphics>(1, WBPageItemView::pointsArrWithRect(NSMakeRect(100, 100, 200, 200)));
  auto front = MakeObject<WBRectGraphics>(2, WBPageItemView::pointsArrWithRect(NSMakeRect(150, 150, 200, 200)));
  Place({back, front});
  // The boxes span 100 to 300 and 150 to 350, so (200, 200) lies in both. The search goes from the
  // start of the list, not from the object drawn on top. A first selection changes nothing and so
  // sends no report.
  Stroke(15, {{200, 200}});  // in both: the earlier is picked
  EXPECT_TRUE(page->pageObjs[0]->selected);
  EXPECT_FALSE(page->pageObjs[1]->selected);
  EXPECT_TRUE(reports.empty());

  Stroke(15, {{120, 120}});  // on the selected one: kept and reported again
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].kind, "modify");
  EXPECT_EQ(reports[0].objId, 1u);
  EXPECT_TRUE(page->pageObjs[0]->selected);

  Stroke(15, {{700, 900}});  // on empty page: deselected, still reported
  ASSERT_EQ(reports.size(), 2u);
  // The report names the object that was selected before the click, since nothing lies under (700,
  // 900).
  EXPECT_EQ(reports[1].objId, 1u);
  EXPECT_FALSE(page->pageObjs[0]->selected);
  EXPECT_FALSE(page->pageObjs[1]->selected);
}

TEST_F(PageTools, DragMovesSelectedObjectsByTheTrailsStepsAndSendsOnlyOnRelease) {
  Place({MakeObject<WBPencilGraphics>(3, {{100, 100}, {140, 120}}), MakeObject<WBPencilGraphics>(4, {{400, 400}, {420, 420}})});
  // The stroke rises 20 over 40, so at x = 110 it passes through y = 105, and at the later press,
  // x = 120, through y = 110.
  Stroke(15, {{110, 105}});
  ASSERT_TRUE(page->pageObjs[0]->selected);
  tool.type = 15;
  Mouse(NSEventType::kLeftMouseDown, {120, 110});
  Mouse(NSEventType::kLeftMouseDragged, {130, 115});
  Mouse(NSEventType::kLeftMouseDragged, {150, 125});
  EXPECT_TRUE(reports.empty());
  // The steps (10, 5) and (20, 10) add up to (30, 15), which takes (100, 100) to (130, 115) and
  // (140, 120) to (170, 135). The page shows the move at once, but it is sent only on release.
  EXPECT_EQ(PointsOf(page->pageObjs[0]), (Points{{130, 115}, {170, 135}}));
  EXPECT_EQ(PointsOf(page->pageObjs[1]), (Points{{400, 400}, {420, 420}}));
  Mouse(NSEventType::kLeftMouseUp, {150, 125});
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].objId, 3u);
  // The release is at the last dragged point, so it adds no further step.
  EXPECT_EQ(PointsOf(reports[0].obj), (Points{{130, 115}, {170, 135}}));
}

// ---- Pictures.

std::string WritePng(const std::string& dir, int w, int h) {
  // The size is part of the name, so pictures of different sizes do not overwrite each other.
  // Nothing is painted, as the tests need only a readable file of known size.
  const std::string path = dir + "/pic-" + std::to_string(w) + "x" + std::to_string(h) + ".png";
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_surface_write_to_png(surface, path.c_str());
  cairo_surface_destroy(surface);
  return path;
}

TEST_F(PageTools, PicturesFitThePage) {
  // A picture shrinks by the smaller of the two ratios and keeps its proportions: 2000 by 1000 on
  // a page 1000 wide is halved to 1000 by 500, and 1000 by 2000 on a page 800 high takes 0.4 and
  // becomes 400 by 800. One that already fits is not enlarged.
  struct Row {
    NSSize page;
    int w, h;
    NSSize fitted;
  } rows[] = {{{1000, 1400}, 2000, 1000, {1000, 500}}, {{1200, 800}, 1000, 2000, {400, 800}}, {{1000, 800}, 300, 300, {300, 300}}};
  for (const Row& row : rows) {
    auto view = WBPageItemView::initWithFrameAndWBInfo(NSMakeRect(0, 0, row.page.width, row.page.height), 7);
    const std::string path = WritePng(home.path(), row.w, row.h);
    auto picture = view->pictureGraphicsWithFilePath(path, "{guid}");
    EXPECT_EQ(picture->m_point, WBPageItemView::pointsArrWithRect(NSMakeRect(0, 0, row.fitted.width, row.fitted.height)));
    EXPECT_EQ(picture->m_obj_type, 10);
    EXPECT_EQ(picture->m_file_name->utf8(), path);
    EXPECT_GT(picture->m_file_stream_length, 0u);
    EXPECT_EQ(picture->m_file_guid->utf8(), "{guid}");
    // The call puts the picture into the page's list itself; the caller need not add it.
    EXPECT_EQ(view->pageObjs.back(), picture);
  }
}

TEST_F(PageTools, AnUnreadablePictureHasNoPointsAndIsStillReported) {
  // The tool's addPicture has to be in place before it can be called, and the page sees to that
  // when it is about to draw.
  page->viewWillDraw();
  ASSERT_TRUE(tool.addPicture);
  tool.addPicture(home.path() + "/missing.png", "{g}");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].obj->m_obj_type, 10);
  // Without a readable picture there is no size to fit, so the object goes out with its points
  // left empty.
  EXPECT_TRUE(PointsOf(reports[0].obj).empty());
}

// ---- Indicator, cursors, zoom.

TEST_F(PageTools, IndicatorCentresOnItsPointAndHidesOnARightsChange) {
  EXPECT_TRUE(page->setIndicator({50, 80}));
  NSRunLoop::runUntilIdle();
  // The mark is 12 by 12, so its origin lies 6 before the point on each axis: 50 - 6 = 44 and 80 -
  // 6 = 74.
  EXPECT_EQ(page->imgIndicator->frame(), NSMakeRect(44, 74, 12, 12));
  EXPECT_FALSE(page->imgIndicator->isHidden());
  // Notifications are delivered within the post itself, so no run of the loop is needed before the
  // check. True hides the mark and false brings it back.
  NSNotificationCenter::defaultCenter().postNotification("userRightChangeNotification", NSNumber::numberWithBool(true));
  EXPECT_TRUE(page->imgIndicator->isHidden());
  NSNotificationCenter::defaultCenter().postNotification("userRightChangeNotification", NSNumber::numberWithBool(false));
  EXPECT_FALSE(page->imgIndicator->isHidden());
}

TEST_F(PageTools, CursorFollowsTheTool) {
  struct Row {
    int64_t code;
    NSCursor::Shape shape;
  } rows[] = {{1, NSCursor::Shape::kCrosshair},         {8, NSCursor::Shape::kCrosshair},
              {9, NSCursor::Shape::kOpenHand},          {14, NSCursor::Shape::kDisappearingItem},
              {15, NSCursor::Shape::kResizeUpDown},     {16, NSCursor::Shape::kResizeUpDown}};
  for (const Row& row : rows) {
    tool.type = row.code;
    // The tool is read afresh at each cursor update, so switching tools needs no press to take
    // effect.
    page->cursorUpdate(*NSEvent::mouseEvent(NSEventType::kCursorUpdate, {}, 0, 0, window));
    EXPECT_EQ(NSCursor::currentCursor().shape(), row.shape) << row.code;
  }
}

TEST_F(PageTools, CrossThreadSettersStoreNothingUntilTheMainQueueRuns) {
  auto line = MakeObject<WBBeeLineGraphics>(1, {{0, 0}, {10, 10}});
  // The thread is joined before anything is read, so the old values below mean that the updates
  // are still queued, not that the thread has yet to make them.
  std::thread([&] {
    page->setPageData({line});
    page->setBKColor(NSColor::blackColor());
    page->setIndicator({30, 40});
  }).join();
  EXPECT_TRUE(page->pageObjs.empty());
  // White and a zero point are what a new page starts with.
  EXPECT_TRUE(page->pageColor->isEqual(NSColor::whiteColor().get()));
  EXPECT_EQ(page->pIndicator, (NSPoint{0, 0}));
  NSRunLoop::runUntilIdle();
  ASSERT_EQ(page->pageObjs.size(), 1u);
  EXPECT_TRUE(page->pageColor->isEqual(NSColor::blackColor().get()));
  EXPECT_EQ(page->pIndicator, (NSPoint{30, 40}));
}

TEST_F(PageTools, UnusableZoomIsIgnoredAndLargeOnesAreBounded) {
  const NSRect bounds = page->bounds();
  // None of these can serve as a scale: zero and infinity have no usable inverse, a negative one
  // would mirror the page, and NaN slips through plain range comparisons because they are all
  // false for it.
  for (double s : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
    page->setPageScale(s);
    NSRunLoop::runUntilIdle();
    EXPECT_EQ(page->scale, 1) << s;
    EXPECT_EQ(page->bounds(), bounds) << s;
  }
  // A finite positive scale is brought to the nearest limit and not ignored; had it been ignored,
  // the scale would still be 1.
  page->setPageScale(100);
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(page->scale, WBPageItemView::kMaxScale);
  page->setPageScale(0.001);
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(page->scale, WBPageItemView::kMinScale);
}

// The meeting window is movable by its background: a pen dragged over the page through
// the window's own event routing draws the stroke and leaves the window where it was.
TEST_F(PageTools, ADragThroughAWindowMovableByItsBackgroundDrawsAndLeavesTheWindow) {
  window->setMovableByWindowBackground(true);
  const NSRect before = window->frame();
  const Points drag{{100, 100}, {160, 140}, {220, 180}};
  reports.clear();
  tool.type = 3;
  const auto send = [&](NSEventType type, NSPoint at) {
    // Events go in at the window here, unlike in Mouse, which calls the page directly and would
    // pass even if the window kept the press for moving itself.
    window->sendEvent(*NSEvent::mouseEvent(type, WindowPoint(at), 0, 1, window));
  };
  send(NSEventType::kLeftMouseDown, drag.front());
  for (size_t i = 1; i < drag.size(); ++i) send(NSEventType::kLeftMouseDragged, drag[i]);
  send(NSEventType::kLeftMouseUp, drag.back());
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(window->frame(), before) << "the drag moved the window";
  ASSERT_EQ(reports.size(), 1u) << "the page got no press";
  EXPECT_EQ(reports[0].kind, "add");
  EXPECT_EQ(PointsOf(reports[0].obj).front(), drag.front());
  EXPECT_EQ(PointsOf(reports[0].obj).back(), drag.back());
}

// A window point found from the document view, without the page's own conversion.
TEST_F(PageTools, WindowEventsLandOnTheSamePagePointsAtEveryZoom) {
  for (double zoom : {0.5, 1.0, 2.0}) {
    SCOPED_TRACE(zoom);
    container->setScale(zoom);
    NSRunLoop::runUntilIdle();
    ASSERT_EQ(container->float_Scale, zoom);
    // Zoom changes the page's frame but not its bounds, so an object's points mean the same at
    // every zoom.
    EXPECT_EQ(page->bounds().size, (NSSize{800, 1024}));
    const NSRect frame = page->frame();
    const NSPoint target{200, 300};
    // The document's y grows upwards and the page's downwards from its top edge, hence the
    // subtraction from maxY. At zoom 2 the target (200, 300) lies 400 right of the frame's left
    // edge and 600 below its top.
    const NSPoint inDocument{frame.origin.x + target.x * zoom, frame.maxY() - target.y * zoom};
    const NSPoint inWindow = container->view_ScrollViewDocument->convertPointToView(inDocument, nullptr);
    reports.clear();
    tool.type = 3;
    // WindowPoint is avoided because it uses the page's own conversion: an error made in both
    // directions would cancel out and go unseen.
    page->mouseDown(*NSEvent::mouseEvent(NSEventType::kLeftMouseDown, inWindow, 0, 1, window));
    page->mouseUp(*NSEvent::mouseEvent(NSEventType::kLeftMouseUp, inWindow, 0, 1, window));
    ASSERT_EQ(reports.size(), 1u);
    // The way through the zoomed views is floating-point arithmetic, so a small difference is
    // allowed.
    EXPECT_TRUE(Near(PointsOf(reports[0].obj).front(), target, 1e-6));
  }
}

}  // namespace
}  // namespace testsupport
