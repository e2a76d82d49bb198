// The check box, the filter tab, the text button's cell and the segmented control.
#include <gtest/gtest.h>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/Renderer.h"
#include "platform/foundation/NSRunLoop.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/BLSelecteButton.h"
#include "ui/foundation/widgets/KQSegmentedControl.h"
#include "ui/foundation/widgets/KQSelecteButton.h"
#include "ui/foundation/widgets/KQTextButton.h"

namespace {

// The view fills the window from the origin, so a point given to ClickAt is the same in window and
// view coordinates. The caller has to hold the returned window for as long as it sends events.
std::shared_ptr<NSWindow> WindowWith(const std::shared_ptr<NSView>& view, NSSize size) {
  auto window = NSWindow::make(NSMakeRect(0, 0, size.width, size.height));
  view->setFrame(NSMakeRect(0, 0, size.width, size.height));
  window->contentView()->addSubview(view);
  return window;
}

// Both halves of the click go through the window rather than to the view's own handlers, so
// finding the view under the point is tested too.
void ClickAt(const std::shared_ptr<NSWindow>& window, NSPoint p) {
  window->sendEvent(*NSEvent::mouseEvent(NSEventType::kLeftMouseDown, p, 0, 1, window));
  window->sendEvent(*NSEvent::mouseEvent(NSEventType::kLeftMouseUp, p, 0, 1, window));
}

// Answers one action name and counts it. For another name it returns false and the count stays
// put, so a control wired to the wrong action shows up as a missing count.
class SegmentSink final : public NSResponder {
 public:
  bool performAction(const std::string& action, const Id&) override {
    if (action != "segmentChosen:") return false;
    ++sent;
    return true;
  }
  int sent = 0;
};

}  // namespace

TEST(SelectionButtonsTest, CheckBoxFlipsOncePerGuardedClick) {
  // The cases bracket the guard time: a second click 250 ms after the first is dropped and the box
  // stays selected, while one 350 ms after it counts and clears the box again.
  struct Case {
    uint64_t gapMs;
    bool selectedAfterTwo;
  } cases[] = {{100, true}, {250, true}, {350, false}, {1000, false}};
  for (const auto& c : cases) {
    auto box = BLSelecteButton::make();
    auto window = WindowWith(box, {40, 40});
    EXPECT_EQ(box->icoView()->image(), NSImage::imageNamed("checkbox"));
    ClickAt(window, {20, 20});
    EXPECT_TRUE(box->isSelected());
    EXPECT_EQ(box->icoView()->image(), NSImage::imageNamed("checkbox_sel"));
    NSRunLoop::advance(c.gapMs);
    ClickAt(window, {20, 20});
    EXPECT_EQ(box->isSelected(), c.selectedAfterTwo) << c.gapMs << " ms apart";
    EXPECT_EQ(box->icoView()->image(), NSImage::imageNamed(c.selectedAfterTwo ? "checkbox_sel" : "checkbox"));
    // Lets the guard of the last click run out before the next round; 400 ms is longer than the
    // 350 ms gap already seen to be enough.
    NSRunLoop::advance(400);
  }
}

// The check box test compares image pointers, and two missing images would compare equal. Loading
// each picture here and checking its width rules that out.
TEST(SelectionButtonsTest, TheCheckBoxArtworkIsThere) {
  for (const char* name : {"checkbox", "checkbox_sel", "img-toolbaritem-notice"}) {
    auto image = NSImage::imageNamed(name);
    ASSERT_TRUE(image) << name;
    EXPECT_GT(image->size().width, 0) << name;
  }
}

TEST(SelectionButtonsTest, FilterTabKeepsItsWhiteRoundedBackgroundInBothStates) {
  KQCommonString::instance().onLanguage("en");
  auto tab = BLButton::create<KQSelecteButton>();
  auto window = WindowWith(tab, {160, 44});
  auto target = std::make_shared<SegmentSink>();
  tab->setTitle(NSString::from("Gallery_Buttons_Join"), NSImage::imageNamed("gallery_check"), 4, target, "segmentChosen:");
  EXPECT_EQ(tab->leftMargin(), 20);
  ASSERT_TRUE(tab->selFlag());
  const auto blue = hexStringToColor("#0F87E4");
  // The third round goes back to unselected, so a flag or title colour left over from the selected
  // state would be caught.
  for (bool selected : {false, true, false}) {
    tab->setBl_selected(selected);
    window->contentView()->layoutSubtreeIfNeeded();
    // Drawing between two layout passes lets the checks below also catch a background, radius or
    // border that is changed while the tab is drawn.
    cairo_surface_destroy(Renderer::renderWindow(*window));
    window->contentView()->layoutSubtreeIfNeeded();
    EXPECT_TRUE(tab->layer().backgroundColor->isEqual(NSColor::whiteColor().get()));
    EXPECT_EQ(tab->layer().cornerRadius, 4);
    EXPECT_EQ(tab->layer().borderWidth, 0);
    EXPECT_EQ(tab->selFlag()->isHidden(), !selected);
    EXPECT_EQ(tab->titleLab()->textColor()->isEqual(blue.get()), selected);
    EXPECT_EQ(tab->icoView()->frame().minX(), 20);
    // The title starts 19 to the right of the icon's left edge, at x 39, and does not move when
    // the selection changes.
    EXPECT_EQ(tab->titleLab()->frame().minX(), 20 + 14 + 5);
  }
  // The bar: 4 wide at the left edge, 12 from top and bottom.
  EXPECT_EQ(tab->selFlag()->frame(), NSMakeRect(0, 12, 4, 20));
  ClickAt(window, {80, 22});
  EXPECT_EQ(target->sent, 1);
}

