#pragma once
// A row of the group window's contact pickers: the contact's nickname over its name.
// In the select list (type 0) a tap on the row flips the contact in or out of the list's
// selection, the latest choice first, with the check mark showing isSelected; in the
// selected list (type 1) the first hover button deletes the row through the
// "deleteWithModel:" hook. Make it through create<BLSelecteContactsCell>(); main thread.
#include <cstdint>
#include <memory>

#include "ui/app/models/ContactObjects.h"
#include "ui/foundation/widgets/BLTableCellView.h"

class BLSelecteContactsCell : public BLTableCellView {
 public:
  void setUp() override;
  int32_t selectContactsType() const { return m_selectContactsType; }
  void setSelectContactsType(int32_t type);
  const std::shared_ptr<TagOnlineUserInfoObj>& userInfoModel() const { return m_userInfoModel; }
  void setUserInfoModel(std::shared_ptr<TagOnlineUserInfoObj> model);
  void layoutCell();
  void bl_setSelected(bool selected) override;
  void deleteAction();
  // Empty; the selected list watches its invocations.
  void deleteWithModel(const std::shared_ptr<TagOnlineUserInfoObj>& model);

 private:
  int32_t m_selectContactsType = 0;
  std::shared_ptr<TagOnlineUserInfoObj> m_userInfoModel;
};
