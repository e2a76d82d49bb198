#pragma once
// A person of the member list of the invitation page: a tick box, the nickname as stored
// and the status dot at the right ("contacts_state_online" 2, "contacts_state_meeting"
// 1, "contacts_state_offline" 0; any other status keeps the dot shown). An unticked box
// can be ticked only for an online contact while fewer than the limit are chosen; a
// ticked one stays enabled whatever the contact's status, so that it can be unticked
// here. A tick sets the contact's isSelected and calls the handler; a click on a
// disabled row does nothing. On "kNotificationInvitationResultCount" (the count as
// object) and on "kNotificationRefreshCallRecord" a box that differs from its contact
// follows it; the count also sets the new limit. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/appkit/NSImageView.h"
#include "ui/app/models/ContactObjects.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/BLTableCellView.h"

extern const char* const kNotificationInvitationResultCount;

class KQInvitationCellView final : public BLTableCellView {
 public:
  static constexpr int64_t kMaxInvitationCount = 100;
  using SelecteUserHandle = std::function<void(const std::shared_ptr<TagOnlineUserInfoObj>& contact)>;

  ~KQInvitationCellView() override;
  void setUp() override;
  const std::shared_ptr<TagOnlineUserInfoObj>& userInfoModel() const { return m_userInfoModel; }
  void setUserInfoModel(std::shared_ptr<TagOnlineUserInfoObj> contact);
  void setSelecteUserHandle(SelecteUserHandle handle) { m_handle = std::move(handle); }
  void updateSelecteBtnEnableWithInvitationCount(int64_t count);
  // A click on the row: flips the box when it is enabled.
  void selectionDidChange();
  void selecteBtnAction(const Id& sender) override;

  bool isTickEnabled() const;
  bool isTicked() const;
  const std::shared_ptr<NSImageView>& statusView() const { return m_status; }
  const std::shared_ptr<KQLabel>& nickNameLab() const { return m_nickName; }

 private:
  void FollowContact();
  void ShowStatus();

  std::shared_ptr<TagOnlineUserInfoObj> m_userInfoModel;
  SelecteUserHandle m_handle;
  std::shared_ptr<NSImageView> m_status;
  std::shared_ptr<KQLabel> m_nickName;
};
