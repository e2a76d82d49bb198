#pragma once
// The ballot tab of a started vote: the header (topic, description, named or not, the
// countdown and, for the creator, the users asked, answered and abstained), one row per
// question, the vote and abstain buttons for a voter, and the creator's button that
// stops the vote and then exports its results. The creator's ballot tallies the
// answers: one per chosen voter, his own through his ballot; its rows turn into
// result rows once an answer is counted. States: 0 open, 1 answers arriving, 2 closed
// for the local user, 3 ended (final). The countdown ends with the tab.
// Main thread only: the countdown's timer fires on the main queue.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSImageView.h"
#include "platform/appkit/NSLayoutConstraint.h"
#include "platform/appkit/NSTableView.h"
#include "platform/appkit/NSTextField.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSValue.h"
#include "ui/dataarea/base/KQDataAreaToolBarHost.h"
#include "ui/dataarea/base/KQViewMeetingDataItemCtrl.h"
#include "ui/dataarea/votes/ReceiveVoteCellHeight.h"
#include "ui/dataarea/votes/VoteCellView.h"
#include "ui/dataarea/votes/VoteResultCellView.h"
#include "ui/dataarea/votes/VoteWindows.h"
#include "ui/foundation/support/BLGCDTimer.h"

class NSAlert;
class VoteInfoObj;

class KQReceiveVoteVC : public KQViewMeetingDataItemCtrl,
                        public NSTableViewDataSource,
                        public NSTableViewDelegate,
                        public VoteCellViewDelegate,
                        public VoteResultCellViewDelegate {
 public:
  static constexpr const char* kNibName = "KQReceiveVoteVC";
  static constexpr const char* kColumnIdentifier = "ReceiveVoteColumn";
  static constexpr int64_t kStateOpen = 0, kStateArriving = 1, kStateClosed = 2, kStateEnded = 3;
  static constexpr double kTableBottom = 86, kTableBottomWithoutButtons = 20;

  KQReceiveVoteVC() { itemType = kItemTypeVote; }
  ~KQReceiveVoteVC() override;
  void initData() override { itemType = kItemTypeVote; }

  // Set by the vote manager before the view loads.
  const std::shared_ptr<VoteInfoObj>& voteInfo() const { return m_voteInfo; }
  void setVoteInfo(std::shared_ptr<VoteInfoObj> info) { m_voteInfo = std::move(info); }
  bool isCanVote() const { return m_isCanVote; }
  void setIsCanVote(bool canVote) { m_isCanVote = canVote; }
  // The ids of the voters the local creator chose, in list order; empty on others' ballots.
  const std::vector<uint64_t>& dstUserList() const { return m_dstUsers; }
  void setDstUserList(std::vector<uint64_t> users) { m_dstUsers = std::move(users); }

  int64_t type() const { return m_type; }
  bool isLocalUserCreate() const { return m_isLocalUserCreate; }
  int64_t seconds() const { return m_seconds; }
  bool isCountingDown() const { return static_cast<bool>(m_timer); }
  const std::string& directPath() const { return m_directPath; }
  // The file of the last export that was written.
  const std::string& exportedFile() const { return m_exportedFile; }
  const ReceiveVoteCellHeight& cellFrames() const { return m_cellFrames; }

  // The vote with the same id was started again: back to state 0 with the new record.
  virtual void remoteUpdateVoteInfo(const std::shared_ptr<VoteInfoObj>& info);
  // The vote stopped for this ballot (state 2); the countdown stops when told.
  virtual void stopVote(bool stopCountdown);
  // One answer to tally, from that user; only the creator's ballot counts, once per voter.
  virtual void updateVoteResult(uint64_t userId, bool giveUp, const std::shared_ptr<NSMutableArray>& result);

  void onVoteButtonClicked(const Id& sender);
  void onDiscardButtonClicked(const Id& sender);
  void onResultButtonClicked(const Id& sender);
  void onOkButtonClicked(const Id& sender);
  void onCancelButtonClicked(const Id& sender);
  bool performAction(const std::string& action, const Id& sender) override;

  void languageChanged() override;
  void viewDidResize() override;
  void onItemClosed() override;

  // The rows.
  void voteCellView(VoteCellView& cell, int64_t itemIndex) override;
  void voteResultCellView(VoteResultCellView& cell, int64_t itemIndex) override;
  void selectedCellView(NSView& cell, int64_t itemIndex);
  long numberOfRowsInTableView(NSTableView& tableView) override;
  std::shared_ptr<NSView> tableViewViewForTableColumn(NSTableView& tableView, const std::shared_ptr<NSTableColumn>& column,
                                                      long row) override;
  double tableViewHeightOfRow(NSTableView& tableView, long row) override;
  bool tableViewShouldSelectRow(NSTableView&, long) override { return false; }

  std::shared_ptr<NSTextField> topicLabel, topicContentLabel, descLabel, descContentLabel, voteMethodLabel,
      methodContentLabel, voteTimeLabel, timeContentLabel, voteNumberLabel, numberContentLabel;
  std::shared_ptr<NSButton> voteButton, discardButton, resultButton;
  // "vote_export" left of the result button's title once it exports.
  std::shared_ptr<NSImageView> resultButtonIcon;
  std::shared_ptr<NSTableView> tableView;
  std::shared_ptr<NSView> hLineView;
  std::shared_ptr<NSLayoutConstraint> hLineViewTopConstraint, tableViewBottomConstraint, resultButtonWidthConstraint,
      topicContentHeightConstraint, descContentHeightConstraint;
  // The export-complete window.
  std::shared_ptr<NSWindow> saveCompleteWindow;
  std::shared_ptr<NSTextField> saveResultHintLabel;
  std::shared_ptr<NSButton> okButton, cancelButton;
  std::shared_ptr<KQDataAreaToolBarHost> toolbarHost;
  // The last alert shown, for what watches the tab.
  std::shared_ptr<NSAlert> alert;

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  void SetTableBottom(double bottom);
  void LayoutHeader();
  void ReloadRows();
  void UpdateNumbers();
  bool IsCanUploadVotingResults() const;
  std::shared_ptr<NSMutableArray> Answer() const;
  void SendAnswer(bool giveUp, const std::shared_ptr<NSMutableArray>& answer);
  void StartTimer();
  void StopTimer();
  void UpdateVoteRemainTime();
  void ShowRemainTime();
  void ExportResults();
  void ShowAlert(const char* key);
  uint64_t LocalUserId() const;

  std::shared_ptr<VoteInfoObj> m_voteInfo;
  bool m_isCanVote = false;
  bool m_isLocalUserCreate = false;
  std::vector<uint64_t> m_dstUsers;
  // The voters whose answer or abstention was counted.
  std::set<uint64_t> m_counted;
  int64_t m_type = kStateOpen;
  int64_t m_seconds = 0;
  BLTimer m_timer;
  ReceiveVoteCellHeight m_cellFrames;
  std::string m_directPath;
  std::string m_exportedFile;
};
