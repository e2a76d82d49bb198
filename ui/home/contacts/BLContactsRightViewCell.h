#pragma once
// A row of the contacts user table: check box, nickname and name, an online-state badge
// (status 1 in a meeting, 0 offline, anything else online), an Invite button that
// starts an instant meeting with this one user, and a favourite switch. The check and
// favourite states live in the contact record, so they survive the cell's reuse. The
// signed-in user's own row can be neither checked, invited nor made a favourite; Invite
// follows the online-call right (re-read on kNotificationUserFunctionUpdate). A
// favourite change shows only once the server took it, then it is written to the
// contacts cache and an open favourites list reloads. Make it through create<T>();
// main thread only.
#include <memory>

#include "ui/app/models/ContactObjects.h"
#include "ui/foundation/support/BLGCDTimer.h"
#include "ui/foundation/widgets/BLButton.h"
#include "ui/foundation/widgets/BLTableCellView.h"

class BLContactsRightViewCell : public BLTableCellView {
 public:
  static constexpr double kInviteGateSeconds = 0.5;

  ~BLContactsRightViewCell() override;
  void setUp() override;

  const std::shared_ptr<TagOnlineUserInfoObj>& contactsModel() const { return m_contactsModel; }
  void setContactsModel(std::shared_ptr<TagOnlineUserInfoObj> contact);
  // Shows the contact, its badge, its favourite flag and which buttons it allows.
  void layoutUI();
  void collectionState();

  void selecteBtnAction(const Id& sender) override;
  void inviteBtnAction();
  void collectionBtnAction();

  const std::shared_ptr<BLButton>& onlineBtn() const { return m_onlineBtn; }
  const std::shared_ptr<BLButton>& inviteBtn() const { return m_inviteBtn; }
  const std::shared_ptr<BLButton>& collectionBtn() const { return m_collectionBtn; }
  bool isCanInvite() const { return m_isCanInvite; }

 private:
  std::shared_ptr<TagOnlineUserInfoObj> m_contactsModel;
  std::shared_ptr<BLButton> m_onlineBtn, m_inviteBtn, m_collectionBtn;
  BLTimer m_inviteGate;
  bool m_isCanInvite = true;
};
