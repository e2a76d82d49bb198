#include "tools/uigallery/GalleryPage.h"

#include "platform/appkit/NSScreen.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/foundation/windows/BLNilDetailViewController.h"
#include "ui/foundation/windows/BLSplitViewController.h"
#include "ui/foundation/windows/BLViewController.h"
#include "ui/foundation/windows/ViewControllerAdditions.h"
#include "ui/foundation/windows/WindowAdditions.h"

// Without a display the default frame is centred on this screen, as Xvfb's is.
void GalleryScreen() {
  if (NSScreen::mainScreenSize().width <= 0) NSScreen::setHeadlessSize({1280, 800});
}

// A base window hosting a base view controller with its OK (enabled), Cancel and Back.
GalleryPage MakeWindowPage() {
  GalleryScreen();
  GalleryPage page;
  auto controller = bl_initWithWindow<BLViewController>();
  auto ok = controller->okBtn();
  ok->setBl_enable(true);
  auto cancel = controller->cancelBtn();
  auto back = controller->backBtn();
  auto window = bl_window(*controller);
  window->rootView()->layoutSubtreeIfNeeded();
  page.window = window;
  page.owners.push_back(controller);
  page.textViews = {window->customTitleLab(), ok->titleLab(), cancel->titleLab()};
  page.namedViews = {{"ok", ok}, {"cancel", cancel}, {"back", back}, {"titlebar", titleBarContainerView(*window)}};
  return page;
}

// A split view controller with a master pane and the empty detail beside it.
GalleryPage MakeSplitPage() {
  GalleryScreen();
  GalleryPage page;
  auto split = bl_initWithWindow<BLSplitViewController>();
  auto master = BLViewController::create<BLViewController>();
  master->view()->setFrameSize({320, 565});
  master->nilDetailVC()->setTitle("Gallery_Split_Title", nullptr);
  split->splitView()->setFrameSize({960, 565});
  split->showMasterVC(master);
  split->splitView()->setPositionOfDividerAtIndex(320, 0);
  setBl_backgroundColor(*master->view(), kq_rgbByHexString("F2F4F7"));
  auto window = bl_window(*split);
  window->setTitleBarViewHeight(30);
  window->setTitle("Gallery_Split_Title");
  window->rootView()->layoutSubtreeIfNeeded();
  page.window = window;
  page.owners.push_back(split);
  page.owners.push_back(master);
  page.namedViews = {{"master", master->view()}, {"detail", master->detailVC()->view()}};
  return page;
}
