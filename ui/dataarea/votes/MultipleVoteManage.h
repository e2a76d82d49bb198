#pragma once
// The vote manager of one meeting window's data area: the open vote tabs (editors and
// ballots, in the order they opened), the editor limit, the tab names counted across
// the whole program, the swap of an editor for its ballot when the local host starts
// the vote, and the room's vote notices routed to the ballot they name. Notices that
// would change a ballot come only from the vote's creator, and a vote whose question
// has more than 20 options opens nothing. The data area owns it and installs the three
// callbacks before the first vote; it sends nothing to the room. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSValue.h"
#include "ui/meeting/services/DataAreaServices.h"

class KQEditVoteContentVC;
class KQReceiveVoteVC;
class KQTabBarItemButton;
class KQViewMeetingDataItemCtrl;
class NSNotification;
class RoomWndStateObj;

// Posted by an editor when its host confirms the voters; the keys of its user info.
extern const char* const kLocalStartVoteNotification;  // "LocalStartVote"
extern const char* const kLocalStartVoteInfoKey;        // "voteInfo": the VoteInfoObj
extern const char* const kLocalStartVoteCanVoteKey;     // "LocalUserCanVote": a number
extern const char* const kLocalStartVoteUsersKey;       // "dstUserList": the voters' ids

// Why createNewVote refused.
struct VoteError {
  std::string domain;     // "com.tarnwell.vote"
  long code = 0;
  std::string errorInfo;  // the text of "BroadcastmaxVotingNumber"
};

class MultipleVoteManage final : public NSObject, public IMultipleVoteManage {
 public:
  using ItemRef = std::shared_ptr<KQViewMeetingDataItemCtrl>;
  static constexpr size_t kMaxVoteTabs = 5;
  static constexpr size_t kMaxOptions = 20;
  // Observes "LocalStartVote".
  static std::shared_ptr<MultipleVoteManage> make();
  ~MultipleVoteManage() override;

  // The new editor, its vote id and its name.
  std::function<void(const std::shared_ptr<KQEditVoteContentVC>&, uint64_t, const std::string&)> createVote;
  // The controller the ballot replaces (or nil), the ballot, the vote id, whether the
  // local host started it from that editor, the tab's name.
  std::function<void(const ItemRef&, const std::shared_ptr<KQReceiveVoteVC>&, uint64_t, bool, const std::string&)> startVote;
  // The vote's tab controller (or nil) and the vote id.
  std::function<void(const ItemRef&, uint64_t)> closeVote;
  std::vector<ItemRef> voteItems;

  // nullopt when an editor tab opened.
  std::optional<VoteError> createNewVoteWithError(uint64_t voteId);
  // A new name: the text of "ElectronicVoting", a blank and the program's next number.
  static std::string voteName();
  ItemRef findItemCtrl(uint64_t voteId) const;
  void localStartVote(const NSNotification& note);
  void startVoteWith(const ItemRef& replaced, bool isLocalVote, const std::shared_ptr<VoteInfoObj>& info, bool isCanVote,
                     const std::shared_ptr<KQTabBarItemButton>& item, const std::vector<uint64_t>& dstUsers = {});
  // Enables the editors' start buttons exactly at data state 2; ballots stay.
  void OnUserDataState(uint64_t userId, uint8_t dataState);
  // The window state that shows the data area for a started vote: layout mode 1, the
  // selected tab-area block a vote, split 0; nil in layout modes 1 and 2.
  static std::shared_ptr<RoomWndStateObj> WndStateShowingVote(const RoomWndStateObj& current);
  // Takes a closed tab's controller out of voteItems.
  void removeVoteItem(const ItemRef& ctrl);

  // IMultipleVoteManage.
  std::string createNewVote(uint64_t voteId) override;
  void OnStartVote(uint64_t srcUserId, const std::shared_ptr<VoteInfoObj>& info) override;
  void OnStopVote(uint64_t srcUserId, uint64_t voteId) override;
  void OnCloseVote(uint64_t srcUserId, uint64_t voteId) override;
  void OnBrdVoteResult(uint64_t srcUserId, const std::shared_ptr<VoteInfoObj>& info) override;
  void OnVoteResult(uint64_t srcUserId, uint64_t voteId, bool giveUp, const std::shared_ptr<NSMutableArray>& result) override;

 private:
  // The open ballot's creator; false when the tab is no ballot with a record.
  static bool BallotCreator(const ItemRef& ctrl, uint64_t* creator);
  // The open ballots of votes that creator started.
  size_t BallotsFrom(uint64_t creator) const;
  void BringDataAreaIntoView();
  Id m_observer;
};
