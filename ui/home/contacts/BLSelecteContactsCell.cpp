/*
 * Fills one picker row from a contact and turns clicks into changes of that contact's mark or into
 * a delete call. The type decides which of the two is wired up, so it is set before the first
 * contact is given. The mark lives in the contact's isSelected; the check mark and the row's look
 * are redrawn from it whenever a contact is set.
 */
#include "ui/home/contacts/BLSelecteContactsCell.h"

#include "ui/foundation/widgets/BLButton.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/BLSelecteButton.h"
#include "ui/foundation/widgets/BLTableBoxView.h"
#include "ui/foundation/widgets/BLTableRowView.h"

void BLSelecteContactsCell::setUp() { BLTableCellView::setUp(); }

void BLSelecteContactsCell::setSelectContactsType(int32_t type) {
  m_selectContactsType = type;
  if (type == 1) {
    // The cell owns the button, so its action holds the cell weakly.
    std::weak_ptr<BLSelecteContactsCell> weak = std::static_pointer_cast<BLSelecteContactsCell>(shared_from_this());
    hoverBtn1()->addAction([weak](const std::shared_ptr<BLButton>&) {
      if (auto cell = weak.lock()) cell->deleteAction();
    });
    return;
  }
  selecteBtn();
  // The whole row is the target of a click, not the mark.
  setListenCellTap(true);
}

void BLSelecteContactsCell::setUserInfoModel(std::shared_ptr<TagOnlineUserInfoObj> model) {
  m_userInfoModel = std::move(model);
  setCellModel(m_userInfoModel);
  layoutCell();
}

// Without a contact the row keeps what it last showed.
void BLSelecteContactsCell::layoutCell() {
  if (!m_userInfoModel) return;
  if (m_selectContactsType == 0) {
    selecteBtn()->setBl_selected(m_userInfoModel->isSelected != 0);
    if (auto row = tableRowView()) row->setBl_selected(m_userInfoModel->isSelected != 0);
  }
  textLabel()->setStringValue(m_userInfoModel->nickname ? m_userInfoModel->nickname->utf8() : std::string());
  subTextLabel()->setStringValue(m_userInfoModel->name ? m_userInfoModel->name->utf8() : std::string());
}

// Each selecting call flips the mark, so a second click takes the contact out again; deselecting
// calls are ignored. The contact is updated before the table box is looked up, so the mark holds
// even without a box.
void BLSelecteContactsCell::bl_setSelected(bool selected) {
  if (!selected || !m_userInfoModel || m_selectContactsType != 0) return;
  auto mark = selecteBtn();
  const bool now = !mark->isSelected();
  mark->setBl_selected(now);
  m_userInfoModel->isSelected = now;
  auto box = tableBoxView();
  if (!box) return;
  if (now)
    box->selectedDatas()->insertObjectAtIndex(m_userInfoModel, 0);
  else
    box->selectedDatas()->removeObject(m_userInfoModel);
}

void BLSelecteContactsCell::deleteAction() {
  if (!m_userInfoModel) return;
  // Cleared before the hook runs, so its receiver gets a contact that is no longer marked.
  m_userInfoModel->isSelected = 0;
  deleteWithModel(m_userInfoModel);
}

void BLSelecteContactsCell::deleteWithModel(const std::shared_ptr<TagOnlineUserInfoObj>& model) {
  sendInvocation("deleteWithModel:", {model});
}
