#include "ui/home/contacts/KQContactSplitViewController.h"

#include "ui/foundation/windows/BLViewController.h"
#include "ui/home/lists/KQCallRecordListViewController.h"

std::shared_ptr<KQCallRecordListViewController> KQContactSplitViewController::callRecordListVC() {
  if (!m_callRecordListVC) m_callRecordListVC = BLViewController::create<KQCallRecordListViewController>();
  return m_callRecordListVC;
}

void KQContactSplitViewController::viewDidLoad() {
  BLSplitViewController::viewDidLoad();
  // The panes take the split view's size when added: lay it out first.
  view()->layoutSubtreeIfNeeded();
  auto list = callRecordListVC();
  list->setSplitVC(std::static_pointer_cast<BLSplitViewController>(shared_from_this()));
  showDetailVC(list->getTopViewController());
}
