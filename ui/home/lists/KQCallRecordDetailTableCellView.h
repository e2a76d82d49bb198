#pragma once
// A row of a call's members page: the member's nickname over a bottom line.
// Main thread only.
#include <memory>

#include "ui/app/models/InstantRoomObjects.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/BLTableCellView.h"

class KQCallRecordDetailTableCellView : public BLTableCellView {
 public:
  void setUp() override { setupUI(); }
  void setupUI();
  void setUserInfo(const std::shared_ptr<TagInstantUserInfoObj>& user);
  const std::shared_ptr<TagInstantUserInfoObj>& userInfo() const { return m_userInfo; }
  const std::shared_ptr<KQLabel>& titleLab() const { return m_titleLab; }

 private:
  std::shared_ptr<TagInstantUserInfoObj> m_userInfo;
  std::shared_ptr<KQLabel> m_titleLab;
};
