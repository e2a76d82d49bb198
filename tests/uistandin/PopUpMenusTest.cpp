// Pop-up menus in the stand-in: an entry with a submenu only opens it, an item of an
// open submenu ends the pop-up, cancelTracking from code ends it from any open menu,
// separators are never chosen, automatic enabling off keeps the flags given, a menu at a
// screen point without a view shows over the key window with nothing highlighted, and
// the open menu with its open submenus is drawn over the window; a press and release on
// a row chooses it, a press beside the panels closes them.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSColor.h"
#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/PopUpMenuDrawing.h"
#include "platform/appkit/Renderer.h"
#include "platform/foundation/NSRunLoop.h"

namespace {

// Notes the tag of every item whose action it performs.
class PopUpTagLog final : public NSResponder {
 public:
  bool performAction(const std::string& action, const Id& sender) override {
    if (action != "pick:") return false;
    auto item = ns_cast<NSMenuItem>(sender);
    tags.push_back(item ? item->tag() : -1);
    return true;
  }
  std::vector<long> tags;
};

NSMenuItemRef PopUpItem(const std::string& title, long tag, const std::shared_ptr<PopUpTagLog>& log) {
  auto item = NSMenuItem::make(title, "pick:");
  item->setTag(tag);
  item->setTarget(log);
  return item;
}

// "One" (1), "Two" (2), a separator, "More" (3) opening "Four" (4) and "Five" (5).
struct PopUpMenus {
  explicit PopUpMenus(const std::shared_ptr<PopUpTagLog>& log) {
    outer->addItem(PopUpItem("One", 1, log));
    outer->addItem(PopUpItem("Two", 2, log));
    outer->addItem(NSMenuItem::separatorItem());
    auto more = PopUpItem("More", 3, log);
    more->setSubmenu(inner);
    outer->addItem(more);
    inner->addItem(PopUpItem("Four", 4, log));
    inner->addItem(PopUpItem("Five", 5, log));
  }
  std::shared_ptr<NSMenu> outer = NSMenu::make("Outer");
  std::shared_ptr<NSMenu> inner = NSMenu::make("Inner");
};

std::shared_ptr<NSWindow> PopUpKeyWindow(NSRect frame) {
  auto window = NSWindow::make(frame, NSWindowStyleMaskBorderless);
  window->makeKeyAndOrderFront();
  return window;
}

void PopUpAt(const std::shared_ptr<NSMenu>& menu, const std::shared_ptr<NSWindow>& window, NSPoint at) {
  NSMenu::popUpContextMenu(menu, *NSEvent::mouseEvent(NSEventType::kLeftMouseDown, at, 0, 1, window),
                           window->contentView());
}

uint32_t PopUpPixel(cairo_surface_t* s, int x, int y) {
  cairo_surface_flush(s);
  const unsigned char* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
  return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
}

// The centre of the item's row on show, in the window's coordinates; far off when none.
NSPoint PopUpRowCentre(const NSWindow& window, const NSMenuItemRef& item) {
  for (const auto& panel : PopUpMenuDrawing::panels(window))
    for (const auto& row : panel.rows)
      if (row.item == item)
        return NSPoint{row.rect.origin.x + row.rect.size.width / 2,
                       window.frame().size.height - (row.rect.origin.y + row.rect.size.height / 2)};
  return NSPoint{-100, -100};
}

// Notes the presses that reach the window's content.
class PopUpPressLog final : public NSView {
 public:
  using NSView::NSView;
  void mouseDown(const NSEvent&) override { ++presses; }
  int presses = 0;
};

}  // namespace

