/*
 * Makes two fixed-size windows and stops a modal session when its window is asked to close.
 */
#include "ui/app/menu/KQAlert.h"

#include "platform/appkit/NSApplication.h"

std::shared_ptr<KQAlertWndCtrl> KQAlertWndCtrl::initWithAlert(const Id&, const std::string&, int32_t) {
  const NSRect frame = NSMakeRect(0, 0, kWidth, kHeight);
  auto window = std::make_shared<KQAlertWndCtrl>(frame);
  window->initWithContentRect(frame, NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
  window->setFrame(frame);
  auto content = window->contentView();
  window->imgView_Alert = NSImageView::make(NSMakeRect(0, 0, 24, 24));
  window->textView_AlertString = NSTextView::make(NSMakeRect(0, 0, 120, 80));
  content->addSubview(window->imgView_Alert);
  content->addSubview(window->textView_AlertString);
  return window;
}

std::shared_ptr<KQWndDefualWindow> KQAlert::allocWnd() {
  const NSRect frame = NSMakeRect(0, 0, 72, 50);
  auto window = KQWndDefualWindow::make(frame, NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
  window->setFrame(frame);
  return window;
}

int32_t KQAlert::Alert(const Id&, const std::string&, int32_t) { return 0; }

// The loaded test comes first because window() may otherwise load one just to compare it. Another
// window passed in leaves the modal session running, and the answer is true either way, so the
// close goes ahead.
bool KQAlert::windowShouldClose(NSWindow& window) {
  if (isWindowLoaded() && this->window().get() == &window)
    NSApplication::shared()->stopModalForWindow(window, NSApplication::kModalResponseStop);
  return true;
}
