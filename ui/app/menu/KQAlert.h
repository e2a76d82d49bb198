#pragma once
// Two small alert-window classes of the kit, kept as they are; no flow of the client
// opens them. KQAlertWndCtrl is a 160 x 120 titled, closable default window with a
// 24 x 24 image view and a 120 x 80 text view at the content's origin (the alert, text
// and type it is made with are not shown). KQAlert makes a 72 x 50 default window,
// answers 0 to Alert, and, asked whether its window may close, ends the application's
// modal session when that window runs it. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/appkit/NSImageView.h"
#include "platform/appkit/NSTextView.h"
#include "platform/appkit/NSWindowController.h"
#include "ui/foundation/windows/TitleBarWindows.h"

class KQAlertWndCtrl final : public KQWndDefualWindow {
 public:
  static constexpr double kWidth = 160;
  static constexpr double kHeight = 120;
  static std::shared_ptr<KQAlertWndCtrl> initWithAlert(const Id& alert, const std::string& alertString,
                                                       int32_t alertType);
  using KQWndDefualWindow::KQWndDefualWindow;
  std::shared_ptr<NSImageView> imgView_Alert;
  std::shared_ptr<NSTextView> textView_AlertString;
};

class KQAlert final : public NSWindowController {
 public:
  static std::shared_ptr<KQWndDefualWindow> allocWnd();
  static int32_t Alert(const Id& alert, const std::string& alertString, int32_t btnType);
  bool windowShouldClose(NSWindow& window);
};
