// The container's layout, zoom and fit, scrolling in percent both ways, page change and
// rotation.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/appkit/NSBitmapImageRep.h"
#include "platform/appkit/Renderer.h"
#include "tests/uiwbpage/PageFixture.h"

namespace testsupport {
namespace {

// Drives one page container through zooming, scrolling, page changes, rotation and drawing, then
// reads back frames, offsets and the reports it sends out. Each test starts with Open, which sets
// the page size and, when given a second size, the viewport; the expectations otherwise count on
// 1000 by 800. Offsets are in document coordinates with y growing upwards, so y 0 is the bottom
// and the top sits at document height minus 800. Part of the container's work is deferred, so
// tests run the loop until idle, or advance its clock, before reading the result.
class PageContainer : public PageFixture {
 protected:
  NSPoint Offset() const { return container->scrollView_WB->contentView()->bounds().origin; }
  // Running until idle does not wait out the 200 millisecond scroll to the top left that follows a
  // zoom; tests that depend on it advance the clock themselves.
  void Zoom(double v) {
    container->setScale(v);
    NSRunLoop::runUntilIdle();
  }
};

TEST_F(PageContainer, LayoutCentresTheZoomedPageAtTheTopWithTheScrollersItNeeds) {
  struct Row {
    const char* what;
    NSSize page;
    bool horizontal, vertical;
  } rows[] = {{"small", {400, 300}, false, false},
              {"wider", {1600, 300}, true, false},
              {"taller", {400, 1600}, false, true},
              {"both", {1600, 1600}, true, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Open(row.page);
    const NSRect doc = container->view_ScrollViewDocument->frame();
    // The document is never smaller than the viewport: a 400 by 300 page still gets 1000 by 800,
    // and a 1600 by 300 page gets 1600 by 800.
    EXPECT_EQ(doc.size, (NSSize{std::max(1000.0, row.page.width), std::max(800.0, row.page.height)}));
    EXPECT_EQ(container->scrollView_WB->hasHorizontalScroller(), row.horizontal);
    EXPECT_EQ(container->scrollView_WB->hasVerticalScroller(), row.vertical);
    const NSRect frame = page->frame();
    EXPECT_EQ(frame.size, row.page);
    // A 400 wide page in the 1000 wide document starts at x 300; a 1600 wide one fills its
    // document and starts at 0.
    EXPECT_EQ(frame.origin.x, (doc.size.width - row.page.width) / 2);
    EXPECT_EQ(frame.maxY(), doc.size.height);  // its top on the document's top
    // The visible area starts at the document's top.
    EXPECT_EQ(Offset().y + 800, doc.size.height);
  }
}

TEST_F(PageContainer, FitWidthAndFitPageAndTheirCoreSpellings) {
  Open({1600, 900}, {802, 600});
  for (double fitWidth : {7.0, -0.01}) {
    // Back to 1 first, so the second spelling has to compute 0.5 again instead of finding it
    // already in force.
    Zoom(1);
    Zoom(fitWidth);
    // Fit width leaves 2 points of the viewport unused: (802 - 2) / 1600 = 0.5.
    EXPECT_EQ(container->float_Scale, 0.5) << fitWidth;
    EXPECT_EQ(page->frame().size, (NSSize{800, 450}));
    EXPECT_EQ(page->scale, 0.5);
  }
  Open({1600, 900}, {800, 600});
  for (double fitPage : {8.0, -0.02}) {
    Zoom(1);
    Zoom(fitPage);
    // Fit page takes the smaller ratio and no margin: 800 / 1600 = 0.5 against 600 / 900 = 0.67.
    EXPECT_EQ(container->float_Scale, 0.5) << fitPage;
  }
}

// With a width of 0 the fit ratio would divide by zero, so the scale stays at 1.
TEST_F(PageContainer, FitOnAPageWithAZeroSideChangesNothing) {
  Open({0, 900});
  Zoom(7);
  Zoom(8);
  EXPECT_EQ(container->float_Scale, 1);
}

TEST_F(PageContainer, TheFactorInForceChangesNothingAndDoesNotScroll) {
  Open({800, 3000});
  Zoom(2);
  // Lets the first zoom's delayed scroll finish; otherwise it would fire later and move the
  // position set next.
  NSRunLoop::advance(300);
  container->view_ScrollViewDocument->scrollPoint({0, 1000});
  const NSPoint before = Offset();
  Zoom(2);
  NSRunLoop::advance(300);
  EXPECT_EQ(Offset(), before);
  EXPECT_EQ(container->float_Scale, 2);
}

TEST_F(PageContainer, AZoomScrollsToTheTopLeft200MillisecondsLater) {
  Open({2000, 3000});
  container->view_ScrollViewDocument->scrollPoint({300, 500});
  Zoom(1.5);
  // The zoomed document is 4500 high, so its top is at offset 3700.
  const double top = container->view_ScrollViewDocument->bounds().size.height - 800;
  EXPECT_NE(Offset(), (NSPoint{0, top}));
  NSRunLoop::advance(200);
  EXPECT_EQ(Offset(), (NSPoint{0, top}));
}

TEST_F(PageContainer, UnusableZoomsChangeNothing) {
  Open({800, 1024});
  Zoom(1.5);
  const NSRect frame = page->frame();
  // -1 is not one of the negative fit spellings, -0.01 and -0.02, so it counts as an unusable
  // factor.
  for (double v : {0.0, -1.0, std::nan("")}) {
    Zoom(v);
    EXPECT_EQ(container->float_Scale, 1.5) << v;
    EXPECT_EQ(page->frame(), frame) << v;
    EXPECT_EQ(page->scale, 1.5) << v;
  }
  // Too large a factor is clamped to the maximum, not ignored like the ones above.
  Zoom(1000);
  EXPECT_EQ(container->float_Scale, WBPageItemView::kMaxScale);
}

TEST_F(PageContainer, ScrollPositionsInPercent) {
  Open({2000, 3000});
  const NSSize doc = container->view_ScrollViewDocument->bounds().size;
  container->SetScrollPosition(7, 0, 0);
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(Offset(), (NSPoint{0, doc.height - 800}));  // the top
  container->SetScrollPosition(7, 100, 0);
  NSRunLoop::runUntilIdle();
  // The offset stops at 2000 - 1000 = 1000, since the viewport must stay inside the document.
  EXPECT_EQ(Offset().x, doc.width - 1000);  // stops at the right edge
  container->SetScrollPosition(7, 0, 100);
  NSRunLoop::runUntilIdle();
  // Vertical percentages run downwards from the top, against the document's y axis: 0 gives offset
  // 2200 and 100 gives 0.
  EXPECT_EQ(Offset().y, 0);  // the bottom
}

TEST_F(PageContainer, AUserScrollsPercentagesAppliedBackGiveItsPosition) {
  Open({2000, 3000});
  std::vector<NSPoint> reported;
  container->setSetScrollBlock([&](uint32_t id, NSPoint percent) {
    EXPECT_EQ(id, 7u);
    reported.push_back(percent);
  });
  for (NSPoint offset : {NSPoint{0, 2100}, NSPoint{333, 1234}, NSPoint{1000, 17}}) {
    reported.clear();
    container->scrollView_WB->beginLiveScroll();
    container->scrollView_WB->liveScrollTo(offset);
    container->scrollView_WB->endLiveScroll();
    ASSERT_FALSE(reported.empty());
    // Compares with where the view really landed, then scrolls away so that only the applied
    // percentages can bring it back.
    const NSPoint at = Offset();
    container->view_ScrollViewDocument->scrollPoint({0, 0});
    container->SetScrollPosition(7, reported.back().x, reported.back().y);
    NSRunLoop::runUntilIdle();
    EXPECT_TRUE(Near(Offset(), at, 1.0)) << offset.x << "," << offset.y;
  }
}

TEST_F(PageContainer, NoScrollReportWhileTheDocumentHasNoSize) {
  // The viewport must be zero too, because the document takes at least the viewport's size.
  Open({0, 0}, {0, 0});
  int reportsMade = 0;
  container->setSetScrollBlock([&](uint32_t, NSPoint) { ++reportsMade; });
  container->didScrollToPositon();
  EXPECT_EQ(reportsMade, 0);
}

TEST_F(PageContainer, PageChangeKeepsAtLeastPageOne) {
  Open({800, 1024});
  // Naming std::pair once fixes the element type for the bare braces after it.
  for (auto [asked, shown] : {std::pair{5, 5}, {0, 1}, {-3, 1}}) {
    container->SetCurPage(7, asked);
    EXPECT_EQ(page->int_Page, shown) << asked;
  }
}

TEST_F(PageContainer, ReDrawHandsTheViewCopies) {
  Open({800, 1024});
  auto line = MakeObject<WBBeeLineGraphics>(3, {{1, 2}, {3, 4}});
  EXPECT_TRUE(container->reDraw({line}));
  NSRunLoop::runUntilIdle();
  ASSERT_EQ(page->pageObjs.size(), 1u);
  // A different pointer with equal id and points shows that the page holds its own object, not the
  // caller's.
  EXPECT_NE(page->pageObjs[0], line);
  EXPECT_EQ(page->pageObjs[0]->m_id, 3u);
  EXPECT_EQ(static_cast<WBPointGraphics&>(*page->pageObjs[0]).m_point, line->m_point);
}

// The call reports success for every angle, yet the frame must not change.
TEST_F(PageContainer, RotationAnswersYesAndThePageStaysUpright) {
  Open({800, 1024});
  const NSRect frame = page->frame();
  for (int angle : {90, -90, 180, 270}) {
    EXPECT_TRUE(container->RotateWithAngle(angle));
    EXPECT_EQ(page->frame(), frame);
  }
}

TEST_F(PageContainer, ReportsOfThePageReachTheOwner) {
  Open({800, 1024});
  Stroke(3, {{10, 10}, {20, 20}});
  Place({MakeObject<WBPencilGraphics>(4, {{10, 10}, {20, 20}})});
  // The point 15,15 lies on the placed object's segment, so the delete names id 4; Place itself
  // adds no report.
  Stroke(14, {{15, 15}});
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].kind, "add");
  EXPECT_EQ(reports[1].kind, "delete");
  EXPECT_EQ(reports[1].objId, 4u);
}

}  // namespace
}  // namespace testsupport

