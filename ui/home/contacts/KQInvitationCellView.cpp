/*
 * Keeps a tick box, a nickname and a status dot in step with one contact object shared with the
 * caller. The contact's isSelected is the lasting choice and the box mirrors it: a click flips the
 * box, writes the contact and then calls the handler, while the two notifications go the other
 * way, from contact to box. setUp creates the label and dot that setUserInfoModel fills without
 * checking, so it has to run first. Whether the box is enabled is worked out separately, from the
 * contact and the posted count.
 */
#include "ui/home/contacts/KQInvitationCellView.h"

#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSLayoutConstraint.h"
#include "platform/foundation/NSValue.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/KQObjectAdditions.h"
#include "ui/foundation/widgets/BLSelecteButton.h"
#include "ui/foundation/widgets/BLTableRowView.h"

const char* const kNotificationInvitationResultCount = "kNotificationInvitationResultCount";

namespace {

// Nil for a status without a dot of its own.
const char* StatusImage(uint64_t status) {
  switch (status) {
    case 2: return "contacts_state_online";
    case 1: return "contacts_state_meeting";
    case 0: return "contacts_state_offline";
    default: return nullptr;
  }
}

}  // namespace

KQInvitationCellView::~KQInvitationCellView() = default;

// Uses shared_from_this, so a shared_ptr must already own the cell; the constructor can't call it.
void KQInvitationCellView::setUp() {
  auto self = std::static_pointer_cast<NSView>(shared_from_this());
  auto box = selecteBtn();
  m_status = NSImageView::make();
  m_status->setImage(NSImage::imageNamed("contacts_state_offline"));
  addSubview(m_status);
  ConstraintMaker::make(m_status, [&](ConstraintMaker& make) {
    make.right().equalTo(self).offset(-15);
    make.centerY().equalTo(self);
    make.width().equalToConstant(12);
    make.height().equalToConstant(12);
  });
  m_nickName = KQLabel::make();
  m_nickName->setTextColor(kq_rgbByHexString("42424A"));
  m_nickName->setFont(NSFont::systemFontOfSize(12));
  addSubview(m_nickName);
  // The dot covers the strip from 27 to 15 points off the right edge, and the name stops 10 points
  // before it, 37 points off the edge. The dot is added first because the name's right side hangs
  // on it.
  ConstraintMaker::make(m_nickName, [&](ConstraintMaker& make) {
    make.left().equalTo(box, NSLayoutAttribute::kRight).offset(8);
    make.right().equalTo(m_status, NSLayoutAttribute::kLeft).offset(-10);
    make.centerY().equalTo(self);
    make.height().greaterThanOrEqualToConstant(1);
  });
  std::weak_ptr<KQInvitationCellView> weak = std::static_pointer_cast<KQInvitationCellView>(shared_from_this());
  bl_addNotificationWithName(shared_from_this(), kNotificationRefreshCallRecord, nullptr, [weak](const NSNotification&) {
    if (auto cell = weak.lock()) cell->FollowContact();
  });
  bl_addNotificationWithName(shared_from_this(), kNotificationInvitationResultCount, nullptr,
                             [weak](const NSNotification& note) {
                               auto cell = weak.lock();
                               if (!cell) return;
                               // The window posts the count, not a call-record refresh, after
                               // taking a contact off its chosen list: the box follows here too.
                               cell->FollowContact();
                               // A note without a number counts as 0 chosen, which leaves ticking
                               // open to online contacts.
                               auto count = ns_cast<NSNumber>(note.object());
                               cell->updateSelecteBtnEnableWithInvitationCount(count ? count->integerValue() : 0);
                             });
}

void KQInvitationCellView::FollowContact() {
  if (!m_userInfoModel) return;
  const bool picked = m_userInfoModel->isSelected != 0;
  if (selecteBtn()->isSelected() != picked) selecteBtn()->setBl_selected(picked);
}

void KQInvitationCellView::ShowStatus() {
  if (const char* image = StatusImage(m_userInfoModel->status)) m_status->setImage(NSImage::imageNamed(image));
}

// Null unbinds the cell: ticks and refreshes then return early, and the next count disables the
// box, since nobody is chosen or online.
void KQInvitationCellView::setUserInfoModel(std::shared_ptr<TagOnlineUserInfoObj> contact) {
  m_userInfoModel = std::move(contact);
  setCellModel(m_userInfoModel);
  // A reused row may still show the hover of the person it showed before.
  if (auto row = tableRowView()) row->bl_mouseExited();
  if (!m_userInfoModel) return;
  selecteBtn()->setBl_selected(m_userInfoModel->isSelected != 0);
  m_nickName->setStringValue(m_userInfoModel->nickname->utf8());
  ShowStatus();
}

// With 99 chosen an online contact can still be ticked; with 100 the test 100 < 100 fails and only
// contacts already chosen keep an enabled box. Status 1 doesn't count as online here.
void KQInvitationCellView::updateSelecteBtnEnableWithInvitationCount(int64_t count) {
  const bool chosen = m_userInfoModel && m_userInfoModel->isSelected;
  const bool online = m_userInfoModel && m_userInfoModel->status == 2;
  // A chosen contact that went offline must still be able to leave the choice here.
  selecteBtn()->setBl_enable(chosen || (online && count < kMaxInvitationCount));
}

bool KQInvitationCellView::isTickEnabled() const { return const_cast<KQInvitationCellView*>(this)->selecteBtn()->bl_enable(); }

bool KQInvitationCellView::isTicked() const { return const_cast<KQInvitationCellView*>(this)->selecteBtn()->isSelected(); }

void KQInvitationCellView::selectionDidChange() {
  auto box = selecteBtn();
  if (!box->bl_enable()) return;
  // The flip comes before the action, because selecteBtnAction reads the new state off the box.
  box->setBl_selected(!box->isSelected());
  selecteBtnAction(box);
}

// Ignores the sender and takes the box as it stands. The contact is written before the handler
// runs, so the handler already sees the new choice.
void KQInvitationCellView::selecteBtnAction(const Id&) {
  if (!m_userInfoModel) return;
  m_userInfoModel->isSelected = selecteBtn()->isSelected() ? 1 : 0;
  if (m_handle) m_handle(m_userInfoModel);
}
