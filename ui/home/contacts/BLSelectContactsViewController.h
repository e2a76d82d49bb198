#pragma once
// One of the group window's two contact pickers. Type 0, the select list: every cached
// contact, sorted at each appearance, a search box over the cache, a mark per row that a
// click flips (the table box's selectedDatas holds the marked ones, latest first). Type
// 1, the selected list: the rows its owner gives, each with a delete button, titled with
// the count over all contacts; a delete posts "kCancelSelectedUser".
// Make it through create<T>(), set the type before the view loads; main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "ui/app/cache/KQDBManager.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/BLSearchField.h"
#include "ui/foundation/widgets/BLTableBoxViewController.h"

extern const char kCancelSelectedUser[];

class BLSelectContactsViewController : public BLTableBoxViewController {
 public:
  int32_t selectContactsType() const { return m_selectContactsType; }
  void setSelectContactsType(int32_t type) { m_selectContactsType = type; }

  void setupUI() override;
  void setupText() override;
  void languageChanged() override { updateTitle(); }
  void viewDidAppear() override;
  void updateTitle();
  // The select list's rows: all contacts, sorted.
  void loadAllUsers();
  void searchTextDidChange();

  std::shared_ptr<BLLabel> titleLab();
  std::shared_ptr<NSView> bkgdBoxView();
  std::shared_ptr<BLSearchField> searchFd();
  ContactList& allUser();
  // Drops the contacts read, so the next read goes to the cache again.
  void dropAllUser() { m_allUser.reset(); }
  int64_t contactsCount();

  long numberOfRowsInTableView(NSTableView& table) override;
  std::shared_ptr<NSView> tableViewViewForTableColumn(NSTableView& table, const std::shared_ptr<NSTableColumn>& column,
                                                      long row) override;
  double tableViewHeightOfRow(NSTableView&, long) override { return 40; }
  std::shared_ptr<NSTableRowView> tableViewRowViewForRow(NSTableView& table, long row) override;

 protected:
  void viewDidLoad() override;

 private:
  void ShowRows(const ContactList& rows);
  void PlaceTable();

  int32_t m_selectContactsType = 0;
  std::shared_ptr<BLLabel> m_titleLab;
  std::shared_ptr<NSView> m_bkgdBoxView;
  std::shared_ptr<BLSearchField> m_searchFd;
  std::optional<ContactList> m_allUser;
  int64_t m_contactsCount = 0;
  uint64_t m_searchNumber = 0;  // the latest search; older answers are dropped
};
