#pragma once
// The members page of a call record, shown in the split view's detail pane: one
// row per member, a join button that enters the call's room with join type 0,
// and a back button that shows the list that opened it again and tells it so.
// Main thread only.
#include <memory>

#include "ui/app/models/InstantRoomObjects.h"
#include "ui/foundation/widgets/BLTableBoxViewController.h"

class KQCallRecordDetailViewController : public BLTableBoxViewController {
 public:
  static constexpr double kRowHeight = 44;

  void setupUI() override;
  void setRoomInfo(std::shared_ptr<TagInstantRoomInfoObj> room) { m_roomInfo = std::move(room); }
  const std::shared_ptr<TagInstantRoomInfoObj>& roomInfo() const { return m_roomInfo; }
  void setPreviousVC(const std::shared_ptr<BLTableBoxViewController>& previous) { m_previousVC = previous; }
  std::shared_ptr<BLTableBoxViewController> previousVC() const { return m_previousVC.lock(); }
  void joinBtnAction();
  void backBtnAction(const Id& sender) override;
  bool performAction(const std::string& action, const Id& sender) override;
  const std::shared_ptr<BLButton>& joinBtn() const { return m_joinBtn; }

  std::shared_ptr<NSView> tableViewViewForTableColumn(NSTableView& table, const std::shared_ptr<NSTableColumn>& column,
                                                      long row) override;
  double tableViewHeightOfRow(NSTableView&, long) override { return kRowHeight; }
  std::shared_ptr<NSTableRowView> tableViewRowViewForRow(NSTableView& table, long row) override;
  void tableViewSelectionDidChange(const NSNotification&) override {}

 protected:
  void viewDidLoad() override;

 private:
  std::shared_ptr<TagInstantRoomInfoObj> m_roomInfo;
  std::weak_ptr<BLTableBoxViewController> m_previousVC;
  std::shared_ptr<BLButton> m_joinBtn;
};
