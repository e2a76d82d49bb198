#pragma once
// The group window: a name row and two contact pickers (all contacts with marks at the
// left, the chosen ones at the right), creating a group or changing the one set with
// setEditGroupModel:, whose members are found among the cached contacts by id and marked
// at once with both lists (the pickers share one list of records; a member no longer
// cached is left out). The pickers are its child controllers. OK is enabled while a name
// is typed and a contact is marked. A new group whose name an existing group has already
// (exact letter case) is refused; the refusal also takes the loading overlay down.
// Success closes the window; a refusal leaves it open with the input. Make it through
// initGroupWindow(), run it with bl_runModal. Main thread only.
#include <memory>
#include <string>

#include "platform/appkit/NSTextField.h"
#include "ui/app/models/ContactObjects.h"
#include "ui/foundation/widgets/BLKeyValueView.h"
#include "ui/foundation/windows/BLViewController.h"
#include "ui/home/contacts/BLSelectContactsViewController.h"

class BLAddGroupViewController : public BLViewController, public NSTextFieldDelegate {
 public:
  static constexpr NSSize kWindowSize{600, 600};
  static std::shared_ptr<BLAddGroupViewController> initGroupWindow();
  ~BLAddGroupViewController() override;

  void setupUI() override;
  // The pickers appear with the window.
  void viewDidAppear() override;
  void setupKVO() override;
  void windowExited() override;
  void okBtnAction(const Id& sender) override;

  const std::shared_ptr<TagGroupInfoObj>& editGroupModel() const { return m_editGroupModel; }
  void setEditGroupModel(const std::shared_ptr<TagGroupInfoObj>& group);
  std::shared_ptr<BLKeyValueView> textFieldView();
  std::shared_ptr<NSTextField> nameField();
  std::shared_ptr<BLSelectContactsViewController> selectContactsVC();
  std::shared_ptr<BLSelectContactsViewController> selectedContactsVC();
  const ContactList& selectedUsers() const { return m_selectedUsers; }
  void setSelectedUsers(const ContactList& members);
  ContactList leftSelectedUser();
  void setLeftSelectedUser(const ContactList& users);
  ContactList rightSelectedUser();
  void setRightSelectedUser(const ContactList& users);

  void isEnableOkBtn();
  void createOrEditGroup();
  void loadGroupUserDataWithGroupID(int64_t groupId);
  void controlTextDidChange(const NSNotification&) override { isEnableOkBtn(); }

 protected:
  void viewDidLoad() override;

 private:
  std::string NameText();

  std::shared_ptr<TagGroupInfoObj> m_editGroupModel;
  std::shared_ptr<BLKeyValueView> m_textFieldView;
  std::shared_ptr<BLSelectContactsViewController> m_selectContactsVC, m_selectedContactsVC;
  ContactList m_selectedUsers;
  Id m_cancelToken;
};
