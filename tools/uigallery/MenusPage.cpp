#include "tools/uigallery/GalleryPage.h"

#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/KQObjectAdditions.h"
#include "ui/foundation/widgets/KQMenuController.h"
#include "ui/foundation/widgets/KQSelMenuCell.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"

namespace {

// The main window's background: reports each press it gets.
class GalleryPressArea final : public NSView {
 public:
  using NSView::NSView;
  void mouseDown(const NSEvent&) override { GalleryReport("main pressed"); }
};

class GalleryMenuActions final : public NSResponder {
 public:
  bool performAction(const std::string& action, const Id&) override {
    if (action != "galleryShare:") return false;
    GalleryReport("share chosen");
    return true;
  }
};

std::string Text(const char* key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

}  // namespace

// A main window and, beside it, a pop-up menu of two picture rows and a check-mark row,
// shown at start; a press in the main window closes the menu and still reaches it.
GalleryPage MakeMenusPage() {
  GalleryPage page;
  page.window = NSWindow::make(NSMakeRect(40, 100, 300, 200));
  page.window->setBackgroundColor(kq_rgbByHexString("32374A"));
  page.window->setContentView(std::make_shared<GalleryPressArea>(NSMakeRect(0, 0, 300, 200)));

  auto menu = KQMenuController::make();
  static const auto actions = std::make_shared<GalleryMenuActions>();
  auto share = KQMenuCell::make(Text("Gallery_Menus_Share"), NSImage::imageNamed("gallery_menu_icon"),
                                NSImage::imageNamed("gallery_menu_icon_hot"));
  share->cellWithTarget(actions, "galleryShare:");
  auto record = KQMenuCell::make(Text("Gallery_Menus_Record"), nullptr, nullptr);
  auto leave = KQSelMenuCell::make(Text("Gallery_Menus_Leave"), NSImage::imageNamed("gallery_check"));
  leave->setSelectHandle([](const std::shared_ptr<KQSelMenuCell>&) { GalleryReport("leave selected"); });
  for (const std::shared_ptr<KQMenuRow>& row : std::vector<std::shared_ptr<KQMenuRow>>{share, record, leave}) {
    menu->addMenuItem(row);
    page.namedViews.emplace_back("row", row);
  }
  // Titles follow the language, as the meeting window re-titles its menus.
  std::weak_ptr<KQMenuController> weakMenu = menu;
  kq_setupText(menu, [weakMenu](const NSNotification*) {
    if (auto m = weakMenu.lock())
      m->languageChanged({Text("Gallery_Menus_Share"), Text("Gallery_Menus_Record"), Text("Gallery_Menus_Leave")});
  });
  auto menuWindow = menu->window();
  menuWindow->setFrameOrigin({380, 180});
  page.otherWindows.emplace_back("menu", menuWindow);
  auto visible = std::make_shared<bool>(false);
  page.shown = [menu, visible] {
    menu->showWindow(nullptr);
    *visible = true;
  };
  page.tick = [menu, visible] {
    const bool now = menu->window()->isVisible();
    if (now == *visible) return;
    *visible = now;
    GalleryReport(now ? "menu shown" : "menu hidden");
  };
  return page;
}
