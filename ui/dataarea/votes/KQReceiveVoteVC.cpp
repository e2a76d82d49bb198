#include "ui/dataarea/votes/KQReceiveVoteVC.h"

#include "ui/foundation/models/VoteObjects.h"

void KQReceiveVoteVC::remoteUpdateVoteInfo(const std::shared_ptr<VoteInfoObj>& info) {
  if (!info) return;
  m_voteInfo = info;
  m_stopped = false;
  ++m_remoteUpdates;
}

void KQReceiveVoteVC::stopVote(bool isRemote) {
  m_stopped = true;
  if (isRemote) ++m_remoteStops;
}

void KQReceiveVoteVC::updateVoteResult(uint64_t voteId, bool giveUp, const std::shared_ptr<NSMutableArray>& result) {
  m_results.push_back({voteId, giveUp, result});
}
