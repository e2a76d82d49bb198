#pragma once
// The contact list of the contacts page's detail pane, in one of four modes: 0 none, 1 a
// department's people and those of its sub-departments (from the cache), 2 a group's
// members, 3 the favourites. A department delivery shows the list in the detail pane,
// or the empty page when nobody is in it, while the home window shows the contacts tab.
// The header holds Invite (an instant meeting with every checked user, shown or not),
// refresh and a name search over the mode's whole list; the column titles carry a
// select-all box. Checks are user ids in the table box's selectedDatas: they survive a
// search and another department, and a new mode or a refresh drops them with the next
// list shown. Invite and the row's Invite ignore a second press for 0.5 s and need the
// online-call right. Refresh reloads all contacts, the own information and the
// favourites and posts kNotificationRefreshContacts. Make it through create<T>(); main
// thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "ui/app/cache/KQDBManager.h"
#include "ui/app/models/BLTreeNodeModel.h"
#include "ui/foundation/support/BLGCDTimer.h"
#include "ui/foundation/widgets/BLButton.h"
#include "ui/foundation/widgets/BLSearchField.h"
#include "ui/foundation/widgets/BLTableBoxViewController.h"

class BLContactsRightViewController : public BLTableBoxViewController {
 public:
  using CollectionSuccess = std::function<void(const ContactList& favourites)>;
  using CollectionFailed = std::function<void()>;
  static constexpr double kInviteGateSeconds = 0.5;
  static constexpr float kHeaderHeight = 74;

  ~BLContactsRightViewController() override;
  int32_t rightViewType() const { return m_rightViewType; }
  // Also marks the list for a refresh and empties the search. A new mode forgets which
  // group the rows are of.
  void setRightViewType(int32_t type);
  bool needsRefresh() const { return m_needsRefresh; }
  const std::shared_ptr<BLTreeNodeModel>& treeNodeModel() const { return m_treeNodeModel; }
  void setTreeNodeModel(const std::shared_ptr<BLTreeNodeModel>& node);
  const std::shared_ptr<TagGroupInfoObj>& groupInfoModel() const { return m_groupInfoModel; }
  void setGroupInfoModel(const std::shared_ptr<TagGroupInfoObj>& group);
  // The group whose members the rows are, or are about to be, since the list last came
  // into mode 2; none when the rows are another mode's.
  const std::optional<int64_t>& rowsGroupID() const { return m_rowsGroupID; }
  void loadCollectionListData();
  void loadCollectionListWithSuccessBlock(CollectionSuccess success, CollectionFailed failed);
  void reloadNetData();
  // The mode's whole list before any search.
  const ContactList& originalData() const { return m_originalData; }

  void refreshBtnAction();
  void refreshData();
  void invitationBtnAction();
  // The select-all box was pressed (it has flipped itself).
  void allSelectAction();
  void searchIng();
  // Shows a list: keeps the checks of its users, drops them all after a refresh.
  void handleDataSources(const ContactList& rows);

  std::shared_ptr<BLButton> invitationBtn();
  std::shared_ptr<BLButton> refreshBtn();
  std::shared_ptr<BLSearchField> searchFd();
  bool isCanInvite() const { return m_isCanInvite; }

  // Whether the home window shows its contacts tab (the live home window's, unless set).
  static void setContactsTabShown(std::function<bool()> shown);
  static bool contactsTabShown();

  void setupUI() override;
  void setupAction() override;
  void setupNotifi() override;
  void setupKVO() override;
  void viewWillAppear() override;
  long numberOfRowsInTableView(NSTableView& table) override;
  std::shared_ptr<NSView> tableViewViewForTableColumn(NSTableView& table, const std::shared_ptr<NSTableColumn>& column,
                                                      long row) override;
  std::shared_ptr<NSTableRowView> tableViewRowViewForRow(NSTableView& table, long row) override;
  bool tableViewShouldSelectRow(NSTableView&, long) override { return false; }

 private:
  void ShowDepartment();
  void CheckedCountChanged();
  // The rows but the signed-in user's own.
  size_t CheckableRows();
  void ShowFavourites(const ContactList& favourites, uint64_t load);

  int32_t m_rightViewType = 0;
  bool m_needsRefresh = false;
  bool m_isCanInvite = true;
  std::shared_ptr<BLTreeNodeModel> m_treeNodeModel;
  std::shared_ptr<TagGroupInfoObj> m_groupInfoModel;
  std::optional<int64_t> m_rowsGroupID;
  ContactList m_originalData;
  std::shared_ptr<BLButton> m_invitationBtn, m_refreshBtn;
  std::shared_ptr<BLSearchField> m_searchFd;
  BLTimer m_inviteGate;
  uint64_t m_loadNumber = 0;    // the latest load; older deliveries are dropped
  uint64_t m_searchNumber = 0;  // the latest search; older results are dropped
};
