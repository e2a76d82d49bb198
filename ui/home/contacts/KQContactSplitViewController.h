#pragma once
// The home window's contacts page: the contacts column as its master pane and, until an
// entry is chosen, the empty page ("contacts_null", "contacts_rightTips") as its detail.
// Main thread only.
#include <memory>

#include "ui/foundation/windows/BLSplitViewController.h"

class BLContactsViewController;
class KQCallRecordListViewController;

class KQContactSplitViewController : public BLSplitViewController {
 public:
  std::shared_ptr<BLContactsViewController> contactsVC();
  // The column's call record list.
  std::shared_ptr<KQCallRecordListViewController> callRecordListVC();
  // The column appears with the page.
  void viewWillAppear() override;

 protected:
  void viewDidLoad() override;

 private:
  std::shared_ptr<BLContactsViewController> m_contactsVC;
};
