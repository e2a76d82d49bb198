#include "platform/appkit/MenuBarStrip.h"

#include <cmath>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSFont.h"
#include "platform/appkit/NSMenu.h"
#include "platform/appkit/TextSystem.h"

namespace {

constexpr double kLeftMargin = 10;
constexpr double kGap = 18;
constexpr double kFontSize = 13;

std::shared_ptr<NSFont> TitleFont(bool first) {
  return first ? NSFont::boldSystemFontOfSize(kFontSize) : NSFont::systemFontOfSize(kFontSize);
}

std::string TitleOf(const NSMenuItem& item) {
  auto sub = item.submenu();
  return sub && !sub->title().empty() ? sub->title() : item.title();
}

}  // namespace

bool MenuBarStrip::showsOn(const NSWindow& window) {
  auto app = NSApplication::shared();
  return app->mainMenu() && window.isKeyWindow();
}

std::vector<MenuBarStrip::Title> MenuBarStrip::titles() {
  std::vector<Title> out;
  auto menu = NSApplication::shared()->mainMenu();
  if (!menu) return out;
  double x = kLeftMargin;
  for (const auto& item : menu->itemArray()) {
    if (item->isHidden()) continue;
    const std::string text = TitleOf(*item);
    if (text.empty()) continue;
    const NSSize size = TextSystem::current().sizeOfText(*NSString::from(text), *TitleFont(out.empty()));
    const double width = std::ceil(size.width), height = std::ceil(size.height);
    out.push_back({text, NSMakeRect(x, std::floor((kHeight - height) / 2), width, height)});
    x += width + kGap;
  }
  return out;
}

void MenuBarStrip::draw(cairo_t* cr, const NSWindow& window) {
  const double width = window.frame().size.width;
  cairo_save(cr);
  cairo_set_source_rgb(cr, 0xF5 / 255.0, 0xF5 / 255.0, 0xF5 / 255.0);
  cairo_rectangle(cr, 0, 0, width, kHeight);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0xC8 / 255.0, 0xC8 / 255.0, 0xC8 / 255.0);
  cairo_rectangle(cr, 0, kHeight - 1, width, 1);
  cairo_fill(cr);
  bool first = true;
  for (const auto& title : titles()) {
    TextSystem::current().drawText(cr, *NSString::from(title.text), *TitleFont(first), *NSColor::blackColor(), title.rect,
                                   NSTextAlignment::kLeft);
    first = false;
  }
  cairo_restore(cr);
}
