#pragma once
// The members page of a call record, shown in the split view's detail pane: a header
// with a back button and the title with the number of members, one row per member, and
// a footer with a join button that enters the call's room with join type 0 (a code that
// is not a room number enters nothing). Back shows the list that opened it again and
// tells it so; once that list is gone, back does nothing. Main thread only.
#include <memory>

#include "ui/app/models/InstantRoomObjects.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/BLTableBoxViewController.h"
#include "ui/foundation/widgets/KQXImageButton.h"

class KQCallRecordDetailViewController : public BLTableBoxViewController {
 public:
  static constexpr double kRowHeight = 50;

  void setupUI() override;
  void setupText() override;
  void setRoomInfo(std::shared_ptr<TagInstantRoomInfoObj> room) { m_roomInfo = std::move(room); }
  const std::shared_ptr<TagInstantRoomInfoObj>& roomInfo() const { return m_roomInfo; }
  void setPreviousVC(const std::shared_ptr<BLTableBoxViewController>& previous) { m_previousVC = previous; }
  std::shared_ptr<BLTableBoxViewController> previousVC() const { return m_previousVC.lock(); }
  // Shows the members and the title.
  void reloadData();
  void joinMeetingBtnAction();
  void backBtnAction(const Id& sender) override;
  bool performAction(const std::string& action, const Id& sender) override;
  const std::shared_ptr<KQXImageButton>& joinBtn() const { return m_joinBtn; }
  const std::shared_ptr<KQLabel>& titleLab() const { return m_titleLab; }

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
  std::shared_ptr<KQLabel> m_titleLab;
  std::shared_ptr<KQXImageButton> m_joinBtn;
};
