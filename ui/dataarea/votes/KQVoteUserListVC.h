#pragma once
// The voter list the editor shows in its voter window: every member with a check box
// (all chosen on opening, the local user included) and a select-all box, the duration
// in minutes (15 at first, minus and plus within 1 to 99) and the named-vote box. On
// OK it checks that the local user holds the data right and that the duration is 1 to
// 99, showing a hint window otherwise, and hands the choice to the editor, which
// closes the window. The hint runs modally inside the editor's modal run and ends
// only its own. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSTableView.h"
#include "platform/appkit/NSWindow.h"
#include "ui/dataarea/votes/VoteUserListCell.h"
#include "ui/dataarea/votes/VoteWindows.h"
#include "ui/foundation/models/VoteEditorModels.h"
#include "ui/foundation/widgets/BRNumberField.h"
#include "ui/foundation/windows/BLViewController.h"

class KQVoteUserListDelegate {
 public:
  virtual ~KQVoteUserListDelegate() = default;
  // The chosen ids in list order, the minutes, the named-vote flag, whether the local
  // user is among the chosen.
  virtual void onConfirmStartVote(const std::vector<uint64_t>& users, int64_t dura, bool isRemember,
                                  bool isLocalUserCanVote) = 0;
  virtual void onCancelStartVote() = 0;
};

class KQVoteUserListVC final : public KQViewController,
                               public NSTableViewDataSource,
                               public NSTableViewDelegate,
                               public VoteUserListCellDelegate {
 public:
  static constexpr const char* kNibName = "KQVoteUserListVC";
  static constexpr int64_t kInitialMinutes = 15;
  static constexpr int64_t kMinMinutes = 1, kMaxMinutes = 99;
  static constexpr double kRowHeight = 30;
  static constexpr NSSize kViewSize{420, 440};
  static std::shared_ptr<KQVoteUserListVC> make();
  ~KQVoteUserListVC() override;

  std::vector<std::shared_ptr<VoteUserModel>> userList;
  std::weak_ptr<KQVoteUserListDelegate> delegate;

  void languageChanged() override;
  void onSelectAllUserButtonClicked(const Id& sender);
  void onReduceTimeButtonClicked(const Id& sender);
  void onAddTimeButtonClicked(const Id& sender);
  void onCancelButtonClicked(const Id& sender);
  void onConfirmButtonClicked(const Id& sender);
  void onHintOkButtonClicked(const Id& sender);
  void voteUserListCellDidSelectButtonClicked(VoteUserListCell& cell, const std::shared_ptr<NSButton>& button) override;
  // Runs the hint window modally unless it shows already.
  void showHintWindow(const std::string& text);
  void closeHintWindow();
  void stopHintWnd();
  bool performAction(const std::string& action, const Id& sender) override;

  long numberOfRowsInTableView(NSTableView& tableView) override;
  std::shared_ptr<NSView> tableViewViewForTableColumn(NSTableView& tableView, const std::shared_ptr<NSTableColumn>& column,
                                                      long row) override;
  double tableViewHeightOfRow(NSTableView&, long) override { return kRowHeight; }
  bool tableViewShouldSelectRow(NSTableView&, long) override { return false; }

  std::shared_ptr<NSTextField> selectUserLabel, allUserLabel, remeberUserNameLabel, duraTimeLabel, minuteLabel, hintLabel;
  std::shared_ptr<NSTableView> allUserTableView;
  std::shared_ptr<NSButton> selectAllButton, rememberUserNameButton, reduceTimeButton, addTimeButton, okButton,
      cancelButton, hintOkButton;
  std::shared_ptr<BRNumberField> timeTextField;
  std::shared_ptr<NSView> selectAllView, selectAllHintView;
  std::shared_ptr<NSWindow> hintWindow;

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  // The field's whole number; a text without digits counts as 0.
  int64_t Minutes() const;
  void UpdateSelectionState();
  void BuildHintWindow();
  std::shared_ptr<VoteWindowCloseRelay> m_hintRelay;
};
