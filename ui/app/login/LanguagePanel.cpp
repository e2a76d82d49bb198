#include "ui/app/login/LanguagePanel.h"

#include "platform/appkit/NSViewController.h"
#include "ui/foundation/support/AppWindows.h"

std::shared_ptr<LanguagePanel> LanguagePanel::make() {
  const NSRect frame = NSMakeRect(0, 0, kWidth, kHeight);
  auto panel = std::make_shared<LanguagePanel>(frame);
  // A sheet shows no title bar: the content fills the whole 360 x 200, its top the sheet's.
  panel->initWithContentRect(frame, NSWindowStyleMaskTitled | NSWindowStyleMaskFullSizeContentView);
  panel->setReleasedWhenClosed(false);
  panel->setupUI();
  return panel;
}

void LanguagePanel::setupUI() {
  if (auto content = AppWindows::makeLanguageViewController()) setContentViewController(content);
  setFrame(NSMakeRect(0, 0, kWidth, kHeight));
  setViewsNeedDisplay();
}
