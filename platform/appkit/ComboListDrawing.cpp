/*
 * Works out where an open combo box list lies over its window, draws it and handles presses on it.
 * Nothing is kept between calls: drawing, hit testing and the reported areas each ask for the
 * panel afresh, so they share one geometry and follow the box as it moves. The panel is computed
 * in pixels with rows from the top, while points come in and areas go out with the origin at the
 * bottom left, so both are flipped at the edge.
 */
#include "platform/appkit/ComboListDrawing.h"

#include <algorithm>
#include <cmath>

#include "platform/appkit/NSColor.h"
#include "platform/appkit/NSComboBox.h"
#include "platform/appkit/NSFont.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/PanelDrawing.h"
#include "platform/appkit/TextSystem.h"

namespace {

constexpr double kPadding = 2;    // above the first row and below the last
constexpr double kTextInset = 6;  // left of each item's text

// The right and bottom edges are outside, so a point on the line between two rows belongs to the
// lower row only.
bool Contains(NSRect r, double x, double y) { return x >= r.minX() && x < r.maxX() && y >= r.minY() && y < r.maxY(); }

// The box's frame in window pixels, rows from the top.
NSRect BoxInWindow(const NSComboBox& box, double windowHeight) {
  return PanelDrawing::flip(box.convertRectToView(box.bounds(), nullptr), windowHeight);
}

}  // namespace

ComboListDrawing::Panel ComboListDrawing::panel(const NSWindow& window) {
  Panel out;
  auto box = NSComboBox::poppedUpBox();
  // The open list belongs to one box, so a window that does not hold that box gets an empty panel.
  if (!box || box->window().get() != &window) return out;
  const long count = std::min(box->numberOfItems(), kVisibleRows);
  if (count <= 0) return out;
  const NSSize size = window.frame().size;
  const NSRect at = BoxInWindow(*box, size.height);
  // Three items need 3 * 20 + 2 * 2 = 64. Under a box spanning 350 to 374 in a window 400 high
  // that would end at 438, so the list goes above, at 286. With too little room on both sides it
  // stays below.
  const double height = double(count) * kRowHeight + 2 * kPadding;
  double top = at.maxY();
  // Above the box when the window has no room under it.
  if (top + height > size.height && at.minY() - height >= 0) top = at.minY() - height;
  out.box = box;
  out.rect = NSMakeRect(at.origin.x, std::round(top), at.size.width, height);
  for (long i = 0; i < count; ++i)
    out.rows.push_back({i, NSMakeRect(at.origin.x, out.rect.origin.y + kPadding + double(i) * kRowHeight, at.size.width, kRowHeight),
                        i == box->indexOfSelectedItem()});
  return out;
}

std::vector<NSRect> ComboListDrawing::areas(const NSWindow& window) {
  const Panel list = panel(window);
  if (!list.box) return {};
  return {PanelDrawing::flip(list.rect, window.frame().size.height)};
}

void ComboListDrawing::draw(cairo_t* cr, const NSWindow& window) {
  const Panel list = panel(window);
  if (!list.box) return;
  const auto font = list.box->font() ? list.box->font() : NSFont::systemFontOfSize(kFontSize);
  const auto black = NSColor::blackColor(), white = NSColor::whiteColor();
  cairo_save(cr);
  PanelDrawing::drawPanel(cr, list.rect, {1, 1, 1});
  for (const Row& row : list.rows) {
    // Narrowed at the sides so that a highlight does not paint over the panel's border.
    const NSRect r = PanelDrawing::inset(row.rect, 1, 0);
    if (row.highlighted) PanelDrawing::fill(cr, r, PanelDrawing::kHighlight);
    const auto text = NSString::from(list.box->itemObjectValueAtIndex(row.index));
    const NSSize measured = TextSystem::current().sizeOfText(*text, *font);
    // Rounded down to a whole offset: text 15 high in a row of 20 starts 2 below the row's top.
    const double y = r.origin.y + std::floor((r.size.height - measured.height) / 2);
    cairo_save(cr);
    cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
    cairo_clip(cr);
    TextSystem::current().drawText(cr, *text, *font, row.highlighted ? *white : *black,
                                   NSMakeRect(r.origin.x + kTextInset, y, std::max(0.0, r.size.width - 2 * kTextInset),
                                              measured.height),
                                   NSTextAlignment::kLeft);
    cairo_restore(cr);
  }
  cairo_restore(cr);
}

bool ComboListDrawing::pressAt(NSWindow& window, NSPoint inWindow) {
  const Panel list = panel(window);
  if (!list.box) return false;
  const double x = inWindow.x, y = window.frame().size.height - inWindow.y;
  if (Contains(list.rect, x, y)) {
    for (const Row& row : list.rows)
      if (Contains(row.rect, x, y)) list.box->selectItemAtIndex(row.index);
    // A press on the padding is taken as well, though it picks nothing; otherwise it would reach
    // the view underneath.
    return true;
  }
  // The box's own press opens and closes its list.
  if (!Contains(BoxInWindow(*list.box, window.frame().size.height), x, y)) list.box->dismissPopUp();
  return false;
}
