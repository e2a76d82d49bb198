#include "tools/uigallery/GalleryPage.h"

#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/widgets/KQSwitchCtrl.h"

namespace {

// Reports "active INDEX tag TAG".
class GallerySwitchLog final : public KQSwitchCtrlDelegate {
 public:
  void onActive(long index, long sender) override {
    GalleryReport("active " + std::to_string(index) + " tag " + std::to_string(sender));
  }
};

}  // namespace

// The member panel's tab row: three tabs of 100, 120 and 80 points, the first active.
GalleryPage MakeSwitchPage() {
  GalleryPage page;
  page.window = NSWindow::make(NSMakeRect(40, 40, 340, 70));
  auto title = KQCommonString::getCommonStringByKey("Gallery_Switch_Title");
  page.window->setTitle(title ? title->utf8() : "");
  page.window->setBackgroundColor(kq_rgbByHexString("F2F4F7"));
  static const auto log = std::make_shared<GallerySwitchLog>();
  auto control = KQSwitchCtrl::make(NSMakeRect(20, 20, 300, 30));
  control->setTagId(200);
  control->setCtrlDelegate(log);
  page.window->contentView()->addSubview(control);
  const char* keys[] = {"Gallery_Switch_All", "Gallery_Switch_Speaking", "Gallery_Switch_Hands"};
  const long widths[] = {100, 120, 80};
  for (int i = 0; i < 3; ++i) {
    auto item = control->addItem(widths[i]);
    item->setImage(NSImage::imageNamed("gallery_switch_normal"), NSImage::imageNamed("gallery_switch_hot"),
                   NSImage::imageNamed("gallery_switch_active"));
    item->setTextColor(kq_rgbByHexString("42424A"), NSColor::whiteColor());
    auto text = KQCommonString::getCommonStringByKey(keys[i]);
    control->setTitle(i, text ? text->utf8() : "");
    page.namedViews.emplace_back("item" + std::to_string(i), item);
  }
  page.shown = [weak = std::weak_ptr<KQSwitchCtrl>(control)] {
    if (auto c = weak.lock()) c->setActive(0);
  };
  return page;
}
