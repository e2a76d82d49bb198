#pragma once
// The ballot tab of a started vote: its record, whether the local user may vote, and
// what the vote manager told it (a restart, a stop, the voters' results), kept in the
// order they came. The ballot's views and its count build on these. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/foundation/NSValue.h"
#include "ui/dataarea/base/KQViewMeetingDataItemCtrl.h"

class VoteInfoObj;

class KQReceiveVoteVC : public KQViewMeetingDataItemCtrl {
 public:
  static constexpr const char* kNibName = "KQReceiveVoteVC";
  struct Result {
    uint64_t voteId = 0;
    bool giveUp = false;
    std::shared_ptr<NSMutableArray> items;  // of VoteResultItemObj
  };

  KQReceiveVoteVC() { itemType = kItemTypeVote; }
  void initData() override { itemType = kItemTypeVote; }

  const std::shared_ptr<VoteInfoObj>& voteInfo() const { return m_voteInfo; }
  void setVoteInfo(std::shared_ptr<VoteInfoObj> info) { m_voteInfo = std::move(info); }
  bool isCanVote() const { return m_isCanVote; }
  void setIsCanVote(bool canVote) { m_isCanVote = canVote; }
  // The ids of the voters the local creator chose, in list order; empty on others' ballots.
  const std::vector<uint64_t>& dstUserList() const { return m_dstUsers; }
  void setDstUserList(std::vector<uint64_t> users) { m_dstUsers = std::move(users); }

  // The vote was started again: the ballot takes the new record.
  virtual void remoteUpdateVoteInfo(const std::shared_ptr<VoteInfoObj>& info);
  virtual void stopVote(bool isRemote);
  virtual void updateVoteResult(uint64_t voteId, bool giveUp, const std::shared_ptr<NSMutableArray>& result);

  int remoteUpdateCount() const { return m_remoteUpdates; }
  int remoteStopCount() const { return m_remoteStops; }
  bool isStopped() const { return m_stopped; }
  const std::vector<Result>& results() const { return m_results; }

 private:
  std::shared_ptr<VoteInfoObj> m_voteInfo;
  bool m_isCanVote = false;
  std::vector<uint64_t> m_dstUsers;
  int m_remoteUpdates = 0;
  int m_remoteStops = 0;
  bool m_stopped = false;
  std::vector<Result> m_results;
};
