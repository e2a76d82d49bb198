/*
 * Builds one window, sets its title through a callback handed to kq_setupText, lays a coloured bar
 * into the content view and returns both in a GalleryPage. The bar is also published by name, so
 * it can be found without walking the view tree.
 */
#include "tools/uigallery/GalleryPage.h"

#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/KQObjectAdditions.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/foundation/windows/BLTitleBarView.h"
#include "ui/foundation/windows/TitleBarWindows.h"

// The dark default window with its title, and a draggable bar across its content.
GalleryPage MakeTitleBarsPage() {
  GalleryPage page;
  auto window = KQWndDefualWindow::make(NSMakeRect(40, 40, 360, 160), NSWindowStyleMaskTitled | NSWindowStyleMaskClosable |
                                                                          NSWindowStyleMaskMiniaturizable |
                                                                          NSWindowStyleMaskResizable);
  // The callback captures the window weakly, as a strong copy would keep the window alive for as
  // long as the callback is held.
  std::weak_ptr<KQWndDefualWindow> weak = window;
  kq_setupText(window, [weak](const NSNotification*) {
    auto self = weak.lock();
    // A key with no string leaves the title as it was.
    auto text = KQCommonString::getCommonStringByKey("Gallery_Titlebars_Title");
    if (self && text) self->setTitlebarText(text->utf8());
  });
  auto drag = BLTitleBarView::make(NSMakeRect(20, 90, 320, 40));
  setBl_backgroundColor(*drag, kq_rgbByHexString("4A5068"));
  window->contentView()->addSubview(drag);
  page.window = window;
  page.namedViews.emplace_back("dragbar", drag);
  return page;
}
