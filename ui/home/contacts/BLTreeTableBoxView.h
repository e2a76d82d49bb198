#pragma once
// The department tree as a one-column list of its visible nodes: expanding a node puts
// its visible subtree right below it, depth-first; collapsing takes those rows out (by
// identity). Expansion lives in each node's isSelected, the current node in its
// isSelectedBkgd; the table's own selection is cleared at once. A click on a new node
// makes it current and tells the delegate, then toggles it; a click on the current
// node only toggles it. Every toggle reloads the list. A row whose name ends within 10
// points of the list's width widens the content to 30 past the name (the list then
// scrolls sideways); the content never narrows below that while the list lives.
// Make it through create<T>(); main thread only.
#include <cstdint>
#include <memory>

#include "ui/app/models/BLTreeNodeModel.h"
#include "ui/foundation/widgets/BLTableBoxView.h"
#include "ui/home/contacts/KQContactsTreeView.h"

class BLTreeTableBoxView : public BLTableBoxView {
 public:
  void setUp() override;

  void selectedRowWithModel(const std::shared_ptr<BLTreeNodeModel>& node);
  void selectedCellWithRow(long row, const std::shared_ptr<BLTreeNodeModel>& node);
  void insertRows(const std::shared_ptr<BLTreeNodeModel>& node);
  void removeRows(const std::shared_ptr<BLTreeNodeModel>& node);
  // The table's width, kept however the list is resized (0: the list's own width).
  void setContentWidth(double width);
  void setFrame(NSRect frame) override;

  uint64_t insertRowCount() const { return m_insertRowCount; }
  uint64_t removeRowCount() const { return m_removeRowCount; }
  const std::shared_ptr<BLTreeNodeModel>& selecteNodeModel() const { return m_selecteNodeModel; }
  void setSelecteNodeModel(std::shared_ptr<BLTreeNodeModel> node) { m_selecteNodeModel = std::move(node); }
  std::shared_ptr<ContactsTreeViewDelegate> delegate() const { return m_delegate.lock(); }
  void setDelegate(const std::shared_ptr<ContactsTreeViewDelegate>& delegate) { m_delegate = delegate; }

  std::shared_ptr<NSView> tableViewViewForTableColumn(NSTableView& table, const std::shared_ptr<NSTableColumn>& column,
                                                      long row) override;
  std::shared_ptr<NSTableRowView> tableViewRowViewForRow(NSTableView& table, long row) override;
  void tableViewSelectionDidChange(const NSNotification& note) override;

 private:
  std::shared_ptr<BLTreeNodeModel> NodeAt(long row);

  double m_contentWidth = 0;  // 0: the list's own width
  uint64_t m_insertRowCount = 0;
  uint64_t m_removeRowCount = 0;
  std::shared_ptr<BLTreeNodeModel> m_selecteNodeModel;
  std::weak_ptr<ContactsTreeViewDelegate> m_delegate;
};

// The company's tree in such a list, loaded like the outline's (archive first, then
// the server's): each delivery shows the root alone, current and expanded, without
// telling the delegate. Reloads itself on kNotificationRefreshContacts while it lives.
class BLCompanyTreeTableBoxView final : public BLTreeTableBoxView {
 public:
  void setUp() override;
  void loadDeptData();
  void showTree(const std::shared_ptr<BLTreeNodeModel>& root);
  // Shown: reloads, then the given height; hidden: 0 high.
  void isShow(bool show, double maxHeight);
};
