#pragma once
// The contact list of the contacts page's detail pane, in one of four modes: 0 none, 1 a
// department's people and those of its sub-departments (from the cache), 2 a group's
// members, 3 the favourites. A department delivery shows the list in the detail pane,
// or the empty page when nobody is in it, while the home window shows the contacts tab.
// Refresh reloads all contacts, the own information and the favourites and posts
// kNotificationRefreshContacts. Make it through create<T>(); main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "ui/app/cache/KQDBManager.h"
#include "ui/app/models/BLTreeNodeModel.h"
#include "ui/foundation/widgets/BLTableBoxViewController.h"

class BLContactsRightViewController : public BLTableBoxViewController {
 public:
  using CollectionSuccess = std::function<void(const ContactList& favourites)>;
  using CollectionFailed = std::function<void()>;

  int32_t rightViewType() const { return m_rightViewType; }
  // Also marks the list for a refresh. A new mode forgets which group the rows are of.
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
  void refreshAction();
  // Whether the home window shows its contacts tab (the live home window's, unless set).
  static void setContactsTabShown(std::function<bool()> shown);
  static bool contactsTabShown();

  long numberOfRowsInTableView(NSTableView& table) override;
  std::shared_ptr<NSView> tableViewViewForTableColumn(NSTableView& table, const std::shared_ptr<NSTableColumn>& column,
                                                      long row) override;
  double tableViewHeightOfRow(NSTableView&, long) override { return 50; }

 private:
  void ShowRows(const ContactList& rows);
  void ShowDepartment();

  int32_t m_rightViewType = 0;
  bool m_needsRefresh = false;
  std::shared_ptr<BLTreeNodeModel> m_treeNodeModel;
  std::shared_ptr<TagGroupInfoObj> m_groupInfoModel;
  std::optional<int64_t> m_rowsGroupID;
  uint64_t m_loadNumber = 0;  // the latest load; older deliveries are dropped
};
