#pragma once
// The share switcher of one data-area tab: a small window of thumbnails of every tab,
// shown as a child of the meeting window, centred over it. It closes on a choice, a
// close, a mouse-down in another window of the application (which still reaches that
// window) and the window-state notice, and reloads whenever the strip's tabs change.
// Make it through make(); the window loads on first use. Main thread only.
#include <memory>

#include "platform/appkit/NSView.h"
#include "ui/dataarea/base/KQSwitchShareViewController.h"
#include "ui/foundation/windows/KQWindowController.h"

class KQDataAreaToolBar;

class KQSwitchShareWindowController final : public KQWindowController {
 public:
  static constexpr NSSize kContentSize{600, 300};
  static std::shared_ptr<KQSwitchShareWindowController> make();
  ~KQSwitchShareWindowController() override;

  // Shows the switcher over the meeting window; the arguments play no part in the placement.
  void setFramePoint(const std::shared_ptr<NSView>& view, const std::shared_ptr<KQDataAreaToolBar>& toolBarView);
  void languageChanged() override;
  void refreshUI();
  void closeWindow();
  void showWindow(const Id& sender) override;
  void windowWillClose();

  std::shared_ptr<NSView> detailView;
  std::shared_ptr<KQSwitchShareViewController> switchShareVC;
  const Id& eventMonitor() const { return m_eventMonitor; }

 protected:
  void loadWindow() override;
  void windowDidLoad() override;

 private:
  void RemoveMonitor();

  Id m_eventMonitor;
  std::shared_ptr<NSWindowDelegate> m_closeWatcher;
  std::vector<Id> m_observers;
};
