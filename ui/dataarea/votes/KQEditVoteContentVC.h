#pragma once
// The vote editor tab: the title and description inputs (at most 100 units each), a
// table of question rows, the start button and the floating vote toolbar. It owns the
// VoteInfoModel being composed; rows write texts and choices into it, structural
// presses come here, change it and reload the table. Start checks that nothing is
// blank (title, description, then each question and its options in turn), runs the
// voter window modally and, on the voter list's confirmation, closes that window,
// posts "LocalStartVote" (the manager swaps this editor for its ballot in the same tab)
// and only then sends the start to the room. A vote that never left its editor tells
// the server nothing when its tab closes. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSTableView.h"
#include "platform/appkit/NSTextField.h"
#include "platform/appkit/NSWindow.h"
#include "ui/dataarea/base/KQDataAreaToolBarHost.h"
#include "ui/dataarea/base/KQViewMeetingDataItemCtrl.h"
#include "ui/dataarea/votes/EditVoteCellView.h"
#include "ui/dataarea/votes/KQVoteUserListVC.h"
#include "ui/dataarea/votes/VoteWindows.h"
#include "ui/foundation/models/VoteEditorModels.h"

class NSAlert;
class VoteInfoObj;

class KQEditVoteContentVC : public KQViewMeetingDataItemCtrl,
                            public NSTableViewDataSource,
                            public NSTableViewDelegate,
                            public NSTextFieldDelegate,
                            public EditVoteCellViewDelegate,
                            public KQVoteUserListDelegate {
 public:
  static constexpr const char* kNibName = "KQEditVoteContentVC";
  static constexpr const char* kColumnIdentifier = "EditVoteCellColumn";
  static constexpr NSSize kVoterWindowSize = KQVoteUserListVC::kViewSize;

  KQEditVoteContentVC() { itemType = kItemTypeVote; }
  ~KQEditVoteContentVC() override;
  void initData() override { itemType = kItemTypeVote; }

  // The data right came or went: the start button follows it.
  void changeUserDataState(bool enabled);
  // The editor's tab is closing: the voter window goes.
  void closeUserListWindow();
  void languageChanged() override;
  void viewDidResize() override;

  void onStartVoteButtonClicked(const Id& sender);
  void controlTextDidChange(const NSNotification& note) override;
  // The voter window is closing (its own close button too): its modal run ends.
  void stopUserWnd();
  // A hint sheet on the meeting window.
  void showHintWindow(const std::string& text);
  // The first blank the start would meet, as its text key; empty when none.
  std::string validationFailureKey() const;
  bool performAction(const std::string& action, const Id& sender) override;

  // The question table.
  long numberOfRowsInTableView(NSTableView& tableView) override;
  std::shared_ptr<NSView> tableViewViewForTableColumn(NSTableView& tableView, const std::shared_ptr<NSTableColumn>& column,
                                                      long row) override;
  double tableViewHeightOfRow(NSTableView& tableView, long row) override;
  bool tableViewShouldSelectRow(NSTableView&, long) override { return false; }

  // The question rows.
  void editVoteCellDidClickedReduceCellButton(EditVoteCellView& cell, const std::shared_ptr<NSButton>& button) override;
  void editVoteCellDidClickedAddCellButton(EditVoteCellView& cell, const std::shared_ptr<NSButton>& button) override;
  void editVoteCellAddItem(EditVoteCellView& cell) override;
  void editVoteCellReduceItem(EditVoteCellView& cell, int64_t index) override;

  // The voter list.
  void onConfirmStartVote(const std::vector<uint64_t>& users, int64_t dura, bool isRemember,
                          bool isLocalUserCanVote) override;
  void onCancelStartVote() override;

  std::shared_ptr<NSTextField> themeLabel, descriptionLabel, themeTextField, descriptionTextField;
  std::shared_ptr<NSTableView> tableView;
  std::shared_ptr<NSButton> startVoteButton;
  std::shared_ptr<NSWindow> selectUserWnd;
  std::shared_ptr<NSView> themeView, descView;
  std::shared_ptr<VoteInfoModel> voteInfo;
  std::shared_ptr<KQVoteUserListVC> userListVC;
  std::shared_ptr<KQDataAreaToolBarHost> toolbarHost;
  // The last hint sheet shown, for what watches the editor.
  std::shared_ptr<NSAlert> hintAlert;

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  // The row a question row shows; -1 when it shows none.
  long RowOf(EditVoteCellView& cell) const;
  std::shared_ptr<VoteInfoObj> BuildVoteInfo(const std::vector<uint64_t>& users, int64_t dura, bool isRemember) const;
  void DropUserList(bool closeHint);
  void FitTable();
  void ReloadTable();
  std::shared_ptr<VoteWindowCloseRelay> m_voterWindowRelay;
};
