#pragma once
// The company's department tree as an outline: loads the archived tree, then the
// server's (BLNetDataRequest), shows the root with its departments below, selects the
// root and expands it on every delivery, and tells its delegate the department of each
// row the user selects. Reloads itself on kNotificationRefreshContacts for as long as it
// lives. Make it through make(); main thread only.
#include <memory>

#include "platform/appkit/NSOutlineView.h"
#include "platform/appkit/NSScrollView.h"
#include "ui/app/models/BLTreeNodeModel.h"

class KQContactsOutlineView;

class ContactsTreeViewDelegate {
 public:
  virtual ~ContactsTreeViewDelegate() = default;
  virtual void selectedRowWithModel(const std::shared_ptr<BLTreeNodeModel>& model) = 0;
};

class KQContactsTreeView final : public NSView, public NSOutlineViewDataSource, public NSOutlineViewDelegate {
 public:
  static std::shared_ptr<KQContactsTreeView> make(NSRect frame = {});
  using NSView::NSView;
  ~KQContactsTreeView() override;

  void loadDeptData();
  // Shows the root of a delivered tree (what a load does on each delivery).
  void showTree(const std::shared_ptr<BLTreeNodeModel>& root);
  // Sends the selected department to the delegate again.
  void showSelectedData();
  // Shown: the given height; hidden: 0 high.
  void isShow(bool show, double maxHeight);

  const NSColorRef& backgroundColor() const { return m_backgroundColor; }
  void setBackgroundColor(NSColorRef color);
  const NSColorRef& selectedColor() const { return m_selectedColor; }
  void setSelectedColor(NSColorRef color) { m_selectedColor = std::move(color); }
  double rowHeight() const { return m_rowHeight; }
  void setRowHeight(double height);
  std::shared_ptr<ContactsTreeViewDelegate> delegate() const { return m_delegate.lock(); }
  void setDelegate(const std::shared_ptr<ContactsTreeViewDelegate>& delegate) { m_delegate = delegate; }
  const std::shared_ptr<NSMutableArray>& dataSources() const { return m_dataSources; }
  const std::shared_ptr<KQContactsOutlineView>& outlineView() const { return m_outlineView; }
  const std::shared_ptr<NSScrollView>& scrollView() const { return m_scrollView; }
  void setFrame(NSRect frame) override;

  // The outline's data source and delegate.
  long outlineViewNumberOfChildrenOfItem(NSOutlineView& outlineView, const Id& item) override;
  Id outlineViewChildOfItem(NSOutlineView& outlineView, long index, const Id& item) override;
  bool outlineViewIsItemExpandable(NSOutlineView& outlineView, const Id& item) override;
  std::shared_ptr<NSView> outlineViewViewForTableColumn(NSOutlineView& outlineView,
                                                        const std::shared_ptr<NSTableColumn>& column,
                                                        const Id& item) override;
  double outlineViewHeightOfRowByItem(NSOutlineView&, const Id&) override { return m_rowHeight; }
  std::shared_ptr<NSTableRowView> outlineViewRowViewForItem(NSOutlineView& outlineView, const Id& item) override;
  void outlineViewSelectionDidChange(const NSNotification& note) override;

 private:
  void setUp();

  NSColorRef m_backgroundColor, m_selectedColor;
  double m_rowHeight = 50;
  std::weak_ptr<ContactsTreeViewDelegate> m_delegate;
  std::shared_ptr<NSMutableArray> m_dataSources = NSMutableArray::make();
  std::shared_ptr<KQContactsOutlineView> m_outlineView;
  std::shared_ptr<NSScrollView> m_scrollView;
};
