#pragma once
// A row of the history drop-down under KQXTextField: a record row (the room name and,
// in an 85-point column left of the delete button, the room number; or, for account
// records, the account across the row) or the clear-records row.
#include <functional>
#include <memory>

#include "platform/appkit/NSImageView.h"
#include "platform/appkit/NSTableView.h"
#include "ui/foundation/models/TagJoinMeetingRecordObj.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/KQXImageButton.h"

class KQDropDownCell : public NSTableCellView {
 public:
  static std::shared_ptr<KQDropDownCell> make();
  std::shared_ptr<NSImageView> normalView, deleteView;
  std::shared_ptr<KQXImageButton> deleteBtn;
  std::shared_ptr<KQLabel> roomIDLab, titleLab, deleteLab;
  std::function<void(const std::shared_ptr<TagJoinMeetingRecordObj>&)> deleteAction;

  unsigned long type() const { return m_type; }
  // 0 record row, 1 clear-records row.
  void setType(unsigned long type);
  // 0 room record, 1 account record; other values change nothing.
  void setCellType(unsigned long layout);
  const std::shared_ptr<TagJoinMeetingRecordObj>& model() const { return m_model; }
  void setModel(const std::shared_ptr<TagJoinMeetingRecordObj>& record);
  void deleteBtnAction();
  bool performAction(const std::string& action, const Id& sender) override;

 private:
  void setupUI();
  unsigned long m_type = 0;
  std::shared_ptr<TagJoinMeetingRecordObj> m_model;
};