TEST(PopUpMenu, APressAndReleaseOnARowChooseItAndAPressBesideThePanelsClosesThem) {
  // Steps: 'p' presses and 'r' releases over the row of the item tagged (0: the
  // separator), or beside the panels with tag -1.
  struct Step {
    char kind;
    long tag;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    bool open;  // still on show afterwards
    std::vector<long> sent;
    int pressesThrough;
  };
  const std::vector<Case> cases = {
      {"press and release on an item", {{'p', 2}, {'r', 2}}, false, {2}, 0},
      {"a press beside the panels", {{'p', -1}}, false, {}, 0},
      {"the release of the opening click alone", {{'r', 1}}, true, {}, 0},
      {"press on an item, release on another", {{'p', 1}, {'r', 2}}, false, {2}, 0},
      {"press and release on the separator", {{'p', 0}, {'r', 0}}, true, {}, 0},
      {"a disabled item", {{'p', 6}, {'r', 6}}, true, {}, 0},
      {"the submenu's item", {{'p', 3}, {'r', 3}, {'p', 4}, {'r', 4}}, false, {4}, 0},
      {"a press on the entry with a submenu only opens it", {{'p', 3}, {'r', 3}}, true, {}, 0},
  };
  for (const Case& c : cases) {
    auto log = std::make_shared<PopUpTagLog>();
    PopUpMenus m(log);
    auto off = PopUpItem("Off", 6, log);
    off->setEnabled(false);
    m.outer->addItem(off);
    auto window = PopUpKeyWindow(NSMakeRect(0, 0, 400, 300));
    auto content = std::make_shared<PopUpPressLog>(NSMakeRect(0, 0, 400, 300));
    window->contentView()->addSubview(content);
    bool open = false, submenuOpen = false;
    NSRunLoop::post([&] {
      for (const Step& step : c.steps) {
        NSMenuItemRef item;
        for (const auto& menu : {m.outer, m.inner})
          for (const auto& each : menu->itemArray())
            if ((step.tag == 0 && each->isSeparatorItem()) || (step.tag > 0 && each->tag() == step.tag)) item = each;
        const NSPoint at = step.tag < 0 ? NSPoint{380, 20} : PopUpRowCentre(*window, item);
        const auto type = step.kind == 'p' ? NSEventType::kLeftMouseDown : NSEventType::kLeftMouseUp;
        NSApplication::shared()->sendEvent(*NSEvent::mouseEvent(type, at, 0, 1, window));
      }
      open = NSMenu::shownContextMenu() == m.outer;
      submenuOpen = m.outer->openSubmenu() == m.inner;
      m.outer->cancelTracking();
    });
    PopUpAt(m.outer, window, NSPoint{20, 280});
    EXPECT_EQ(open, c.open) << c.name;
    EXPECT_EQ(log->tags, c.sent) << c.name;
    EXPECT_EQ(content->presses, c.pressesThrough) << c.name;
    if (std::string(c.name).find("only opens") != std::string::npos) {
      EXPECT_TRUE(submenuOpen) << c.name;
    }
    EXPECT_FALSE(NSMenu::shownContextMenu()) << c.name;
  }
}

TEST(PopUpMenu, AnEntryWithASubmenuOnlyOpensItAndTheSubmenusItemEndsThePopUp) {
  auto log = std::make_shared<PopUpTagLog>();
  PopUpMenus m(log);
  auto window = PopUpKeyWindow(NSMakeRect(0, 0, 400, 300));
  std::vector<std::string> seen;
  NSRunLoop::post([&] {
    m.inner->chooseItemAtIndex(0);  // not on show yet: nothing
    m.outer->chooseItemAtIndex(3);
    seen.push_back(NSMenu::shownContextMenu() == m.outer ? "still open" : "closed");
    seen.push_back(m.outer->openSubmenu() == m.inner ? "submenu open" : "no submenu");
    seen.push_back(std::to_string(log->tags.size()) + " sent");
    NSRunLoop::post([&] { m.inner->chooseItemAtIndex(1); });
  });
  PopUpAt(m.outer, window, NSPoint{20, 280});
  EXPECT_EQ(seen, (std::vector<std::string>{"still open", "submenu open", "0 sent"}));
  EXPECT_EQ(log->tags, (std::vector<long>{5}));
  EXPECT_FALSE(NSMenu::shownContextMenu());
  EXPECT_FALSE(m.outer->openSubmenu()) << "the submenu closes with the pop-up";
}

