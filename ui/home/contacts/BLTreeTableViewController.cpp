/*
 * Fills the screen's root view with one department list and logs the name of a row the list
 * reports. The list is built at the first request, and viewDidLoad makes that request in order to
 * become its delegate.
 */
#include "ui/home/contacts/BLTreeTableViewController.h"

#include "ui/foundation/support/UiLog.h"

std::shared_ptr<BLTreeTableBoxView> BLTreeTableViewController::tableBoxView() {
  if (m_tableBoxView) return m_tableBoxView;
  m_tableBoxView = BLTableBoxView::create<BLTreeTableBoxView>();
  auto root = view();
  m_tableBoxView->setFrame(root->bounds());
  // The frame above is only a starting size; this mask makes the list follow later resizes of the
  // root view.
  m_tableBoxView->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
  root->addSubview(m_tableBoxView);
  return m_tableBoxView;
}

void BLTreeTableViewController::viewDidLoad() {
  BLViewController::viewDidLoad();
  tableBoxView()->setDelegate(std::dynamic_pointer_cast<ContactsTreeViewDelegate>(shared_from_this()));
}

void BLTreeTableViewController::selectedRowWithModel(const std::shared_ptr<BLTreeNodeModel>& model) {
  if (model) UiLogLine("BLTreeTableViewController: %s", model->name->utf8().c_str());
}
