// Two participants' containers joined by one whiteboard tab: what A draws, types, inserts,
// erases and moves shows on B, and both pages export to the same pixels.
#include <gtest/gtest.h>
#include <cairo.h>

#include "platform/appkit/NSBitmapImageRep.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "tests/support/FakeWhiteBoardController.h"
#include "tests/uiwbpage/PageFixture.h"

namespace testsupport {
namespace {

// Links two page containers through one shared tab and checks that B ends up with the same objects
// and the same exported picture as A. A's add, modify and delete blocks pass its changes to the
// tab, and the tab redraws both containers, A included, with its list. B has no blocks here, so
// changes flow from A alone. The run loop has to run after a change before B's list is read.
class PageLoopback : public PageFixture {
 protected:
  void SetUp() override {
    PageFixture::SetUp();
    Open({800, 1024});  // A
    otherWindow = NSWindow::make(NSMakeRect(0, 0, 900, 700));
    otherWindow->setContentView(NSView::make(NSMakeRect(0, 0, 900, 700)));
    other = WBPageContainerView::initWithFrameAndWBInfo(otherWindow->contentView(), {800, 1024}, 7);
    // Each lambda holds a plain pointer and keeps nothing alive, so the tab may be used only while
    // both containers exist.
    for (auto* c : {container.get(), other.get()}) tab.Join([c](const FakeWhiteBoardTab::Objects& objects) { return c->reDraw(objects); });
    // These have to follow Open, which creates A's container and gives it blocks that only record
    // into reports.
    container->setAddObjectBlock([this](uint32_t, int32_t pg, const std::shared_ptr<WBGraphicsObj>& obj) { tab.Add(pg, obj); });
    container->setModifyObjectBlock([this](uint32_t, int32_t pg, const std::shared_ptr<WBGraphicsObj>& obj) { tab.Modify(pg, obj); });
    container->setDelObjectBlock([this](uint32_t, int32_t pg, uint32_t id) { tab.Delete(pg, id); });
    NSRunLoop::runUntilIdle();
  }
  void TearDown() override {
    // B goes before its window, and both before the base class runs the loop one last time.
    other.reset();
    otherWindow.reset();
    PageFixture::TearDown();
  }
  static std::vector<uint8_t> Png(WBPageItemView& view) { return view.getImage()->representationPNG(); }

  FakeWhiteBoardTab tab;
  std::shared_ptr<NSWindow> otherWindow;
  std::shared_ptr<WBPageContainerView> other;
};

TEST_F(PageLoopback, WhatADrawsErasesAndMovesShowsOnBAndBothExportAlike) {
  auto& b = *other->view_Page;
  tool.width = 5;
  Stroke(3, {{100, 100}, {150, 120}, {200, 180}});
  tool.type = 5;
  tool.fill = 1;
  Stroke(5, {{300, 300}, {500, 420}});
  Stroke(1, {{50, 700}, {700, 700}});
  Stroke(8, {{100, 800}, {400, 860}});
  page->textFiled->setStringValue("shared text");
  // The end of editing is signalled by hand; that is the moment the typed text becomes an object
  // to send.
  page->controlTextDidEndEditing(NSNotification("", page->textFiled, nullptr));
  cairo_surface_t* png = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 30);
  const std::string picturePath = home.path() + "/pic.png";
  cairo_surface_write_to_png(png, picturePath.c_str());
  cairo_surface_destroy(png);
  // Drawing A's page right before the call directs the tool's addPicture to A, whose blocks reach
  // the tab.
  page->viewWillDraw();
  tool.addPicture(picturePath, "{1-2-3-45-67890ab}");
  NSRunLoop::runUntilIdle();
  ASSERT_EQ(tab.objects(1).size(), 5u);
  ASSERT_EQ(b.pageObjs.size(), 5u);

  // Both trail points are 10 from the line at y 700, while the text box begins at y 800, well out
  // of the eraser's reach.
  Stroke(14, {{50, 690}, {60, 710}});  // erases the straight line
  NSRunLoop::runUntilIdle();
  ASSERT_EQ(b.pageObjs.size(), 4u);
  for (const auto& obj : b.pageObjs) EXPECT_NE(obj->m_obj_type, 1);

  Stroke(15, {{400, 350}});  // selects the rectangle
  tool.type = 15;
  Mouse(NSEventType::kLeftMouseDown, {400, 350});
  Mouse(NSEventType::kLeftMouseDragged, {420, 360});
  Mouse(NSEventType::kLeftMouseUp, {420, 360});
  NSRunLoop::runUntilIdle();
  auto rect = std::find_if(b.pageObjs.begin(), b.pageObjs.end(), [](const auto& o) { return o->m_obj_type == 5; });
  ASSERT_NE(rect, b.pageObjs.end());
  // The drag went by (20, 10), which takes the corner from (300, 300) to (320, 310).
  EXPECT_EQ(static_cast<WBPointGraphics&>(**rect).m_point.front(), (NSPoint{320, 310}));

  ASSERT_EQ(page->pageObjs.size(), b.pageObjs.size());
  for (size_t i = 0; i < b.pageObjs.size(); ++i) {
    EXPECT_EQ(page->pageObjs[i]->m_id, b.pageObjs[i]->m_id);
    // A reports new objects with id 0, so a non-zero id here shows that the object came back
    // through the tab.
    EXPECT_NE(b.pageObjs[i]->m_id, 0u);
  }
  const auto pngA = Png(*page), pngB = Png(b);
  // Two failed exports would both be empty and compare equal, hence this check before the
  // comparison.
  EXPECT_FALSE(pngA.empty());
  EXPECT_TRUE(pngA == pngB);
}

}  // namespace
}  // namespace testsupport
