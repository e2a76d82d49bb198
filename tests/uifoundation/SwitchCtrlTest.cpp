// KQSwitchCtrl and its items: frames, activation and what reaches the delegate, title
// rectangles and colours read back from the pixels.
#include <gtest/gtest.h>

#include "WindowPixel.h"
#include "platform/appkit/NSWindow.h"
#include "ui/foundation/widgets/KQSwitchCtrl.h"

namespace {

// Keeps each report as an index and sender pair in order of arrival, so repeated reports remain
// visible.
class ActiveLog final : public KQSwitchCtrlDelegate {
 public:
  void onActive(long index, long sender) override { reports.emplace_back(index, sender); }
  std::vector<std::pair<long, long>> reports;
};

// A 300 x 30 control with items 100, 120 and 80 wide, tag 200, in a black window.
struct SwitchFixture {
  SwitchFixture() {
    window = NSWindow::make(NSMakeRect(0, 0, 300, 30));
    window->setBackgroundColor(NSColor::blackColor());
    control = KQSwitchCtrl::make(NSMakeRect(0, 0, 300, 30));
    window->contentView()->addSubview(control);
    // The widths add up to 300 and fill the control exactly. The tag and delegate are set after
    // the items exist, so reports must use the values in force at the time of activation.
    for (long w : {100, 120, 80}) control->addItem(w);
    control->setTagId(200);
    control->setCtrlDelegate(log);
  }
  // Calls the item's handler directly, so the event's position plays no part in which item is
  // pressed.
  void press(long index) {
    const auto down = NSEvent::mouseEvent(NSEventType::kLeftMouseDown, {0, 0}, 0, 1, window);
    control->items()[size_t(index)]->mouseDown(*down);
  }
  // In these tests 0 is an idle item, 1 one under the mouse and 2 the active one.
  std::vector<int> states() const {
    std::vector<int> s;
    for (const auto& item : control->items()) s.push_back(item->state());
    return s;
  }
  uint32_t pixel(int x, int y) { return uitest::WindowPixel(*window, x, y); }
  std::shared_ptr<NSWindow> window;
  std::shared_ptr<KQSwitchCtrl> control;
  std::shared_ptr<ActiveLog> log = std::make_shared<ActiveLog>();
};

using Reports = std::vector<std::pair<long, long>>;

}  // namespace

TEST(SwitchCtrlTest, ItemsSitEdgeToEdgeAsHighAsTheControl) {
  SwitchFixture f;
  ASSERT_EQ(f.control->items().size(), 3u);
  EXPECT_EQ(f.control->items()[0]->frame(), NSMakeRect(0, 0, 100, 30));
  EXPECT_EQ(f.control->items()[1]->frame(), NSMakeRect(100, 0, 120, 30));
  // The third item starts where the first two end, at 100 + 120 = 220.
  EXPECT_EQ(f.control->items()[2]->frame(), NSMakeRect(220, 0, 80, 30));
  // A width of 0 is refused outright: neither the item list nor the subviews grow.
  EXPECT_FALSE(f.control->addItem(0));
  EXPECT_EQ(f.control->items().size(), 3u);
  EXPECT_EQ(f.control->subviews().size(), 3u);
  EXPECT_EQ(f.states(), (std::vector<int>{0, 0, 0}));
}

TEST(SwitchCtrlTest, ActivationReportsTheIndexWithTheTagAndResetsTheOthers) {
  SwitchFixture f;
  f.control->setActive(0);
  EXPECT_EQ(f.log->reports, (Reports{{0, 200}}));
  f.control->setActive(3);  // the item count: nothing
  EXPECT_EQ(f.log->reports, (Reports{{0, 200}}));
  f.control->setActive(-1);
  EXPECT_EQ(f.log->reports, (Reports{{0, 200}}));
  // Activating from code reports each time, even for the item already active, whereas a click on
  // the active item is silent. A delegate has to cope with repeats from code.
  f.control->setActive(0);  // already active: reported again
  EXPECT_EQ(f.log->reports, (Reports{{0, 200}, {0, 200}}));
  f.press(0);  // a click on the active item reports nothing
  EXPECT_EQ(f.log->reports.size(), 2u);
  f.press(2);
  EXPECT_EQ(f.log->reports.back(), std::make_pair(2L, 200L));
  EXPECT_EQ(f.states(), (std::vector<int>{0, 0, 2}));
  EXPECT_EQ(f.control->ActiveIndex(), 2);
  // This setter leaves the item states alone: the third item still looks active afterwards. Moving
  // the activation takes setActive or a click.
  f.control->setInt_ActiveIndex(1);
  EXPECT_EQ(f.states(), (std::vector<int>{0, 0, 2}));
}

