#pragma once
// A row of the chosen invitees: the nickname exactly as stored (never read as a text
// key). Main thread only.
#include <memory>

#include "ui/app/models/ContactObjects.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/BLTableCellView.h"

class KQInvitationResultCellView final : public BLTableCellView {
 public:
  void setUp() override;
  void setupUI();
  const std::shared_ptr<TagOnlineUserInfoObj>& userInfoModel() const { return m_userInfoModel; }
  void setUserInfoModel(std::shared_ptr<TagOnlineUserInfoObj> contact);
  const std::shared_ptr<KQLabel>& nickNameLab() const { return m_nickNameLab; }

 private:
  std::shared_ptr<TagOnlineUserInfoObj> m_userInfoModel;
  std::shared_ptr<KQLabel> m_nickNameLab;
};
