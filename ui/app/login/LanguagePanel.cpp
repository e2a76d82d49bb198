#include "ui/app/login/LanguagePanel.h"

#include "platform/appkit/NSViewController.h"
#include "ui/foundation/support/AppWindows.h"

std::shared_ptr<LanguagePanel> LanguagePanel::make() {
  const NSRect frame = NSMakeRect(0, 0, kWidth, kHeight);
  auto panel = std::make_shared<LanguagePanel>(frame);
  panel->initWithContentRect(frame, NSWindowStyleMaskTitled);
  panel->setReleasedWhenClosed(false);
  panel->setupUI();
  return panel;
}

void LanguagePanel::setupUI() {
  if (auto content = AppWindows::makeLanguageViewController()) setContentViewController(content);
  setFrame(NSMakeRect(0, 0, kWidth, kHeight));
  setViewsNeedDisplay();
}
