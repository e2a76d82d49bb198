#pragma once
// The window controllers of the client's windows (built in code; there are no nibs).
// KQWindowController re-texts its window on every language change once the window has
// loaded, shows it in a fixed order of hooks (onBeforShowWindow, languageChanged,
// centre, show, onAfterShowWindow) unless it is already visible, and, as its window's
// delegate, drops sheets from the top edge of the content area.
// BLWindowController is a plain 480 x 270 window. Main thread only.
#include <memory>

#include "platform/appkit/NSWindowController.h"

class KQWindowController : public NSWindowController {
 public:
  ~KQWindowController() override;
  virtual void languageChanged() {}
  virtual void onBeforShowWindow() {}
  virtual void onAfterShowWindow() {}
  void showKQWindow();
  // The object to set as the window's delegate (the controller answers through it).
  std::shared_ptr<NSWindowDelegate> windowDelegate();
  // The proposed rectangle with its vertical position at the content view's height.
  NSRect windowWillPositionSheet(NSWindow& window, NSWindow& sheet, NSRect rect);

 protected:
  void windowDidLoad() override;

 private:
  std::shared_ptr<NSWindowDelegate> m_delegate;
};

class BLWindowController : public NSWindowController {
 public:
  void initWindow();
  // Closes the given window, then centres and shows its own.
  void showWithCloseWindow(const std::shared_ptr<NSWindow>& window);
};