namespace testsupport {
namespace {

// Sizes, points and positions another participant sent, unusable or huge: the page lays
// out, scrolls, draws and refuses to export them without harm.
TEST_F(PageContainer, SizesAndPointsFromOutsideThatCannotBeShownDoNoHarm) {
  const double inf = HUGE_VAL, nan = std::nan("");
  // 3e9 is finite but above the int32 maximum of 2147483647, which matters for the integer sizes
  // read below.
  for (NSSize size : {NSSize{nan, nan}, NSSize{-100, 50}, NSSize{1e12, 1e12}, NSSize{inf, 10}, NSSize{3e9, 0.5}}) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    Open(size);
    for (double v : {7.0, 8.0, 0.5, 16.0}) Zoom(v);
    container->setIndicator({nan, inf});
    // 1e308 is close to the largest double, so scaling it by a document size can overflow to
    // infinity.
    container->SetScrollPosition(7, 1e308, -1e308);
    container->SetScrollPosition(7, -50, 250);
    container->SetCurZoom(7, 2000000000);
    NSRunLoop::runUntilIdle();
    container->didScrollToPositon();
    // Rendering is the step under test; the returned surface is destroyed at once so the loop does
    // not leak it.
    cairo_surface_destroy(Renderer::renderWindow(*window));
    EXPECT_FALSE(page->getImage());
    // Starting at -1 makes the checks fail if GetViewSize leaves an output unwritten.
    int32_t w = -1, h = -1;
    container->GetViewSize(7, &w, &h);
    EXPECT_GE(w, 0);
    EXPECT_GE(h, 0);
  }
}

}  // namespace
}  // namespace testsupport