TEST(SwitchCtrlTest, HoverLightsOnlyInactiveItems) {
  SwitchFixture f;
  const auto e = NSEvent::mouseEvent(NSEventType::kMouseEntered, {0, 0}, 0, 0, f.window);
  const auto x = NSEvent::mouseEvent(NSEventType::kMouseExited, {0, 0}, 0, 0, f.window);
  auto& items = f.control->items();
  items[1]->mouseEntered(*e);
  EXPECT_EQ(items[1]->state(), 1);
  items[1]->mouseExited(*x);
  EXPECT_EQ(items[1]->state(), 0);
  f.control->setActive(1);
  // Entering must not lower the active item to 1, nor leaving it reset it to 0.
  items[1]->mouseEntered(*e);
  items[1]->mouseExited(*x);
  EXPECT_EQ(items[1]->state(), 2);
  // Each item tracks its own bounds.
  ASSERT_EQ(items[1]->trackingAreas().size(), 1u);
  // The area is in the item's own coordinates, so it starts at 0 although the item sits at x 100
  // in the control.
  EXPECT_EQ(items[1]->trackingAreas()[0]->rect(), NSMakeRect(0, 0, 120, 30));
}

TEST(SwitchCtrlTest, TitleRectangles) {
  SwitchFixture f;
  auto item = f.control->items()[0];
  EXPECT_EQ(item->titleRect(), NSMakeRect(15, 7, 100, 15));
  item->setTextSize(14);
  // The height follows the text size while the left and top offsets stay at 15 and 7. The width is
  // the item's full 100, not reduced by the offset.
  EXPECT_EQ(item->titleRect(), NSMakeRect(15, 7, 100, 16));
  item->setTextSize(13);
  item->setBTextAbsolutePostion(true);
  item->setTextMarginLeftTop({6, 4});
  item->setTextMarginRightBottom({10, 2});
  // In absolute mode the margins on all four sides count: 100 - 6 - 10 = 84 wide and 30 - 4 - 2 =
  // 24 high, whatever the text size.
  EXPECT_EQ(item->titleRect(), NSMakeRect(6, 4, 84, 24));
  f.control->setTitle(1, "Members");
  // There is no item 3, so this title is dropped and the others keep theirs.
  f.control->setTitle(3, "Nobody");
  EXPECT_EQ(f.control->items()[1]->text(), "Members");
}

TEST(SwitchCtrlTest, TitleColoursByStateAndWhiteForANilActiveColour) {
  SwitchFixture f;
  auto item = f.control->items()[0];
  item->setText("Tab");  // a bar from x 15, rows 11 to 20 of the picture
  item->setTextColor(NSColor::colorWithRGBA(1, 0, 0, 1), NSColor::colorWithRGBA(0, 0, 1, 1));
  // x 20 falls on the title's bar and x 50 lies past its end, so the two readings separate the
  // title colour from what is behind it.
  EXPECT_EQ(f.pixel(20, 16), 0xFF0000u);
  EXPECT_EQ(f.pixel(50, 16), 0xFFFFFFu);  // the control's white beside the title
  f.control->setActive(0);
  EXPECT_EQ(f.pixel(20, 16), 0x0000FFu);
  item->setTextColor(NSColor::colorWithRGBA(1, 0, 0, 1), nullptr);
  // The control's background is white too, so a white title could not be told apart from no title.
  // The blue active picture behind it makes the fallback colour visible.
  item->setImage(nullptr, nullptr, NSImage::imageNamed("gallery_switch_active"));
  EXPECT_EQ(f.pixel(20, 16), 0xFFFFFFu);
  EXPECT_EQ(f.pixel(50, 16), 0x0F87E4u);  // the active picture around it
}
