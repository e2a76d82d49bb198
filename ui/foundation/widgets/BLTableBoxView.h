#pragma once
// The list widget of the base library: a scroll view owning one single-column
// view-based table, the row models, the library's cells and rows, the selected model,
// optional loading of more rows when the end is reached, and emptying itself on logout.
// An outside object may serve as the table's delegate and data source instead of the
// box (held weakly); the load-more test and the logout clearing work either way.
// Make them through create<T>(); main thread only.
#include <cstdint>
#include <memory>

#include "platform/appkit/NSTableView.h"
#include "platform/foundation/NSKeyValueArray.h"
#include "ui/foundation/models/BLDBModel.h"
#include "ui/foundation/widgets/BLKVOArray.h"
#include "ui/foundation/widgets/BLScrollView.h"

class BLTableCellView;
class BLTableRowView;

class BLTableBoxView : public BLScrollView, public NSTableViewDelegate, public NSTableViewDataSource {
 public:
  template <class T = BLTableBoxView>
  static std::shared_ptr<T> create() {
    auto box = std::make_shared<T>();
    box->setUp();
    return box;
  }
  static constexpr uint32_t kLoadingClearMs = 200;

  virtual void setUp();
  void setFrame(NSRect frame) override;
  std::shared_ptr<NSTableView> tableView();
  std::shared_ptr<NSMutableArray> dataSources();
  void setDataSources(std::shared_ptr<NSMutableArray> models) { m_dataSources = std::move(models); }
  std::shared_ptr<BLKVOArray> selectedDatas();
  const std::shared_ptr<NSTableColumn>& firstColumn() const { return m_firstColumn; }
  const std::shared_ptr<BLTableRowView>& lastTableRowView() const { return m_lastTableRowView; }
  void setLastTableRowView(std::shared_ptr<BLTableRowView> row) { m_lastTableRowView = std::move(row); }
  const std::shared_ptr<BLDBModel>& lastCellModel() const { return m_lastCellModel; }

  void reloadData();
  void clearData();
  // The row's top just below the visible area; a row that does not exist leaves the
  // view where it is.
  void scrollToRow(uint64_t row);
  // nil at or past the count.
  std::shared_ptr<BLDBModel> dataSoureWithIndex(uint64_t index);
  std::shared_ptr<BLTableCellView> getCellWithTable(NSTableView& table, const std::shared_ptr<NSTableColumn>& column,
                                                    long row);
  // Changes through it are observable under "dataSources".
  std::shared_ptr<NSKeyValueArray> dataSourcesForKVC();
  virtual void didSelectedCellWtithRow(long row, const std::shared_ptr<BLDBModel>& model);
  // An object that is both delegate and data source of a table; held weakly.
  void setDelegateAndDataSource(const Id& object);
  Id delegateAndDataSource() const { return m_outside.lock(); }
  double heightOfTableView(NSTableView& table);
  virtual void loadMoreAction(BLTableBoxView&) {}

  bool bl_deselectRow() const { return m_deselectRow; }
  void setBl_deselectRow(bool deselect);
  bool isAILoadMore() const { return m_isAILoadMore; }
  void setIsAILoadMore(bool on);
  bool isLoading() const { return m_isLoading; }
  void setIsLoading(bool loading);
  void bl_scrollViewDidScroll(BLScrollView&) override;

  long numberOfRowsInTableView(NSTableView& table) override;
  std::shared_ptr<NSView> tableViewViewForTableColumn(NSTableView& table, const std::shared_ptr<NSTableColumn>& column,
                                                      long row) override;
  double tableViewHeightOfRow(NSTableView&, long) override { return 55.0; }
  void tableViewSelectionDidChange(const NSNotification& note) override;
  std::shared_ptr<NSTableRowView> tableViewRowViewForRow(NSTableView& table, long row) override;
  bool tableViewShouldSelectRow(NSTableView& table, long row) override;

 private:
  std::shared_ptr<NSTableView> m_tableView;
  std::shared_ptr<NSMutableArray> m_dataSources;
  std::shared_ptr<BLKVOArray> m_selectedDatas;
  std::shared_ptr<NSTableColumn> m_firstColumn;
  std::shared_ptr<BLTableRowView> m_lastTableRowView;
  std::shared_ptr<BLDBModel> m_lastCellModel;
  std::weak_ptr<NSObject> m_outside;
  bool m_deselectRow = false;
  bool m_isAILoadMore = false;
  bool m_isLoading = false;
  uint64_t m_lastLoadRow = 0;
  uint64_t m_loadNumber = 0;  // counts the loads begun
};

// The shared answers of the list's delegates: a row view of identifier "rowView" and
// the existing row view's highlight set to regular, not emphasized.
std::shared_ptr<NSTableRowView> bl_listRowView(NSTableView& table);
bool bl_listShouldSelectRow(NSTableView& table, long row);
