/*
 * Turns the state NSMenu holds for its shown context menu into placed rectangles and paints them
 * with cairo. Lay measures one menu and builds its rows, MoveTo and KeepInside shift the result,
 * and panels chains these from the pop-up through each open submenu. Both areas and draw start
 * from panels, so they agree as long as the menu state is the same at both calls. Nothing is
 * cached here: each call measures the titles again. Layout runs with y down from the window's top,
 * and only areas turns it back to y up.
 */
#include "platform/appkit/PopUpMenuDrawing.h"

#include <algorithm>
#include <cmath>

#include "platform/appkit/NSColor.h"
#include "platform/appkit/NSFont.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/PanelDrawing.h"
#include "platform/appkit/TextSystem.h"

namespace {

constexpr double kTickColumn = 22;   // the tick's column left of the titles
constexpr double kArrowColumn = 26;  // the submenu arrow's column right of them
constexpr double kPadding = 4;       // above the first row and below the last
constexpr double kImageGap = 4;      // between an item's picture and its title

// An item's picture as its row shows it: its own size, no taller than the row allows.
NSSize ImageSize(const NSMenuItem& item) {
  if (!item.image()) return {0, 0};
  const NSSize s = item.image()->size();
  const double most = PopUpMenuDrawing::kRowHeight - 2;
  // A height of zero or less returns early, so the division below never sees it. A 40 by 30
  // picture becomes about 26.7 by 20, as a 22 pixel row leaves one pixel above and below.
  if (s.height <= most || s.height <= 0) return s;
  return {s.width * most / s.height, most};
}

// Where the title starts after the item's picture.
double TitleOffset(const NSMenuItem& item) {
  const double w = ImageSize(item).width;
  // A picture without a title takes no gap, so it doesn't widen the panel for nothing.
  return w > 0 ? w + (item.title().empty() ? 0 : kImageGap) : 0;
}

// Rows and size of a menu's panel with its top left at `at`.
PopUpMenuDrawing::Panel Lay(const std::shared_ptr<NSMenu>& menu, NSPoint at, const NSMenuItemRef& highlighted) {
  // Rows are built relative to the panel with no x or width, because the width is known only after
  // the widest title has been measured. The last loop fills these in.
  PopUpMenuDrawing::Panel panel{menu, {}, {}};
  const auto font = NSFont::systemFontOfSize(PopUpMenuDrawing::kFontSize);
  double width = menu->minimumWidth(), titles = 0, y = kPadding;
  const auto open = menu->openSubmenu();
  for (const auto& item : menu->itemArray()) {
    if (item->isHidden()) continue;
    const double height = item->isSeparatorItem() ? PopUpMenuDrawing::kSeparatorHeight : PopUpMenuDrawing::kRowHeight;
    if (!item->isSeparatorItem())
      titles = std::max(titles, TitleOffset(*item) +
                                    std::ceil(TextSystem::current().sizeOfText(*NSString::from(item->title()), *font).width));
    // The test of open matters: without it, items that have no submenu would match a null open
    // submenu and light up.
    const bool lit = !item->isSeparatorItem() && (item == highlighted || (open && item->submenu() == open));
    panel.rows.push_back({item, NSMakeRect(0, y, 0, height), lit});
    // Two plain rows around a separator start at 4, 26 and 37 and end at 59, giving a panel 63
    // high.
    y += height;
  }
  width = std::max(width, kTickColumn + titles + kArrowColumn);
  panel.rect = NSMakeRect(at.x, at.y, width, y + kPadding);
  for (auto& row : panel.rows) {
    row.rect.origin.x = at.x;
    row.rect.origin.y += at.y;
    row.rect.size.width = width;
  }
  return panel;
}

// Rows hold window positions, not offsets in the panel, so they must shift by the same amount as
// the panel.
void MoveTo(PopUpMenuDrawing::Panel& panel, double x, double y) {
  const double dx = x - panel.rect.origin.x, dy = y - panel.rect.origin.y;
  panel.rect.origin = NSPoint{x, y};
  for (auto& row : panel.rows) row.rect.origin = NSPoint{row.rect.origin.x + dx, row.rect.origin.y + dy};
}

// Keeps the panel inside the window where it fits, its top left edges first.
void KeepInside(PopUpMenuDrawing::Panel& panel, NSSize size) {
  double x = panel.rect.origin.x, y = panel.rect.origin.y;
  if (x + panel.rect.size.width > size.width) x = size.width - panel.rect.size.width;
  if (y + panel.rect.size.height > size.height) y = size.height - panel.rect.size.height;
  // Clamping to zero comes last, so a panel larger than the window overflows at the right or
  // bottom and keeps its top left in view.
  MoveTo(panel, std::max(0.0, x), std::max(0.0, y));
}

}  // namespace

