#include "platform/appkit/MenuBarStrip.h"

#include <algorithm>
#include <cmath>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSFont.h"
#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/TextSystem.h"

namespace {

constexpr double kGap = 18;
constexpr double kPad = 6;
constexpr double kFontSize = 13;

std::shared_ptr<NSFont> TitleFont(bool first) {
  return first ? NSFont::boldSystemFontOfSize(kFontSize) : NSFont::systemFontOfSize(kFontSize);
}

std::string TitleOf(const NSMenuItem& item) {
  auto sub = item.submenu();
  return sub && !sub->title().empty() ? sub->title() : item.title();
}

// The strip's box: centred in the standard bar's row at the window's top.
double BoxTop() { return std::floor((NSWindow::kTitleBarHeight - MenuBarStrip::kHeight) / 2); }

// The left edge of the first shown button of the content that lies in the bar's row
// right of the strip's start (a content view running under the bar keeps its own
// controls there): the strip ends before it.
double FirstContentButton(const NSView& view, double windowHeight, double limit) {
  if (view.isHidden()) return limit;
  if (dynamic_cast<const NSButton*>(&view)) {
    const NSRect r = view.convertRectToView(view.bounds(), nullptr);
    const double top = windowHeight - r.maxY();
    if (top < NSWindow::kTitleBarHeight && r.maxX() > MenuBarStrip::kLeft && r.size.width > 0)
      limit = std::min(limit, std::max(MenuBarStrip::kLeft, r.minX()));
  }
  // A bar's own title text, as a button, stays readable.
  if (const NSRect text = view.titleBarTextRect(); text.size.width > 0) {
    const NSRect r = view.convertRectToView(text, nullptr);
    if (windowHeight - r.maxY() < NSWindow::kTitleBarHeight && r.maxX() > MenuBarStrip::kLeft)
      limit = std::min(limit, std::max(MenuBarStrip::kLeft, r.minX()));
  }
  for (const auto& sub : view.subviews()) limit = FirstContentButton(*sub, windowHeight, limit);
  return limit;
}

// A sheet's bar is hidden while it hangs from its parent: no strip over its message. A
// panel (an alert's window, the colour panel) is an auxiliary window: the application's
// menus are not its own, and over an alert at the home window they would offer the
// meeting's.
bool CanShowStrip(const NSWindow& window) {
  return window.titlebarHeight() > 0 && !window.sheetParent() && !dynamic_cast<const NSPanel*>(&window);
}

}  // namespace

bool MenuBarStrip::showsOn(const NSWindow& window) {
  auto app = NSApplication::shared();
  return app->mainMenu() && window.isKeyWindow() && CanShowStrip(window);
}

std::vector<MenuBarStrip::Title> MenuBarStrip::titles() {
  auto key = NSApplication::shared()->keyWindow();
  return key ? titles(*key) : std::vector<Title>{};
}

std::vector<MenuBarStrip::Title> MenuBarStrip::titles(const NSWindow& window) {
  std::vector<Title> out;
  auto menu = NSApplication::shared()->mainMenu();
  if (!menu || !CanShowStrip(window)) return out;
  double right = window.frame().size.width - kPad;
  // The bar's own views count as the content's do: a window may put its buttons there.
  if (auto root = window.rootView()) right = FirstContentButton(*root, window.frame().size.height, right + kPad) - kPad;
  double x = kLeft;
  for (const auto& item : menu->itemArray()) {
    if (item->isHidden()) continue;
    const std::string text = TitleOf(*item);
    if (text.empty()) continue;
    const NSSize size = TextSystem::current().sizeOfText(*NSString::from(text), *TitleFont(out.empty()));
    const double width = std::ceil(size.width), height = std::ceil(size.height);
    // A title that does not fit the bar is left out rather than drawn past the edge.
    if (x + width > right) break;
    out.push_back({text, NSMakeRect(x, BoxTop() + std::floor((kHeight - height) / 2), width, height), item->submenu()});
    x += width + kGap;
  }
  return out;
}

void MenuBarStrip::draw(cairo_t* cr, const NSWindow& window) {
  const auto shown = titles(window);
  if (shown.empty()) return;
  const double left = shown.front().rect.minX() - kPad, right = shown.back().rect.maxX() + kPad;
  cairo_save(cr);
  cairo_set_source_rgb(cr, 0xF5 / 255.0, 0xF5 / 255.0, 0xF5 / 255.0);
  cairo_rectangle(cr, left, BoxTop(), right - left, kHeight);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0xC8 / 255.0, 0xC8 / 255.0, 0xC8 / 255.0);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  bool first = true;
  for (const auto& title : shown) {
    TextSystem::current().drawText(cr, *NSString::from(title.text), *TitleFont(first), *NSColor::blackColor(), title.rect,
                                   NSTextAlignment::kLeft);
    first = false;
  }
  cairo_restore(cr);
}

bool MenuBarStrip::pressAt(NSWindow& window, NSPoint inWindow) {
  if (!showsOn(window)) return false;
  const double height = window.frame().size.height;
  const double row = height - inWindow.y;  // rows from the top
  if (row < BoxTop() || row >= BoxTop() + kHeight) return false;
  for (const auto& title : titles(window)) {
    if (inWindow.x < title.rect.minX() - kGap / 2 || inWindow.x >= title.rect.maxX() + kGap / 2) continue;
    if (!title.menu) return true;
    // The menu hangs from the strip's bottom edge, under its title.
    title.menu->popUpMenuPositioningItem(nullptr, {title.rect.minX() - kPad, height - BoxTop() - kHeight},
                                         window.rootView());
    return true;
  }
  return false;
}