TEST(PopUpMenu, CancelTrackingFromCodeEndsThePopUpFromTheMenuOrItsOpenSubmenu) {
  struct Case {
    const char* name;
    bool openSubmenu;
    bool cancelInner;
  };
  for (const Case& c : {Case{"the pop-up itself", false, false}, Case{"the pop-up with its submenu open", true, false},
                       Case{"the open submenu", true, true}}) {
    auto log = std::make_shared<PopUpTagLog>();
    PopUpMenus m(log);
    auto window = PopUpKeyWindow(NSMakeRect(0, 0, 400, 300));
    bool closedByOtherMenu = false, closedAtOnce = false;
    NSRunLoop::post([&] {
      if (c.openSubmenu) m.outer->chooseItemAtIndex(3);
      if (!c.openSubmenu) {
        // A submenu that is not open does not end the pop-up.
        m.inner->cancelTracking();
        closedByOtherMenu = !NSMenu::shownContextMenu();
      }
      (c.cancelInner ? m.inner : m.outer)->cancelTracking();
      // Closed before the pop-up call returns, its submenu with it.
      closedAtOnce = !NSMenu::shownContextMenu() && !m.outer->openSubmenu();
    });
    PopUpAt(m.outer, window, NSPoint{20, 280});
    EXPECT_FALSE(closedByOtherMenu) << c.name;
    EXPECT_TRUE(closedAtOnce) << c.name;
    EXPECT_FALSE(NSMenu::shownContextMenu()) << c.name;
    EXPECT_TRUE(log->tags.empty()) << c.name;
    // The menus open again afterwards.
    NSRunLoop::post([&] { m.outer->chooseItemAtIndex(0); });
    PopUpAt(m.outer, window, NSPoint{20, 280});
    EXPECT_EQ(log->tags, (std::vector<long>{1})) << c.name;
  }
}

TEST(PopUpMenu, SeparatorsAndDisabledItemsSendNothingWithAutomaticEnablingOff) {
  auto log = std::make_shared<PopUpTagLog>();
  PopUpMenus m(log);
  const auto separator = m.outer->itemAtIndex(2);
  EXPECT_TRUE(separator->isSeparatorItem());
  EXPECT_FALSE(separator->isEnabled());
  EXPECT_FALSE(m.outer->itemAtIndex(0)->isSeparatorItem());
  EXPECT_TRUE(m.outer->autoenablesItems());
  m.outer->setAutoenablesItems(false);
  EXPECT_FALSE(m.outer->autoenablesItems());
  m.outer->itemAtIndex(1)->setEnabled(false);
  // An item whose action nobody takes keeps the enabled flag it was given.
  auto orphan = NSMenuItem::make("Orphan", "nobodyTakesThis:");
  m.outer->addItem(orphan);
  EXPECT_TRUE(orphan->isEnabled());
  EXPECT_FALSE(m.outer->itemAtIndex(1)->isEnabled());

  auto window = PopUpKeyWindow(NSMakeRect(0, 0, 400, 300));
  struct Case {
    long index;
    bool chosen;
    std::vector<long> sent;
  };
  for (const Case& c : {Case{2, false, {}}, Case{1, false, {}}, Case{0, true, {1}}}) {
    log->tags.clear();
    NSRunLoop::post([&] { m.outer->chooseItemAtIndex(c.index); });
    const bool chosen = m.outer->popUpMenuPositioningItem(nullptr, NSPoint{10, 10}, window->contentView());
    EXPECT_EQ(chosen, c.chosen) << "item " << c.index;
    EXPECT_EQ(log->tags, c.sent) << "item " << c.index;
  }
}

TEST(PopUpMenu, AMenuAtAScreenPointWithoutAViewShowsOverTheKeyWindowWithNothingHighlighted) {
  auto log = std::make_shared<PopUpTagLog>();
  PopUpMenus m(log);
  auto other = PopUpKeyWindow(NSMakeRect(500, 0, 200, 200));
  auto window = PopUpKeyWindow(NSMakeRect(100, 100, 400, 300));
  std::shared_ptr<NSWindow> shownOver;
  NSPoint location{};
  NSMenuItemRef highlighted = m.outer->itemAtIndex(0);
  NSRunLoop::post([&] {
    shownOver = NSMenu::shownContextMenuWindow();
    location = NSMenu::shownContextMenuLocation();
    highlighted = m.outer->highlightedItem();
    m.outer->chooseItemAtIndex(1);
  });
  EXPECT_TRUE(m.outer->popUpMenuPositioningItem(nullptr, NSPoint{150, 350}, nullptr));
  EXPECT_EQ(shownOver, window);
  EXPECT_EQ(location.x, 50);
  EXPECT_EQ(location.y, 250);
  EXPECT_FALSE(highlighted);
  EXPECT_EQ(log->tags, (std::vector<long>{2}));

  // Cancelled: nothing chosen.
  NSRunLoop::post([&] { m.outer->cancelTracking(); });
  EXPECT_FALSE(m.outer->popUpMenuPositioningItem(nullptr, NSPoint{150, 350}, nullptr));
  EXPECT_EQ(log->tags.size(), 1u);
}

