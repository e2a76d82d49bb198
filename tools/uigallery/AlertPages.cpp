#include <memory>
#include <string>

#include "platform/appkit/NSEvent.h"
#include "tools/uigallery/GalleryPage.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/widgets/BLButton.h"
#include "ui/foundation/widgets/BLLoadingView.h"
#include "ui/foundation/widgets/KQLoading.h"
#include "ui/foundation/windows/NSAlertAdditions.h"

// A button under the loading overlay and a small loading picture. The overlay comes up
// when the page shows; "r" typed in the window removes it ("loading removed"). The
// button reports "clicked covered"; every left mouse-up the window gets is reported as
// "loading mouse up", so a test knows a click arrived even when the overlay took it.
GalleryPage MakeLoadingPage() {
  GalleryPage page;
  page.window = NSWindow::make(NSMakeRect(40, 40, 400, 240));
  page.window->setBackgroundColor(kq_rgbByHexString("F2F4F7"));
  auto root = page.window->contentView();
  auto covered = BLButton::initWithTile(NSString::from("Common_String_Ok"), nullptr, 0,
                                        [](const std::shared_ptr<BLButton>&) { GalleryReport("clicked covered"); });
  covered->setFrame(NSMakeRect(20, 20, 120, 36));
  covered->setBkgdColor(kq_rgbByHexString("DDE7F5"));
  root->addSubview(covered);
  page.namedViews.emplace_back("covered", covered);
  auto picture = KQLoading::make(NSMakeRect(300, 20, 60, 60));
  root->addSubview(picture);
  page.namedViews.emplace_back("picture", picture);
  static const Id mouseUps = NSEvent::addLocalMonitorForEventsMatchingMask(
      NSEventMaskLeftMouseUp, [](const std::shared_ptr<NSEvent>& event) {
        GalleryReport("loading mouse up");
        return event;
      });
  static const Id removeKey = NSEvent::addLocalMonitorForEventsMatchingMask(
      NSEventMaskFromType(NSEventType::kKeyDown), [](const std::shared_ptr<NSEvent>& event) {
        if (event->charactersIgnoringModifiers() != "r") return event;
        BLLoadingView::remove();
        GalleryReport("loading removed");
        return std::shared_ptr<NSEvent>();
      });
  (void)mouseUps;
  (void)removeKey;
  page.shown = [root] {
    BLLoadingView::showLoadingInView(root, nullptr);
    GalleryReport("loading shown");
  };
  return page;
}

// An OK/Cancel alert as a sheet on the page's window; its answer is reported as
// "alert response N". The alert's window is the extra window "alert".
GalleryPage MakeAlertsPage() {
  GalleryPage page;
  page.window = NSWindow::make(NSMakeRect(40, 40, 480, 260), NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
  page.window->setBackgroundColor(kq_rgbByHexString("F2F4F7"));
  auto alert = NSAlert::make();
  page.otherWindows.emplace_back("alert", alert->window());
  page.owners.push_back(alert);
  std::weak_ptr<NSWindow> weakWindow = page.window;
  page.shown = [alert, weakWindow] {
    NSAlertBLAdd::installSheetRule();
    alert->setMessageText(KQCommonString::getCommonStringByKey("ProductName")->utf8());
    alert->setInformativeText(KQCommonString::getCommonStringByKey("NetworkDisconnect")->utf8());
    alert->addButtonWithTitle(KQCommonString::getCommonStringByKey("Common_String_Ok")->utf8());
    alert->addButtonWithTitle(KQCommonString::getCommonStringByKey("Common_String_Cancel")->utf8());
    alert->beginSheetModalForWindow(weakWindow.lock(), [](long response) {
      GalleryReport("alert response " + std::to_string(response));
    });
  };
  page.namedViews.emplace_back("content", page.window->contentView());
  return page;
}
