#pragma once
// A plain screen holding a department list over its whole view; the departments the
// user picks in it are logged. Make it through create<T>(); main thread only.
#include <memory>

#include "ui/foundation/windows/BLViewController.h"
#include "ui/home/contacts/BLTreeTableBoxView.h"

class BLTreeTableViewController final : public BLViewController, public ContactsTreeViewDelegate {
 public:
  // Made on first use.
  std::shared_ptr<BLTreeTableBoxView> tableBoxView();
  void selectedRowWithModel(const std::shared_ptr<BLTreeNodeModel>& model) override;

 protected:
  void viewDidLoad() override;

 private:
  std::shared_ptr<BLTreeTableBoxView> m_tableBoxView;
};
