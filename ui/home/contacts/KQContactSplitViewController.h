#pragma once
// The home window's contacts page: a split page whose detail pane shows the call
// records (or the members page they opened) until the contacts lists land.
// Main thread only.
#include <memory>

#include "ui/foundation/windows/BLSplitViewController.h"

class KQCallRecordListViewController;

class KQContactSplitViewController : public BLSplitViewController {
 public:
  std::shared_ptr<KQCallRecordListViewController> callRecordListVC();

 protected:
  void viewDidLoad() override;

 private:
  std::shared_ptr<KQCallRecordListViewController> m_callRecordListVC;
};