TEST(SelectionButtonsTest, TextButtonCellPutsTheTitleOnTheLastWholeLineOfTheSystemFontSize) {
  const double f = NSFont::systemFontSize();
  ASSERT_EQ(f, 13);
  // The title moves down in whole steps of the font size: a height of 30 gives two steps of 13, so
  // y is 2 + 26 = 28. A frame of 13 or less is not moved, and at 10 the title keeps the frame's
  // height instead of growing to 13.
  EXPECT_EQ(KQTextButtonCell::titleRectForFrame(NSMakeRect(4, 2, 80, 30)), NSMakeRect(4, 2 + 2 * f, 80, f));
  EXPECT_EQ(KQTextButtonCell::titleRectForFrame(NSMakeRect(4, 2, 80, 10)), NSMakeRect(4, 2, 80, 10));
  EXPECT_EQ(KQTextButtonCell::titleRectForFrame(NSMakeRect(0, 0, 80, f)), NSMakeRect(0, 0, 80, f));
  KQTextButtonCell cell;
  EXPECT_FALSE(cell.bMouseEnter());
  cell.setMouseEnter(true);
  EXPECT_TRUE(cell.bMouseEnter());
  EXPECT_TRUE(cell.color_Normal()->isEqual(NSColor::whiteColor().get()));
  EXPECT_DOUBLE_EQ(cell.color_Press()->red, 0.5);
}

TEST(SelectionButtonsTest, TextButtonDrawsNoBezelAndItsTitleInThePressColourWhileHighlighted) {
  auto button = KQTextButton::make();
  auto cell = KQTextButtonCell::make();
  cell->setColor_Normal(NSColor::colorWithRGBA(1, 0, 0, 1));
  cell->setColor_Press(NSColor::colorWithRGBA(0, 0, 1, 1));
  button->setCell(cell);
  button->setTitle("OK");
  // At 10 high the button is lower than one 13 point line, so the title rectangle is the whole
  // button and row 5 runs through the title.
  auto window = WindowWith(button, {60, 10});
  // On black, an edge pixel of 0 proves that the button painted nothing there.
  window->setBackgroundColor(NSColor::blackColor());
  auto centre = [&] {
    cairo_surface_t* s = Renderer::renderWindow(*window);
    cairo_surface_flush(s);
    // The stride is in bytes, so the row offset is added to the byte pointer before the cast to
    // 32-bit pixels.
    const uint32_t* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + 5 * cairo_image_surface_get_stride(s));
    // The mask drops the top byte and leaves red, green and blue. Both values are copied out here
    // because the pixel memory goes away with the surface.
    const uint32_t centrePixel = row[30] & 0xFFFFFF, edgePixel = row[1] & 0xFFFFFF;
    cairo_surface_destroy(s);
    return std::make_pair(centrePixel, edgePixel);
  };
  EXPECT_EQ(centre(), std::make_pair(0xFF0000u, 0u));
  button->highlight(true);
  EXPECT_EQ(centre(), std::make_pair(0x0000FFu, 0u));
}

TEST(SelectionButtonsTest, SegmentedControlSelectsTheClickedSegmentOnly) {
  auto control = KQSegmentedControl::make();
  auto window = WindowWith(control, {300, 24});
  auto sink = std::make_shared<SegmentSink>();
  control->setTarget(sink);
  control->setAction("segmentChosen:");
  control->setSegmentCount(3);
  control->setWidth(60, 0);
  control->setLabel("One", 0);
  // With three segments the last index is 3 - 1 = 2. Setting a label at 3 is ignored, and reading
  // it gives an empty text.
  control->setLabel("Out of range", 3);
  EXPECT_EQ(control->labelForSegment(0), "One");
  EXPECT_EQ(control->labelForSegment(3), "");
  EXPECT_EQ(control->selectedSegment(), -1);
  // The first is 60 wide; the two others share the 240 left.
  EXPECT_EQ(control->rectForSegment(1), NSMakeRect(60, 0, 120, 24));
  EXPECT_EQ(control->rectForSegment(2), NSMakeRect(180, 0, 120, 24));
  // x 200 lies in the third segment, which runs from 180 to 300.
  ClickAt(window, {200, 12});
  EXPECT_EQ(control->selectedSegment(), 2);
  EXPECT_TRUE(control->isSelectedForSegment(2));
  EXPECT_EQ(sink->sent, 1);
  // An index outside the range clears the selection; it does not keep the earlier 2.
  control->setSelectedSegment(7);
  EXPECT_EQ(control->selectedSegment(), -1);
  control->setSelectedSegment(1);
  // Segment 1 no longer exists once the count is 1, so the selection falls back to -1 instead of
  // pointing past the end.
  control->setSegmentCount(1);
  EXPECT_EQ(control->selectedSegment(), -1);
}
