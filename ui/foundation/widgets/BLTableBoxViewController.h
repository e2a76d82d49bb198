#pragma once
// The base view controller of the list pages: a header (with a column-title bar at its
// bottom), the list box 2 points below it and a footer, each made on first read and
// placed by constraints. The controller is the list's delegate and data source with
// default answers that the list pages replace. Make them through create<T>().
// Main thread only.
#include <memory>

#include "platform/appkit/NSTableView.h"
#include "ui/foundation/windows/BLViewController.h"
#include "ui/foundation/widgets/BLCellTitleView.h"
#include "ui/foundation/widgets/BLTableBoxView.h"

class NSAlert;

class BLTableBoxViewController : public BLViewController, public NSTableViewDelegate, public NSTableViewDataSource {
 public:
  std::shared_ptr<BLTableBoxView> tableBoxView();
  // A list page may give its own box before the view loads.
  void setTableBoxView(std::shared_ptr<BLTableBoxView> box) { m_tableBoxView = std::move(box); }
  std::shared_ptr<BLCellTitleView> cellTitleView();
  std::shared_ptr<BLImageView> headerView();
  float headerViewHeight() const { return m_headerViewHeight; }
  void setHeaderViewHeight(float height) { m_headerViewHeight = height; }
  std::shared_ptr<BLButton> footerView();
  float footerViewHeight() const { return m_footerViewHeight; }
  void setFooterViewHeight(float height);
  // The alerts last shown for a failed or timed-out list request.
  const Id& reqListErrAlert() const { return m_reqListErrAlert; }
  void setReqListErrAlert(Id alert) { m_reqListErrAlert = std::move(alert); }
  const Id& reqtimeOutAlert() const { return m_reqtimeOutAlert; }
  void setReqtimeOutAlert(Id alert) { m_reqtimeOutAlert = std::move(alert); }

  // The page the home window's split view shows: this one, or a detail page it opened.
  virtual std::shared_ptr<BLViewController> getTopViewController();
  virtual void detailVCDismiss() {}

  long numberOfRowsInTableView(NSTableView& table) override;
  std::shared_ptr<NSView> tableViewViewForTableColumn(NSTableView& table, const std::shared_ptr<NSTableColumn>& column,
                                                      long row) override;
  double tableViewHeightOfRow(NSTableView&, long) override { return 55.0; }
  void tableViewSelectionDidChange(const NSNotification& note) override;
  std::shared_ptr<NSTableRowView> tableViewRowViewForRow(NSTableView& table, long row) override;
  bool tableViewShouldSelectRow(NSTableView& table, long row) override;

 protected:
  void viewDidLoad() override;

 private:
  std::shared_ptr<BLTableBoxView> m_tableBoxView;
  std::shared_ptr<BLCellTitleView> m_cellTitleView;
  std::shared_ptr<BLImageView> m_headerView;
  std::shared_ptr<BLButton> m_footerView;
  float m_headerViewHeight = 0;
  float m_footerViewHeight = 0;
  Id m_reqListErrAlert, m_reqtimeOutAlert;
  bool m_boxPlaced = false;
};
