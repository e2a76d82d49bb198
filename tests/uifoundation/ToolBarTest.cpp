// KQWidgetToolBar and its items: flexible layout, the item states and clicks, and what
// an item draws (state picture, caption size, badge).
#include <gtest/gtest.h>

#include "WindowPixel.h"
#include "platform/appkit/NSWindow.h"
#include "ui/foundation/widgets/KQWidgetToolBar.h"

namespace {

class ToolBarClickLog final : public KQWidgetToolBarItemDelegate {
 public:
  bool onToolBarItemChange(const std::shared_ptr<KQWidgetToolBarItem>& item) override {
    clicks.push_back(item);
    statesSeen.push_back(item->state());
    return true;
  }
  std::vector<std::shared_ptr<KQWidgetToolBarItem>> clicks;
  std::vector<int> statesSeen;
};

std::shared_ptr<KQWidgetToolBar> BarWith(int buttonsBefore, int flexible, int buttonsAfter) {
  auto bar = KQWidgetToolBar::make();
  for (int i = 0; i < buttonsBefore; ++i) bar->addToolBarItem(70, 58);
  for (int i = 0; i < flexible; ++i) bar->addToolBarItemOfFliexSpace(10, 58);
  for (int i = 0; i < buttonsAfter; ++i) bar->addToolBarItem(70, 58);
  return bar;
}

// One 70 x 58 item in a black window of its size, with the gallery's toolbar art.
struct ItemFixture {
  ItemFixture() {
    window = NSWindow::make(NSMakeRect(0, 0, 70, 58));
    window->setBackgroundColor(NSColor::blackColor());
    item = KQWidgetToolBarItem::initWithFrame(NSMakeRect(0, 0, 70, 58));
    item->setItemImages(NSImage::imageNamed("gallery_toolbar_normal"), NSImage::imageNamed("gallery_toolbar_hot"),
                        NSImage::imageNamed("gallery_toolbar_press"), NSImage::imageNamed("gallery_toolbar_disable"));
    item->setToolBarItemDelegate(log);
    window->contentView()->addSubview(item);
    window->makeKeyAndOrderFront();
  }
  void send(NSEventType type, long clicks = 1) {
    const auto e = NSEvent::mouseEvent(type, {35, 30}, 0, clicks, window);
    switch (type) {
      case NSEventType::kMouseEntered: item->mouseEntered(*e); break;
      case NSEventType::kMouseExited: item->mouseExited(*e); break;
      case NSEventType::kLeftMouseDown: item->mouseDown(*e); break;
      default: item->mouseUp(*e); break;
    }
  }
  uint32_t pixel(int x, int y) { return uitest::WindowPixel(*window, x, y); }
  std::shared_ptr<NSWindow> window;
  std::shared_ptr<KQWidgetToolBarItem> item;
  std::shared_ptr<ToolBarClickLog> log = std::make_shared<ToolBarClickLog>();
};

constexpr uint32_t kNormalBg = 0x2A3140, kHotBg = 0x3A4458, kPressBg = 0x1D222C, kNoticeRed = 0xF5483B;

}  // namespace

TEST(ToolBarTest, TheFlexibleGapTakesWhatTheButtonsLeave) {
  auto bar = BarWith(5, 1, 5);
  bar->setFrame(NSMakeRect(0, 0, 1000, 58));
  EXPECT_EQ(bar->int_FliexSize(), 237);
  const auto& items = bar->items();
  ASSERT_EQ(items.size(), 11u);
  EXPECT_EQ(items[0]->frame().minX(), 4);
  EXPECT_EQ(items[1]->frame().minX(), 79);
  EXPECT_EQ(items[2]->frame().minX(), 154);
  EXPECT_EQ(items[5]->frame().size.width, 237);
  EXPECT_EQ(items.back()->frame().maxX(), 1000 - 9);
  for (const auto& item : items) EXPECT_EQ(item->frame().minY(), 0);
}

