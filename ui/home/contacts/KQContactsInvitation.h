#pragma once
// The contacts page of the in-meeting invitation window: the department tree, the
// people of the chosen department and its sub-departments (filtered by nickname), the
// chosen list in the order of choosing (at most 100 online people), and OK, which adds
// them to the running meeting and invites them (BLNetDataRequest::inviteUsers, with its
// alerts on). The choice survives department changes and ends when the page disappears,
// on Cancel, or once an invitation went out. Make it through create<T>(); main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSScrollView.h"
#include "platform/appkit/NSTableView.h"
#include "ui/app/cache/KQDBManager.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/BLSearchField.h"
#include "ui/foundation/widgets/KQXImageButton.h"
#include "ui/foundation/windows/BLViewController.h"
#include "ui/home/contacts/KQContactsTreeView.h"

class KQContactsInvitation final : public BLViewController,
                                   public ContactsTreeViewDelegate,
                                   public NSTableViewDelegate,
                                   public NSTableViewDataSource {
 public:
  static constexpr int64_t kMaxInvitationCount = 100;
  static constexpr NSSize kPageSize{780, 515};

  ~KQContactsInvitation() override;

  void viewWillAppear() override;
  void viewWillDisappear() override;
  void languageChanged() override;
  void setupUI() override;

  void selectedRowWithModel(const std::shared_ptr<BLTreeNodeModel>& model) override;
  void loadContactsDataWithModel(const std::shared_ptr<BLTreeNodeModel>& model);
  void serarchTextDidChange();
  void changeUserSelecteWithUserInfo(const ContactRef& contact);
  void clearSelectedUser();
  void refreshBtnAction();
  void confirmBtnAction();
  void cancelBtnAction(const Id& sender) override;
  bool performAction(const std::string& action, const Id& sender) override;

  // The nicknames that hold the text, letter case aside, in order.
  static ContactList filterContacts(const ContactList& contacts, const std::string& text);

  long numberOfRowsInTableView(NSTableView& table) override;
  std::shared_ptr<NSView> tableViewViewForTableColumn(NSTableView& table, const std::shared_ptr<NSTableColumn>& column,
                                                      long row) override;
  double tableViewHeightOfRow(NSTableView&, long) override { return 40; }
  std::shared_ptr<NSTableRowView> tableViewRowViewForRow(NSTableView& table, long row) override;
  void tableViewSelectionDidChange(const NSNotification& note) override;

  std::shared_ptr<KQContactsTreeView> contactsTreeView;
  std::shared_ptr<BLSearchField> searchField;
  std::shared_ptr<NSTableView> deptTableView, resultTableView;
  std::shared_ptr<KQLabel> selectedUserLab;
  std::shared_ptr<KQXImageButton> confirmBtn, cancelButton, refreshBtn;
  std::shared_ptr<BLTreeNodeModel> treeNodeModel;
  ContactList deptUserList;
  ContactList searchedDeptUserList;
  std::map<int64_t, ContactRef> selectedUserMap;
  ContactList selectedUserList;

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  void RewriteCountLine();
  static void RemoveByIdentity(ContactList& list, const ContactRef& contact);
  std::shared_ptr<NSTableView> MakeTable(const std::string& column, const std::shared_ptr<NSView>& box, NSRect frame);

  Id m_contactsChangeToken;
  uint64_t m_loadNumber = 0;  // the latest department load; older deliveries are dropped
};
