#include "ui/home/files/KQFileSplitViewContoller.h"

#include "ui/home/files/BLFileViewController.h"

std::shared_ptr<BLFileViewController> KQFileSplitViewContoller::fileVC() {
  if (!m_fileVC) m_fileVC = BLViewController::create<BLFileViewController>();
  return m_fileVC;
}

void KQFileSplitViewContoller::viewDidLoad() {
  minMasterWith = kMasterWidth;
  maxMasterWith = kMasterWidth;
  BLSplitViewController::viewDidLoad();
  // The panes take the split view's size when added: lay it out first.
  view()->layoutSubtreeIfNeeded();
  showMasterVC(fileVC());
}

void KQFileSplitViewContoller::viewWillAppear() {
  BLSplitViewController::viewWillAppear();
  fileVC()->viewWillAppear();
}
