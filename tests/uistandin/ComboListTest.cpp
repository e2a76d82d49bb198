// A combo box's open list as a person meets it: a press on the box's arrow opens the
// list, drawn over the window under the box with a row per item and the selected row
// highlighted; a press on a row picks that item and closes the list; a press beside the
// list closes it and still reaches the view there; a second press on the arrow closes it.
#include <gtest/gtest.h>

#include <cairo.h>

#include <memory>
#include <string>

#include "platform/appkit/ComboListDrawing.h"
#include "platform/appkit/NSColor.h"
#include "platform/appkit/NSComboBox.h"
#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/Renderer.h"

namespace {

// Written as 0xRRGGBB to match what Pixel returns: the window's background, a plain row and the
// selected row.
constexpr uint32_t kRed = 0xFF0000, kWhite = 0xFFFFFF, kHighlight = 0x3875D7;

class PressLog final : public NSView {
 public:
  using NSView::NSView;
  void mouseDown(const NSEvent&) override { ++presses; }
  int presses = 0;
};

// The member initialisers below run before the constructor's body, so the window and both views
// exist when it adds them. The box spans x 20 to 180 and the logging view starts at 200, so a list
// as wide as the box leaves that view uncovered.
struct ComboInWindow {
  ComboInWindow() {
    window->makeKeyAndOrderFront();
    window->contentView()->setWantsLayer(true);
    // Red occurs nowhere in the list, so a red pixel means that the window shows through.
    window->contentView()->layer().backgroundColor = NSColor::colorWithRGBA(1, 0, 0, 1);
    window->contentView()->addSubview(under);
    for (const char* item : {"Ann", "Bo", "Cy"}) box->addItemWithObjectValue(item);
    window->contentView()->addSubview(box);
  }
  void Press(NSPoint at) {
    window->sendEvent(*NSEvent::mouseEvent(NSEventType::kLeftMouseDown, at, 0, 1, window));
    window->sendEvent(*NSEvent::mouseEvent(NSEventType::kLeftMouseUp, at, 0, 1, window));
  }
  // The arrow at the box's right end; a row's middle (rows from the window's top).
  NSPoint Arrow() const { return {175, 152}; }
  // Row rectangles count from the window's top and events from its bottom, so the middle is
  // subtracted from the height: a row centred 70 from the top of the 200 high window is pressed at
  // y 130.
  NSPoint Row(const ComboListDrawing::Row& row) const {
    return {row.rect.origin.x + row.rect.size.width / 2, window->frame().size.height - (row.rect.origin.y + row.rect.size.height / 2)};
  }
  std::shared_ptr<NSWindow> window = NSWindow::make(NSMakeRect(0, 0, 300, 200), NSWindowStyleMaskBorderless);
  std::shared_ptr<PressLog> under = std::make_shared<PressLog>(NSMakeRect(200, 0, 100, 200));
  std::shared_ptr<NSComboBox> box = NSComboBox::make(NSMakeRect(20, 140, 160, 24));
};

// Coordinates are truncated to whole pixels and not checked against the surface.
uint32_t Pixel(cairo_surface_t* s, double x, double y) {
  cairo_surface_flush(s);
  const unsigned char* row = cairo_image_surface_get_data(s) + int(y) * cairo_image_surface_get_stride(s);
  return reinterpret_cast<const uint32_t*>(row)[int(x)] & 0xFFFFFF;
}

// Pixels of the rectangle (window pixels, rows from the top) that are neither of the two.
int CountOtherThan(cairo_surface_t* s, NSRect r, uint32_t a, uint32_t b) {
  // The far edges are left out, so adjoining rows do not share pixels.
  int n = 0;
  for (int y = int(r.minY()); y < int(r.maxY()); ++y)
    for (int x = int(r.minX()); x < int(r.maxX()); ++x) {
      const uint32_t p = Pixel(s, x, y);
      n += p != a && p != b;
    }
  return n;
}

TEST(ComboList, APressOnTheArrowDrawsTheListUnderTheBoxWithTheSelectedRowHighlighted) {
  ComboInWindow c;
  // Selected before the list opens, so the highlight must come from the box's state and not from a
  // press.
  c.box->selectItemAtIndex(1);
  c.Press(c.Arrow());
  ASSERT_TRUE(c.box->isPoppedUp());
  const auto list = ComboListDrawing::panel(*c.window);
  ASSERT_EQ(list.box, c.box);
  ASSERT_EQ(list.rows.size(), 3u);
  // The box's bottom is at y 140 from below, which is 60 from the top, where the panel's rectangle
  // is measured.
  EXPECT_EQ(list.rect.origin.y, 200 - 140) << "it hangs from the box's bottom edge";
  EXPECT_EQ(list.rect.origin.x, 20);
  EXPECT_EQ(list.rect.size.width, 160);

  cairo_surface_t* open = Renderer::renderWindow(*c.window);
  EXPECT_EQ(Pixel(open, list.rect.minX(), list.rect.minY() + 10), 0xB4B4B4u) << "the panel's border";
  // Three pixels in from the right edge and two below the row's top, the short item names do not
  // reach, so the row's own fill is read.
  EXPECT_EQ(Pixel(open, list.rect.maxX() - 3, list.rows[0].rect.minY() + 2), kWhite) << "a row";
  EXPECT_EQ(Pixel(open, list.rect.maxX() - 3, list.rows[1].rect.minY() + 2), kHighlight) << "the selected row";
  EXPECT_EQ(Pixel(open, list.rect.minX() - 3, list.rect.minY() + 10), kRed) << "the window beside it";
  for (const auto& row : list.rows) {
    SCOPED_TRACE(row.index);
    EXPECT_GT(CountOtherThan(open, row.rect, kWhite, kHighlight), 20) << "the item's text";
  }
  cairo_surface_destroy(open);

  // The list is a copy taken while open; its rectangles stay usable after this press has closed
  // the box.
  c.Press(c.Row(list.rows[2]));
  EXPECT_FALSE(c.box->isPoppedUp());
  EXPECT_EQ(c.box->indexOfSelectedItem(), 2);
  EXPECT_EQ(c.box->stringValue(), "Cy");
  cairo_surface_t* closed = Renderer::renderWindow(*c.window);
  EXPECT_EQ(Pixel(closed, list.rect.maxX() - 3, list.rows[0].rect.minY() + 2), kRed) << "gone once closed";
  cairo_surface_destroy(closed);
}

TEST(ComboList, APressBesideTheListOrOnTheArrowAgainClosesIt) {
  // (250, 100) lies on the logging view, so the closing press is counted there. The arrow belongs
  // to the box, and the view must get nothing.
  struct Case {
    const char* what;
    NSPoint at;
    int pressesUnder;
  };
  for (const Case& k : {Case{"beside the list", {250, 100}, 1}, Case{"the arrow again", {175, 152}, 0}}) {
    SCOPED_TRACE(k.what);
    ComboInWindow c;
    c.Press(c.Arrow());
    ASSERT_TRUE(c.box->isPoppedUp());
    c.Press(k.at);
    EXPECT_FALSE(c.box->isPoppedUp());
    EXPECT_FALSE(NSComboBox::poppedUpBox());
    EXPECT_EQ(c.under->presses, k.pressesUnder) << "the press still reaches the view there";
    // Closing without picking a row leaves nothing selected.
    EXPECT_EQ(c.box->indexOfSelectedItem(), -1);
  }
}

TEST(ComboList, WhileItsTextIsEditedAPressOnTheArrowStillOpensTheList) {
  ComboInWindow c;
  c.Press({60, 152});
  ASSERT_TRUE(c.box->currentEditor()) << "a press on the text edits it";
  // 180 is the box's right edge, 20 + 160. An editor reaching further would take the press meant
  // for the arrow.
  EXPECT_LE(c.box->currentEditor()->frame().maxX(), 180 - NSComboBox::kArrowWidth) << "the editor leaves the arrow free";
  c.Press(c.Arrow());
  EXPECT_TRUE(c.box->isPoppedUp());
  // The open box is tracked for the whole process, so it is closed before the next test.
  c.box->dismissPopUp();
}

TEST(ComboList, OneBoxShowsItsListAtATimeAndABoxFarDownOpensItsListAbove) {
  ComboInWindow c;
  // This box spans y 10 to 34, with only 10 left beneath it for a list.
  auto low = NSComboBox::make(NSMakeRect(20, 10, 160, 24));
  for (const char* item : {"x", "y", "z"}) low->addItemWithObjectValue(item);
  c.window->contentView()->addSubview(low);
  c.box->popUp();
  // Opening the second list has to close the first, as one box at most is recorded as open.
  low->popUp();
  EXPECT_FALSE(c.box->isPoppedUp());
  EXPECT_EQ(NSComboBox::poppedUpBox(), low);
  const auto list = ComboListDrawing::panel(*c.window);
  ASSERT_EQ(list.box, low);
  // The box's top is 34 from below, or 166 from the window's top, and the panel must end there.
  EXPECT_EQ(list.rect.maxY(), 200 - 34) << "its bottom at the box's top";
  low->dismissPopUp();
}

}  // namespace