TEST(ToolBarTest, FlexibleGapsShareTheRestWithIntegerDivision) {
  struct Case {
    const char* what;
    int before, flexible, after;
    double width;
    long expected;
  } cases[] = {
      // 2 x (70 + 5) + 2 x 5 + 8 padding = 168; 11 points left
      {"two gaps, 11 left", 1, 2, 1, 179, 5},
      {"no gap", 3, 0, 0, 500, 0},
      {"one gap, nothing but padding", 0, 1, 0, 13, 0},
  };
  for (const auto& c : cases) {
    auto bar = BarWith(c.before, c.flexible, c.after);
    bar->setFrame(NSMakeRect(0, 0, c.width, 58));
    EXPECT_EQ(bar->int_FliexSize(), c.expected) << c.what;
  }
  // Too narrow: the gap is computed negative but laid out empty.
  auto narrow = BarWith(2, 1, 0);
  narrow->setFrame(NSMakeRect(0, 0, 100, 58));
  EXPECT_LT(narrow->int_FliexSize(), 0);
  EXPECT_EQ(narrow->items()[2]->frame().size.width, 0);
}

TEST(ToolBarTest, AddingAndRemovingItems) {
  auto bar = KQWidgetToolBar::make();
  auto first = bar->addToolBarItem(70, 58);
  auto space = bar->addToolBarItemOfSpace(20, 58);
  // Right of the last item's frame as it stands: items are made at x 0 until a layout.
  EXPECT_EQ(space->frame(), NSMakeRect(70 + 5, 0, 20, 58));
  EXPECT_FALSE(space->bFliex());
  auto inserted = bar->addToolBarItem(70, 58, 0);
  EXPECT_EQ(bar->indexForItem(inserted), 0);
  EXPECT_EQ(bar->indexForItem(first), 1);
  EXPECT_FALSE(bar->addItem(nullptr, true));
  auto stranger = KQWidgetToolBarItem::initWithFrame(NSMakeRect(0, 0, 70, 58));
  EXPECT_EQ(bar->removeToolBarItem(stranger), -1);
  EXPECT_EQ(bar->items().size(), 3u);
  EXPECT_EQ(bar->indexForItem(stranger), -1);
  EXPECT_EQ(bar->removeToolBarItem(first), 2);
  EXPECT_FALSE(first->superview());
  EXPECT_EQ(bar->removeToolBarItem(first), -1);
}

TEST(ToolBarTest, ItemStateTable) {
  using T = NSEventType;
  struct Step {
    const char* what;
    std::function<void(ItemFixture&)> act;
    int state;
    size_t clicks;
  } steps[] = {
      {"new", [](ItemFixture&) {}, 1, 0},
      {"enters", [](ItemFixture& f) { f.send(T::kMouseEntered); }, 2, 0},
      {"goes down", [](ItemFixture& f) { f.send(T::kLeftMouseDown); }, 3, 0},
      {"single click up", [](ItemFixture& f) { f.send(T::kLeftMouseUp, 1); }, 1, 1},
      {"leaves", [](ItemFixture& f) { f.send(T::kMouseExited); }, 1, 1},
      {"second down of a double click", [](ItemFixture& f) { f.send(T::kLeftMouseDown, 2); }, 3, 1},
      {"second up of a double click", [](ItemFixture& f) { f.send(T::kLeftMouseUp, 2); }, 1, 1},
      {"setState 2", [](ItemFixture& f) { f.item->setState(2); }, 2, 1},
      {"resetState", [](ItemFixture& f) { EXPECT_EQ(f.item->resetState(), 2); }, 1, 1},
      {"disabled", [](ItemFixture& f) { f.item->setEnable(false); }, 0, 1},
      {"disabled, enters", [](ItemFixture& f) { f.send(T::kMouseEntered); }, 0, 1},
      {"disabled, goes down", [](ItemFixture& f) { f.send(T::kLeftMouseDown); }, 0, 1},
      {"disabled, single click up", [](ItemFixture& f) { f.send(T::kLeftMouseUp, 1); }, 0, 2},
      {"disabled, double click up", [](ItemFixture& f) { f.send(T::kLeftMouseUp, 2); }, 0, 2},
      {"disabled, leaves", [](ItemFixture& f) { f.send(T::kMouseExited); }, 0, 2},
      {"enabled", [](ItemFixture& f) { f.item->setEnable(true); }, 1, 2},
      {"up without a press", [](ItemFixture& f) { f.send(T::kLeftMouseUp, 1); }, 1, 2},
  };
  ItemFixture f;
  EXPECT_FALSE(f.item->enable());
  for (const auto& step : steps) {
    step.act(f);
    EXPECT_EQ(f.item->state(), step.state) << step.what;
    EXPECT_EQ(f.log->clicks.size(), step.clicks) << step.what;
  }
  // The delegate saw the pressed item (it turns normal after), then the disabled one.
  EXPECT_EQ(f.log->statesSeen, (std::vector<int>{3, 0}));
}

