/*
 * Builds a toolbar from a table of entries, giving each item the same four images and its own
 * text, badge and enabled state. All items share one delegate, the log, which turns an item back
 * into its gallery name by comparing pointers. The log outlives the page, so it holds the items
 * weakly and its names are cleared at the start of each build.
 */
#include "tools/uigallery/GalleryPage.h"

#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/widgets/KQWidgetToolBar.h"

namespace {

// Reports "toolbar NAME enabled|disabled" for each click an item reports.
class GalleryToolbarLog final : public KQWidgetToolBarItemDelegate {
 public:
  bool onToolBarItemChange(const std::shared_ptr<KQWidgetToolBarItem>& item) override {
    // An item that is not among the recorded names reports nothing.
    for (const auto& [name, known] : names)
      if (known.lock() == item) GalleryReport("toolbar " + name + (item->enable() ? " enabled" : " disabled"));
    return true;
  }
  // Weak, because the log is static and would otherwise keep the items of an earlier page alive.
  std::vector<std::pair<std::string, std::weak_ptr<KQWidgetToolBarItem>>> names;
};

}  // namespace

// The meeting window's bottom bar, 1000 wide: eleven 70 x 58 items from microphone to
// leave, the flexible gap before leave, recording disabled, and badges 0 (microphone),
// 7 (chat), 42 (invitation) and 100 (more).
GalleryPage MakeToolbarPage() {
  GalleryPage page;
  page.window = NSWindow::make(NSMakeRect(40, 40, 1000, 58));
  auto title = KQCommonString::getCommonStringByKey("Gallery_Toolbar_Title");
  page.window->setTitle(title ? title->utf8() : "");
  // The returned page holds no reference to the log, so the static keeps it there for clicks that
  // come after this function has returned.
  static const auto log = std::make_shared<GalleryToolbarLog>();
  log->names.clear();
  auto bar = KQWidgetToolBar::make();
  bar->setBackgroundColor(kq_rgbByHexString("1F2329"));
  page.window->contentView()->addSubview(bar);
  struct Entry {
    const char* name;
    const char* key;
    long badge;
  } entries[] = {{"mic", "Gallery_Toolbar_Mic", 0},        {"camera", "Gallery_Toolbar_Camera", 0},
                 {"share", "Gallery_Toolbar_Share", 0},    {"record", "Gallery_Toolbar_Record", 0},
                 {"chat", "Gallery_Toolbar_Chat", 7},      {"layout", "Gallery_Toolbar_Layout", 0},
                 {"vote", "Gallery_Toolbar_Vote", 0},      {"invite", "Gallery_Toolbar_Invite", 42},
                 {"translate", "Gallery_Toolbar_Translate", 0}, {"more", "Gallery_Toolbar_More", 100},
                 {"leave", "Gallery_Toolbar_Leave", 0}};
  for (const auto& e : entries) {
    // Added just ahead of the last entry, so the gap falls between more and leave. The eleven
    // items take 11 x 70 = 770 of the 1000, which leaves at most 230 for it.
    if (std::string(e.name) == "leave") bar->addToolBarItemOfFliexSpace(0, 58);
    auto item = bar->addToolBarItem(70, 58);
    item->setItemImages(NSImage::imageNamed("gallery_toolbar_normal"), NSImage::imageNamed("gallery_toolbar_hot"),
                        NSImage::imageNamed("gallery_toolbar_press"), NSImage::imageNamed("gallery_toolbar_disable"));
    auto text = KQCommonString::getCommonStringByKey(e.key);
    item->setText(text ? text->utf8() : "");
    item->setInt_Notice(e.badge);
    item->setEnable(std::string(e.name) != "record");
    item->setToolBarItemDelegate(log);
    log->names.emplace_back(e.name, item);
    page.namedViews.emplace_back(e.name, item);
  }
  bar->setFrame(NSMakeRect(0, 0, 1000, 58));
  page.namedViews.emplace_back("bar", bar);
  return page;
}
