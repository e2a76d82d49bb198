#pragma once
// A tree of items over the rows of a table: the data source gives each item's children
// (nil is the root), the expanded items show their children below them, indented by
// level. The delegate answers per item what a table delegate answers per row.
// Each expandable row shows a disclosure triangle at its level's indent (level ×
// indentationPerLevel), pointing down while the item is expanded; a click on it expands
// or collapses the item. The first column's cell of every row starts right of the
// triangle's place. A subclass may answer a disclosure button of its own instead
// (makeDisclosureButton), or nil for none: no triangle nor indent then, and expansion is
// through expandItem/collapseItem.
// Leaves out: autosaving expansion, animated expansion.
// Threads: main thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSTableView.h"

class NSOutlineView;

class NSOutlineViewDataSource {
 public:
  virtual ~NSOutlineViewDataSource() = default;
  virtual long outlineViewNumberOfChildrenOfItem(NSOutlineView& outlineView, const Id& item) = 0;
  virtual Id outlineViewChildOfItem(NSOutlineView& outlineView, long index, const Id& item) = 0;
  virtual bool outlineViewIsItemExpandable(NSOutlineView&, const Id&) { return false; }
};

class NSOutlineViewDelegate {
 public:
  virtual ~NSOutlineViewDelegate() = default;
  virtual std::shared_ptr<NSView> outlineViewViewForTableColumn(NSOutlineView&, const std::shared_ptr<NSTableColumn>&,
                                                                const Id& /*item*/) {
    return nullptr;
  }
  virtual double outlineViewHeightOfRowByItem(NSOutlineView& outlineView, const Id& item);
  virtual std::shared_ptr<NSTableRowView> outlineViewRowViewForItem(NSOutlineView&, const Id&) { return nullptr; }
  virtual bool outlineViewShouldSelectItem(NSOutlineView&, const Id&) { return true; }
  virtual void outlineViewSelectionDidChange(const NSNotification&) {}
};

class NSOutlineView : public NSTableView {
 public:
  static std::shared_ptr<NSOutlineView> make(NSRect frame = {}) { return std::make_shared<NSOutlineView>(frame); }
  using NSTableView::NSTableView;

  std::shared_ptr<NSOutlineViewDelegate> outlineDelegate() const { return m_delegate.lock(); }
  void setOutlineDelegate(const std::shared_ptr<NSOutlineViewDelegate>& d) { m_delegate = d; }
  std::shared_ptr<NSOutlineViewDataSource> outlineDataSource() const { return m_source.lock(); }
  void setOutlineDataSource(const std::shared_ptr<NSOutlineViewDataSource>& s) { m_source = s; }

  Id itemAtRow(long row) const;
  long rowForItem(const NSObject* item) const;  // -1 when not shown
  long levelForRow(long row) const;
  bool isItemExpanded(const NSObject* item) const;
  // The item's row again (with its children: the rows below it follow their new
  // count); the selected item stays selected where it still shows. The stand-in
  // reloads every row, which shows the same.
  void reloadItem(const Id& item, bool reloadChildren);
  // Both reload the rows.
  void expandItem(const Id& item);
  void collapseItem(const NSObject* item);
  double indentationPerLevel() const { return m_indentation; }
  void setIndentationPerLevel(double points);
  static constexpr double kDisclosureWidth = 16;
  static constexpr const char* kDisclosureIdentifier = "NSOutlineViewDisclosureButtonKey";
  static constexpr const char* kDisclosureAction = "disclosureButtonAction:";

  // A fresh disclosure button for a row: the platform's triangle here.
  virtual std::shared_ptr<NSButton> makeDisclosureButton();
  // The button the row shows; nil when it shows none.
  std::shared_ptr<NSButton> disclosureButtonAtRow(long row);
  // kDisclosureAction from a row's button toggles that row's item.
  bool performAction(const std::string& action, const Id& sender) override;

 protected:
  long RowCount() override;
  double RowHeight(long row) override;
  std::shared_ptr<NSView> CellView(const std::shared_ptr<NSTableColumn>& column, long row) override;
  std::shared_ptr<NSTableRowView> RowView(long row) override;
  bool ShouldSelect(long row) override;
  void SelectionDidChange() override;
  double CellIndent(long row) override;

 private:
  bool IsExpandable(const Id& item);
  void Flatten(const Id& item, long level, int depth);
  std::weak_ptr<NSOutlineViewDelegate> m_delegate;
  std::weak_ptr<NSOutlineViewDataSource> m_source;
  struct Row {
    Id item;
    long level;
  };
  std::vector<Row> m_flat;
  std::vector<Id> m_expanded;
  std::optional<bool> m_ownDisclosure;  // asked once
  double m_indentation = 16;
};