TEST(ToolBarTest, ItemsTrackEntryWhileTheirWindowIsKey) {
  auto item = KQWidgetToolBarItem::initWithFrame(NSMakeRect(0, 0, 70, 58));
  ASSERT_EQ(item->trackingAreas().size(), 1u);
  const auto& area = item->trackingAreas()[0];
  EXPECT_EQ(area->options(), unsigned(NSTrackingMouseEnteredAndExited | NSTrackingActiveInKeyWindow));
  EXPECT_EQ(area->rect(), NSMakeRect(0, 0, 70, 58));
  EXPECT_EQ(item->autoresizingMask(), unsigned(NSViewMaxXMargin | NSViewMaxYMargin));
}

TEST(ToolBarTest, AnItemDrawsThePictureOfItsState) {
  ItemFixture f;
  EXPECT_EQ(f.pixel(3, 3), kNormalBg);
  f.send(NSEventType::kMouseEntered);
  EXPECT_EQ(f.pixel(3, 3), kHotBg);
  f.send(NSEventType::kLeftMouseDown);
  EXPECT_EQ(f.pixel(3, 3), kPressBg);
  f.send(NSEventType::kLeftMouseUp);
  f.item->setEnable(false);
  const uint32_t disabledIcon = f.pixel(35, 20);
  EXPECT_EQ(disabledIcon, 0x4A5466u);
  f.send(NSEventType::kMouseEntered);
  f.send(NSEventType::kLeftMouseDown);
  EXPECT_EQ(f.pixel(35, 20), disabledIcon);
  f.send(NSEventType::kLeftMouseUp);
  EXPECT_EQ(f.pixel(35, 20), disabledIcon);
  EXPECT_EQ(f.log->clicks.size(), 2u);  // the enabled click, then the disabled one
}

TEST(ToolBarTest, BadgesByCount) {
  struct Case {
    long count;
    const char* text;
    double fontSize;
    NSRect textRect;
  } cases[] = {
      {0, "", 0, {}},
      {-3, "", 0, {}},
      {7, "7", 14, NSMakeRect(46, 41, 24, 16)},
      {9, "9", 14, NSMakeRect(46, 41, 24, 16)},
      {10, "10", 12, NSMakeRect(46, 40, 24, 14)},
      {42, "42", 12, NSMakeRect(46, 40, 24, 14)},
      {99, "99", 12, NSMakeRect(46, 40, 24, 14)},
      {100, "99+", 12, NSMakeRect(46, 40, 24, 14)},
  };
  ItemFixture f;
  EXPECT_EQ(f.item->rect_Notice(), NSMakeRect(46, 34, 24, 24));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    f.item->setInt_Notice(c.count);
    const auto badge = f.item->badge();
    EXPECT_EQ(badge.text, c.text);
    EXPECT_EQ(badge.fontSize, c.fontSize);
    EXPECT_EQ(badge.textRect, c.textRect);
    // The badge circle below its text: red only when a badge shows.
    EXPECT_EQ(f.pixel(58, 19) == kNoticeRed, c.fontSize > 0);
    if (c.fontSize > 0) {
      EXPECT_EQ(f.pixel(58, 10), 0xFFFFFFu);  // the white text
    }
  }
}

TEST(ToolBarTest, ACaptionWiderThanTheButtonShrinksTo11Point6) {
  ItemFixture f;
  // The fixed metrics give 6 points a character at size 12; the button is 70 wide.
  f.item->setText("Elevenchars");
  EXPECT_EQ(f.item->captionFontSize(), 12);
  f.item->setText("Twelve chars");
  EXPECT_EQ(f.item->captionFontSize(), 11.6);
  EXPECT_EQ(f.item->captionRect(), NSMakeRect(0, 5, 70, 15));
  // Drawn in the caption box, centred, in "C7D4E8": rows 38 to 53 of the picture.
  EXPECT_EQ(f.pixel(35, 46), 0xC7D4E8u);
}
