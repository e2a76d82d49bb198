#pragma once
// The master pane of the home window's contacts tab: one column of four entries (call
// records, favourites, groups with the group list folding out below, the company with
// the department tree folding out below), each choosing what the detail pane shows: the
// call record list, the contact list in one of its modes, or an empty page. The groups
// entry's small button opens the group window while there are fewer than 10 groups.
// Make it through create<T>(); main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "ui/foundation/widgets/KQSelecteButton.h"
#include "ui/foundation/windows/BLViewController.h"
#include "ui/home/contacts/BLContactsRightViewController.h"
#include "ui/home/contacts/BLGroupTableBoxView.h"
#include "ui/home/contacts/KQContactsTreeView.h"

class KQCallRecordListViewController;

class BLContactsViewController : public BLViewController, public ContactsTreeViewDelegate {
 public:
  static constexpr size_t kMaxGroupCount = 10;
  static constexpr double kEntryHeight = 50;
  ~BLContactsViewController() override;

  void setupUI() override;
  void setupText() override;
  void setupNotifi() override;
  void viewWillAppear() override;
  void viewWillDisappear() override;
  void loadAllLeftData();

  void updateCollectionTitle(int64_t count);
  void updateGroupTitle();
  void updateCompanyTitle();

  void selectedBtn(const std::shared_ptr<BLButton>& button);
  void callRecoredBtnAction();
  void collectionBtnAction();
  void groupBtnAction();
  void companyTreeBtnAction();
  void addGroupAction();

  void selectedGroup(const std::shared_ptr<TagGroupInfoObj>& group);
  void selectedRowWithModel(const std::shared_ptr<BLTreeNodeModel>& model) override;

  void deselectRow();
  void hideAllLeftList();
  void showGroupRightTips();
  void showCollectionRightTips(bool empty);
  void showDefNilDetailTips();

  std::shared_ptr<KQSelecteButton> callRecoredBtn();
  std::shared_ptr<KQSelecteButton> collectionBtn();
  std::shared_ptr<KQSelecteButton> groupBtn();
  std::shared_ptr<BLGroupTableBoxView> groupTableBoxView();
  std::shared_ptr<KQSelecteButton> companyTreeBtn();
  std::shared_ptr<KQContactsTreeView> contactsTreeView();
  std::shared_ptr<BLContactsRightViewController> rightViewController();
  std::shared_ptr<KQCallRecordListViewController> callRecoredVC();
  const std::shared_ptr<BLButton>& lastSelBtn() const { return m_lastSelBtn; }
  const std::shared_ptr<BLTableBoxView>& lastTableBoxView() const { return m_lastTableBoxView; }
  int64_t collectionCount() const { return m_collectionCount; }

 private:
  std::shared_ptr<KQSelecteButton> MakeEntry(const char* image, void (BLContactsViewController::*action)());
  void ShowEmptyPage(const char* image, const char* key);
  void FoldGroups(bool show, double maxHeight);
  void FoldTree(bool show, double maxHeight);
  double ListLimit();

  std::shared_ptr<KQSelecteButton> m_callRecoredBtn, m_collectionBtn, m_groupBtn, m_companyTreeBtn;
  std::shared_ptr<BLGroupTableBoxView> m_groupTableBoxView;
  std::shared_ptr<KQContactsTreeView> m_contactsTreeView;
  std::shared_ptr<BLContactsRightViewController> m_rightViewController;
  std::shared_ptr<KQCallRecordListViewController> m_callRecoredVC;
  std::shared_ptr<BLButton> m_lastSelBtn;
  std::shared_ptr<BLTableBoxView> m_lastTableBoxView;
  // The count of the last favourites notification, kept across language changes.
  int64_t m_collectionCount = 0;
  std::vector<Id> m_tokens;
};