TEST(PopUpMenu, AContextMenuFromASynthesisedMouseDownHangsFromItsLocationInsideTheWindow) {
  auto log = std::make_shared<PopUpTagLog>();
  PopUpMenus m(log);
  auto window = PopUpKeyWindow(NSMakeRect(0, 0, 400, 300));
  struct Case {
    NSPoint at;
    double left, top;  // the panel's top left, window pixels from the top
  };
  // The panel is 4 + three rows of 22 + a separator of 11 + 4 = 85 high.
  for (const Case& c : {Case{{40, 260}, 40, 40}, Case{{399, 260}, -1, 40}, Case{{40, 50}, 40, 300 - 85}}) {
    std::vector<PopUpMenuDrawing::Panel> panels;
    NSRunLoop::post([&] {
      panels = PopUpMenuDrawing::panels(*window);
      m.outer->cancelTracking();
    });
    PopUpAt(m.outer, window, c.at);
    ASSERT_EQ(panels.size(), 1u);
    const NSRect r = panels[0].rect;
    EXPECT_EQ(r.size.height, 85);
    if (c.left >= 0) EXPECT_EQ(r.origin.x, c.left);
    else EXPECT_EQ(r.maxX(), 400) << "kept inside the window's right edge";
    EXPECT_EQ(r.origin.y, c.top);
    EXPECT_EQ(panels[0].rows.size(), 4u);
  }
  EXPECT_TRUE(PopUpMenuDrawing::panels(*window).empty()) << "nothing once closed";
}

TEST(PopUpMenu, TheOpenMenuAndItsOpenSubmenuAreDrawnOverTheWindow) {
  auto log = std::make_shared<PopUpTagLog>();
  PopUpMenus m(log);
  m.outer->itemAtIndex(0)->setHidden(true);
  m.inner->itemAtIndex(1)->setState(NSMenuItem::kStateOn);
  auto window = PopUpKeyWindow(NSMakeRect(0, 0, 400, 300));
  window->contentView()->setWantsLayer(true);
  window->contentView()->layer().backgroundColor = NSColor::colorWithRGBA(1, 0, 0, 1);
  std::vector<PopUpMenuDrawing::Panel> panels;
  cairo_surface_t* open = nullptr;
  NSRunLoop::post([&] {
    m.outer->chooseItemAtIndex(3);
    panels = PopUpMenuDrawing::panels(*window);
    open = Renderer::renderWindow(*window);
    m.outer->cancelTracking();
  });
  PopUpAt(m.outer, window, NSPoint{20, 280});
  ASSERT_TRUE(open);
  ASSERT_EQ(panels.size(), 2u);
  const NSRect outer = panels[0].rect, inner = panels[1].rect;
  ASSERT_EQ(panels[0].rows.size(), 3u) << "the hidden item takes no row";
  EXPECT_EQ(outer.origin.x, 20);
  EXPECT_EQ(outer.origin.y, 20);
  EXPECT_EQ(inner.origin.x, outer.maxX() - 1) << "the submenu opens beside the outer menu";
  const auto& moreRow = panels[0].rows[2];
  EXPECT_EQ(moreRow.item, m.outer->itemAtIndex(3));
  EXPECT_TRUE(moreRow.highlighted);
  EXPECT_EQ(inner.origin.y, moreRow.rect.origin.y - 4) << "its first row level with its item";

  const auto& separatorRow = panels[0].rows[1];
  struct Probe {
    const char* what;
    double x, y;
    uint32_t rgb;
  };
  for (const Probe& p : {Probe{"the window beside the menu", outer.origin.x - 5, outer.origin.y + 5, 0xFF0000},
                        Probe{"the panel's border", outer.origin.x, outer.origin.y + 30, 0xB4B4B4},
                        Probe{"the panel", outer.origin.x + 3, outer.origin.y + 2, 0xF6F6F6},
                        Probe{"the separator's line", outer.origin.x + 10,
                              separatorRow.rect.origin.y + std::floor(separatorRow.rect.size.height / 2), 0xD8D8D8},
                        Probe{"the item whose submenu is open", moreRow.rect.origin.x + 3, moreRow.rect.origin.y + 1,
                              0x3875D7},
                        Probe{"the submenu's panel", inner.maxX() - 3, inner.origin.y + 2, 0xF6F6F6}})
    EXPECT_EQ(PopUpPixel(open, int(p.x), int(p.y)), p.rgb) << p.what;
  cairo_surface_destroy(open);

  cairo_surface_t* closed = Renderer::renderWindow(*window);
  EXPECT_EQ(PopUpPixel(closed, int(outer.origin.x + 3), int(outer.origin.y + 2)), 0xFF0000u) << "gone once closed";
  cairo_surface_destroy(closed);
}

