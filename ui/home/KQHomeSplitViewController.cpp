#include "ui/home/KQHomeSplitViewController.h"

#include "ui/home/KQHomeViewController.h"

std::shared_ptr<KQHomeViewController> KQHomeSplitViewController::homeVC() {
  if (!m_homeVC) m_homeVC = BLViewController::create<KQHomeViewController>();
  return m_homeVC;
}

void KQHomeSplitViewController::viewDidLoad() {
  BLSplitViewController::viewDidLoad();
  minMasterWith = 450;
  minDetailWith = 510;
  // The panes take the split view's size when added: lay it out first.
  view()->layoutSubtreeIfNeeded();
  showMasterVC(homeVC());
}