std::vector<PopUpMenuDrawing::Panel> PopUpMenuDrawing::panels(const NSWindow& window) {
  std::vector<Panel> out;
  auto menu = NSMenu::shownContextMenu();
  if (!menu || NSMenu::shownContextMenuWindow().get() != &window) return out;
  const NSSize size = window.frame().size;
  const NSPoint location = NSMenu::shownContextMenuLocation();
  // The location has y up, so it is flipped here. The panel then rises by the highlighted row's
  // offset in it: with the panel at 100 and the row at 126, it moves to 74 and the row lands on
  // 100. A null highlighted item matches no row and leaves the panel hanging from the location.
  Panel first = Lay(menu, NSPoint{std::round(location.x), std::round(size.height - location.y)}, menu->highlightedItem());
  // The positioned item's row sits at the location.
  for (const auto& row : first.rows)
    if (row.item == menu->highlightedItem()) MoveTo(first, first.rect.origin.x, 2 * first.rect.origin.y - row.rect.origin.y);
  // Must follow the alignment above, which can push the panel past the window's top.
  KeepInside(first, size);
  out.push_back(std::move(first));
  for (auto sub = menu->openSubmenu(); sub; sub = sub->openSubmenu()) {
    // This reference is valid only until the push_back below, which may reallocate the vector, so
    // it is taken afresh for each submenu.
    const Panel& parent = out.back();
    // Stays at the parent's top if no visible row owns the submenu. Otherwise the padding is taken
    // off, so the submenu's first row lines up with its item.
    double top = parent.rect.origin.y;
    for (const auto& row : parent.rows)
      if (row.item->submenu() == sub) top = row.rect.origin.y - kPadding;
    // Overlaps the parent by one pixel, so the two borders fall together. With null passed, a
    // submenu's row lights up only when its own submenu is open.
    Panel next = Lay(sub, NSPoint{parent.rect.maxX() - 1, top}, nullptr);
    // Beside the parent on its left when there is no room on its right.
    if (next.rect.maxX() > size.width) MoveTo(next, parent.rect.origin.x - next.rect.size.width + 1, top);
    KeepInside(next, size);
    out.push_back(std::move(next));
  }
  return out;
}

std::vector<NSRect> PopUpMenuDrawing::areas(const NSWindow& window) {
  std::vector<NSRect> out;
  const double height = window.frame().size.height;
  for (const auto& panel : panels(window)) out.push_back(PanelDrawing::flip(panel.rect, height));
  return out;
}

void PopUpMenuDrawing::draw(cairo_t* cr, const NSWindow& window) {
  const auto list = panels(window);
  if (list.empty()) return;
  const auto font = NSFont::systemFontOfSize(kFontSize);
  const auto black = NSColor::blackColor(), white = NSColor::whiteColor();
  const auto grey = NSColor::colorWithRGBA(0.6, 0.6, 0.6, 1);
  cairo_save(cr);
  for (const auto& panel : list) {
    PanelDrawing::drawPanel(cr, panel.rect, {0xF6 / 255.0, 0xF6 / 255.0, 0xF6 / 255.0});
    for (const auto& row : panel.rows) {
      const NSRect r = row.rect;
      if (row.item->isSeparatorItem()) {
        // The one pixel line stops a pixel short of each side to spare the panel's border; in a
        // separator 11 high it sits 5 pixels down.
        PanelDrawing::fill(cr, NSMakeRect(r.origin.x + 1, std::floor(r.origin.y + r.size.height / 2), r.size.width - 2, 1),
                           {0xD8 / 255.0, 0xD8 / 255.0, 0xD8 / 255.0});
        continue;
      }
      if (row.highlighted) PanelDrawing::fill(cr, PanelDrawing::inset(r, 1, 0), PanelDrawing::kHighlight);
      // Highlighting wins over the disabled state, so a disabled item that is highlighted is drawn
      // white.
      const auto& colour = row.highlighted ? *white : row.item->isEnabled() ? *black : *grey;
      const NSSize text = TextSystem::current().sizeOfText(*NSString::from(row.item->title()), *font);
      const double y = r.origin.y + std::floor((r.size.height - text.height) / 2);
      if (row.item->state() == NSMenuItem::kStateOn)
        TextSystem::current().drawText(cr, *NSString::from("\u2713"), *font, colour,
                                       NSMakeRect(r.origin.x + 6, y, kTickColumn - 6, text.height), NSTextAlignment::kLeft);
      if (row.item->image()) {
        // The same scaled size feeds TitleOffset, which keeps the title clear of the picture.
        const NSSize image = ImageSize(*row.item);
        row.item->image()->drawInRect(cr, NSMakeRect(r.origin.x + kTickColumn, r.origin.y + std::floor((r.size.height - image.height) / 2),
                                                     image.width, image.height));
      }
      TextSystem::current().drawText(cr, *NSString::from(row.item->title()), *font, colour,
                                     NSMakeRect(r.origin.x + kTickColumn + TitleOffset(*row.item), y, std::ceil(text.width),
                                                text.height),
                                     NSTextAlignment::kLeft);
      // The arrow starts 16 pixels from the right edge, inside the column that Lay reserved beyond
      // the widest title.
      if (row.item->hasSubmenu())
        TextSystem::current().drawText(cr, *NSString::from("\u25B8"), *font, colour,
                                       NSMakeRect(r.maxX() - kArrowColumn + 10, y, kArrowColumn - 10, text.height),
                                       NSTextAlignment::kLeft);
    }
  }
  cairo_restore(cr);
}