// An item's picture sits at the start of its row, at its own size when the row holds it
// and scaled to the row's height otherwise, and its title moves past it; the panel widens
// by as much. An item without a title shows just its picture.
TEST(PopUpMenu, ItemPicturesComeBeforeTheirTitles) {
  auto solid = [](double w, double h, double r, double g, double b) {
    auto image = NSImage::imageWithSize({w, h});
    cairo_t* cr = cairo_create(image->surface());
    cairo_set_source_rgb(cr, r, g, b);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(image->surface());
    return image;
  };
  auto log = std::make_shared<PopUpTagLog>();
  auto plain = NSMenu::make("Plain");
  plain->addItem(PopUpItem("Wide title", 1, log));
  auto pictured = NSMenu::make("Pictured");
  auto green = PopUpItem("Wide title", 1, log);
  green->setImage(solid(30, 12, 0, 1, 0));
  pictured->addItem(green);
  auto blue = PopUpItem("", 2, log);
  blue->setImage(solid(40, 60, 0, 0, 1));  // taller than a row: 20 high, 13 wide
  pictured->addItem(blue);
  auto window = PopUpKeyWindow(NSMakeRect(0, 0, 400, 300));
  window->contentView()->setWantsLayer(true);
  window->contentView()->layer().backgroundColor = NSColor::colorWithRGBA(1, 0, 0, 1);
  auto panelOf = [&](const std::shared_ptr<NSMenu>& menu, cairo_surface_t** picture) {
    std::vector<PopUpMenuDrawing::Panel> panels;
    NSRunLoop::post([&] {
      panels = PopUpMenuDrawing::panels(*window);
      if (picture) *picture = Renderer::renderWindow(*window);
      menu->cancelTracking();
    });
    PopUpAt(menu, window, NSPoint{20, 280});
    return panels;
  };
  const auto without = panelOf(plain, nullptr);
  cairo_surface_t* open = nullptr;
  const auto with = panelOf(pictured, &open);
  ASSERT_EQ(without.size(), 1u);
  ASSERT_EQ(with.size(), 1u);
  ASSERT_TRUE(open);
  EXPECT_EQ(with[0].rect.size.width - without[0].rect.size.width, 30 + 4) << "the picture and its gap";
  const NSRect greenRow = with[0].rows[0].rect, blueRow = with[0].rows[1].rect;
  const double left = greenRow.origin.x + 22;  // past the tick column
  EXPECT_EQ(PopUpPixel(open, int(left + 2), int(greenRow.origin.y + 11)), 0x00FF00u);
  EXPECT_EQ(PopUpPixel(open, int(left + 28), int(greenRow.origin.y + 11)), 0x00FF00u);
  EXPECT_NE(PopUpPixel(open, int(left + 2), int(greenRow.origin.y + 2)), 0x00FF00u) << "centred in the row";
  EXPECT_EQ(PopUpPixel(open, int(left + 2), int(blueRow.origin.y + 11)), 0x0000FFu);
  EXPECT_EQ(PopUpPixel(open, int(left + 11), int(blueRow.origin.y + 11)), 0x0000FFu);
  EXPECT_NE(PopUpPixel(open, int(left + 16), int(blueRow.origin.y + 11)), 0x0000FFu) << "scaled to the row";
  cairo_surface_destroy(open);
}
