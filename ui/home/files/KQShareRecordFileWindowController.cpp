/*
 * Builds the share window in code, fills it with the share page and runs it modally until one of
 * two endings. finishShare is the owner's ending and carries its code; EndFromWindow is the ending
 * by closing, reached through the delegate, and posts the notification. Both set m_ended, which
 * keeps the second from following the first. The file name and id must be set before the window
 * loads, because loading makes the page with them.
 */
#include "ui/home/files/KQShareRecordFileWindowController.h"

#include "platform/appkit/NSApplication.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/home/files/KQShareRecordFileWebVC.h"

namespace {

// The window's delegate: the close button's question, the closing, and the sheets'
// place, answered by the controller while it lives.
class ShareWindowDelegate final : public NSWindowDelegate {
 public:
  explicit ShareWindowDelegate(const std::shared_ptr<KQShareRecordFileWindowController>& owner) : m_owner(owner) {}
  bool windowShouldClose(NSWindow&) override {
    auto owner = m_owner.lock();
    // With the controller gone there is nothing left to end, so the window may close.
    return owner ? owner->windowShouldClose() : true;
  }
  void windowWillClose(const NSNotification&) override {
    if (auto owner = m_owner.lock()) owner->windowWillClose();
  }
  NSRect windowWillPositionSheet(NSWindow& window, NSWindow& sheet, NSRect rect) override {
    if (auto owner = m_owner.lock()) return owner->windowWillPositionSheet(window, sheet, rect);
    return rect;
  }

 private:
  // Weak because the controller owns this delegate through m_windowDelegate; a strong pointer back
  // would keep both alive for good.
  std::weak_ptr<KQShareRecordFileWindowController> m_owner;
};

}  // namespace

KQShareRecordFileWindowController::~KQShareRecordFileWindowController() {
  // Other holders may keep the window longer than the controller. The loaded test comes first so
  // that destroying a controller that was never shown does not ask for a window.
  if (isWindowLoaded()) window()->setDelegate(nullptr);
}

void KQShareRecordFileWindowController::loadWindow() {
  auto made = NSWindow::make(NSRect{{0, 0}, kContentSize}, NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
  // Closing must not release the window, as the controller still holds it and uses it afterwards.
  made->setReleasedWhenClosed(false);
  m_content = NSView::make(NSRect{{0, 0}, kContentSize});
  m_content->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
  made->contentView()->addSubview(m_content);
  m_view = m_content;
  setWindow(made);
}

void KQShareRecordFileWindowController::windowDidLoad() {
  KQWindowController::windowDidLoad();
  // shared_from_this needs a shared_ptr that already owns the controller, so this belongs in the
  // load step and could not move into a constructor.
  m_windowDelegate =
      std::make_shared<ShareWindowDelegate>(std::static_pointer_cast<KQShareRecordFileWindowController>(shared_from_this()));
  window()->setDelegate(m_windowDelegate);
  setupUI();
}

void KQShareRecordFileWindowController::setupUI() {
  languageChanged();
  auto area = view();
  if (!area) return;
  auto page = shareWebVC()->view();
  page->setFrame(area->bounds());
  page->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
  area->addSubview(page);
}

std::shared_ptr<KQShareRecordFileWebVC> KQShareRecordFileWindowController::shareWebVC() {
  // The name and id are copied once, at creation; later setFileName or setRescID calls do not
  // reach a page that exists.
  if (m_shareWebVC) return m_shareWebVC;
  m_shareWebVC = std::make_shared<KQShareRecordFileWebVC>();
  m_shareWebVC->fileName = m_fileName;
  m_shareWebVC->rescID = m_rescID;
  return m_shareWebVC;
}

void KQShareRecordFileWindowController::languageChanged() {
  if (!isWindowLoaded()) return;
  auto text = KQCommonString::getCommonStringByKey("Share");
  window()->setTitle(text ? text->utf8() : "Share");
}

void KQShareRecordFileWindowController::showKQWindow() {
  auto own = window();
  // A controller serves one share: once ended, by either way, it does not run again.
  if (!own || m_ended) return;
  languageChanged();
  own->center();
  // Blocks here until the modal run is stopped, so modalResponse has its value only after this
  // method returns.
  m_modalResponse = NSApplication::shared()->runModalForWindow(own);
}

void KQShareRecordFileWindowController::closeWindow() {
  if (isWindowLoaded()) window()->close();
}

// Both endings call this before they stop the modal run. A page that was never made, or has no web
// view, needs no detaching.
void KQShareRecordFileWindowController::DetachPage() {
  if (!m_shareWebVC) return;
  if (auto web = m_shareWebVC->webView())
    web->configuration().userContentController->removeScriptMessageHandlerForName(
        KQWebViewController::kMessageHandlerName);
}

void KQShareRecordFileWindowController::finishShare(long code) {
  // Set before anything else, so that the window's later closing finds the share ended and neither
  // posts nor stops the run with another code. The window itself is not closed here.
  m_ended = true;
  DetachPage();
  if (isWindowLoaded()) NSApplication::shared()->stopModalForWindow(*window(), code);
}

void KQShareRecordFileWindowController::EndFromWindow() {
  // A close by the user arrives twice, from windowShouldClose and then from windowWillClose; the
  // second call stops here. The flag is set before the notification goes out, so an observer that
  // closes the window in response does not start a second ending.
  if (m_ended) return;
  m_ended = true;
  DetachPage();
  NSApplication::shared()->stopModalForWindow(*window(), NSApplication::kModalResponseStop);
  NSNotificationCenter::defaultCenter().postNotification(kNotificationFileShareFinish);
}

bool KQShareRecordFileWindowController::windowShouldClose() {
  EndFromWindow();
  return true;
}

void KQShareRecordFileWindowController::windowWillClose() { EndFromWindow(); }
