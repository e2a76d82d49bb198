#pragma once
// The two-pane screens of the home window: a master list on the left and its detail on
// the right, each a BLViewController. Pane widths are bounded (master 320 to 480,
// detail 640 to 1040), the divider is hidden and no pane collapses. It shares the
// set-up hooks, language handling and logout handling of the base view controllers,
// except that selfSetupNotifi runs last and a logout silences its notifications for
// good. Make it through create<T>(); main thread only.
#include <memory>

#include "platform/appkit/NSSplitView.h"

class BLViewController;

class BLSplitViewController : public NSSplitViewController {
 public:
  template <class T = BLSplitViewController>
  static std::shared_ptr<T> create() {
    auto controller = std::make_shared<T>();
    controller->setUp();
    return controller;
  }
  ~BLSplitViewController() override;

  std::shared_ptr<NSSplitViewItem> masterItem() const { return m_masterItem; }
  std::shared_ptr<NSSplitViewItem> detailItem() const { return m_detailItem; }
  float minMasterWith = 320, maxMasterWith = 480, minDetailWith = 640, maxDetailWith = 1040;
  bool isLogout() const { return m_isLogout; }

  virtual void selfSetupNotifi();
  virtual void setupUI();
  virtual void setupAction();
  virtual void setupNotifi() {}
  virtual void setupKVO() {}
  virtual void setupText() {}
  virtual void languageChanged() {}
  virtual void resetUI() {}
  virtual void windowCloseAction();
  bool performAction(const std::string& action, const Id& sender) override;
  void viewDidAppear() override;

  void setMasterVC(const std::shared_ptr<BLViewController>& master, const std::shared_ptr<BLViewController>& detail);
  void showMasterVC(const std::shared_ptr<BLViewController>& master);
  void showDetailVC(const std::shared_ptr<BLViewController>& detail);

  bool splitViewShouldHideDividerAtIndex(NSSplitView&, long) override { return true; }
  bool splitViewCanCollapseSubview(NSSplitView&, NSView&) override { return false; }
  double splitViewConstrainSplitPosition(NSSplitView&, double proposed, long index) override;

 protected:
  // The limits, and the split view: vertical, thin divider, this controller its
  // delegate. Runs once, from create or, at the latest, when the view loads.
  virtual void setUp();
  void loadView() override;
  void viewDidLoad() override;

 private:
  std::shared_ptr<NSSplitViewItem> m_masterItem, m_detailItem;
  bool m_isLogout = false;
  bool m_setUpDone = false;
  std::string m_className = "BLSplitViewController";
};
