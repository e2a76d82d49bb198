#pragma once
// What every tab with a floating toolbar does with it, in one place: it makes the
// toolbar of the tab's type, centres it over the tab view's bottom edge, keeps a
// tracking area over the view, hides the toolbar 3 seconds after the pointer went more
// than 100 points above the bottom (one timer at a time) and shows it in that band,
// never hides it while the toolbars are pinned, stops the share through the tab's own
// close path and opens the tab's own share switcher. It is the toolbar's delegate and
// passes the tab's own presses (mark, colour, zoom, pages) on to the tab.
// The tab owns it and forwards its view's mouseMoved: to it. The timer holds it weakly.
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/appkit/NSResponder.h"
#include "ui/dataarea/base/KQDataAreaToolBar.h"
#include "ui/foundation/support/BLGCDTimer.h"

class KQSwitchShareWindowController;
class KQViewMeetingDataItemCtrl;

class KQDataAreaToolBarHost final : public NSResponder, public KQDataAreaToolBarDelegate {
 public:
  static constexpr double kShowBand = 100;
  static constexpr double kHideDelay = 3;
  static constexpr unsigned kTrackingOptions = 131;

  struct Placement {
    uint64_t toolbarType = KQDataAreaToolBar::kTypeWhiteBoard;
    NSSize size{410, 40};
    double bottomGap = 20;
  };

  // tab: the controller whose tab the stop closes; tabDelegate gets the other presses.
  static std::shared_ptr<KQDataAreaToolBarHost> make(const std::shared_ptr<KQViewMeetingDataItemCtrl>& tab,
                                                     const std::shared_ptr<NSView>& view, Placement placement,
                                                     const std::shared_ptr<KQDataAreaToolBarDelegate>& tabDelegate = nullptr);
  ~KQDataAreaToolBarHost() override;

  const std::shared_ptr<KQDataAreaToolBar>& toolbarView() const { return m_toolbar; }
  const BLTimer& hiddenToolBarTimer() const { return m_hideTimer; }
  bool isFixed() const { return m_fixed; }
  const std::shared_ptr<NSTrackingArea>& trackingArea() const { return m_trackingArea; }
  // The tab's switcher, made on first use.
  std::shared_ptr<KQSwitchShareWindowController> switchShareWindow();
  // Nil until first used.
  const std::shared_ptr<KQSwitchShareWindowController>& madeSwitchShareWindow() const { return m_switcher; }

  // Renews the tracking area over the view's bounds.
  void updateTrackingAreas();
  void mouseMoved(const NSEvent& event) override;
  // The pointer at a point of the view (origin at its bottom edge).
  void pointerMovedTo(NSPoint inView);

  // KQDataAreaToolBarDelegate.
  bool respondsTo(Method method) const override;
  void stopShareBtnAction() override;
  void switchBtnAction() override;
  void fixedBtnAction(bool fixed) override;
  void markBtnAction(bool selected) override;
  void colorMenuBtnAction(double x) override;
  void windowScaleBtnAction(double x) override;
  void previousBtnAction() override;
  void nextBtnAction() override;
  void didChangePage(long page) override;

  // Run after the hide timer hid the toolbar (a tab closes its menus with it).
  std::function<void()> toolBarHiddenBlock;

  KQDataAreaToolBarHost() = default;

 private:
  void StartHideTimer();
  void CancelHideTimer();

  std::weak_ptr<KQViewMeetingDataItemCtrl> m_tab;
  std::weak_ptr<NSView> m_view;
  std::weak_ptr<KQDataAreaToolBarDelegate> m_tabDelegate;
  std::shared_ptr<KQDataAreaToolBar> m_toolbar;
  BLTimer m_hideTimer;
  bool m_fixed = false;
  std::shared_ptr<NSTrackingArea> m_trackingArea;
  std::shared_ptr<KQSwitchShareWindowController> m_switcher;
};
