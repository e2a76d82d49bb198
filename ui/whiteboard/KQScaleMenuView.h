#pragma once
// The whiteboard tab's zoom menu: nine rows from 25 % to fit-the-page, the current one
// marked. Choosing a row reports its scale id and title key through sacleMenuCallback
// and clears the table's selection, so the same row can be chosen again; the mark moves
// only through setSelectScaleID. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSScrollView.h"
#include "platform/appkit/NSTableView.h"

class KQScaleMenuView final : public NSView, public NSTableViewDataSource, public NSTableViewDelegate {
 public:
  struct Entry {
    std::string title;  // text key
    int32_t scaleID;
  };
  static std::shared_ptr<KQScaleMenuView> make(NSRect frame);
  using NSView::NSView;

  // Built on first use and held from then on.
  const std::vector<Entry>& scaleList();
  static Entry makeCellModelWithTitle(const std::string& title, int32_t scaleID) { return {title, scaleID}; }
  int32_t selectScaleID() const { return m_selectScaleID; }
  void setSelectScaleID(int32_t scaleID);
  // The key of the entry with the current id, stored first; the last stored one (empty at
  // first) when no entry has that id.
  const std::string& selectScaleTitle();
  std::function<void(int32_t, const std::string&)> sacleMenuCallback;
  std::shared_ptr<NSTableView> tableView;

  long numberOfRowsInTableView(NSTableView& table) override;
  std::shared_ptr<NSView> tableViewViewForTableColumn(NSTableView& table, const std::shared_ptr<NSTableColumn>& column,
                                                      long row) override;
  double tableViewHeightOfRow(NSTableView&, long) override { return 28.5; }
  void tableViewSelectionDidChange(const NSNotification& notification) override;

 private:
  void setupUI();
  std::vector<Entry> m_scaleList;
  int32_t m_selectScaleID = 0;
  std::string m_selectScaleTitle;
  std::shared_ptr<NSScrollView> m_scrollView;
};
