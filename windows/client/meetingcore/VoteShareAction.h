#pragma once
// Votes between participants, carried entirely as user-to-user sub-messages of 6700:
// the ballot (6739), stop and close (6740, 6741, to user 0), the tally (6742) and each
// voter's answer (6743). The server only relays them; ballots and tallies live in the
// user interface. Threads: the application pump's thread, as the room.
#include <cstdint>
#include <list>
#include <memory>

#include "windows/client/meetingcore/MeetingActions.h"
#include "windows/client/meetingcore/MeetingRecords.h"
#include "windows/client/meetingcore/MeetingRoomActions.h"

namespace meetingcore {

class IMeetingVoteShareNotify : public INotify {
 public:
  virtual void OnStartVote(uint32_t /*srcUserId*/, const VoteInfo& /*vote*/) {}
  virtual void OnStopVote(uint32_t /*srcUserId*/, uint32_t /*voteId*/) {}
  virtual void OnCloseVote(uint32_t /*srcUserId*/, uint32_t /*voteId*/) {}
  virtual void OnVoteResult(uint32_t /*srcUserId*/, const VoteInfo& /*vote*/) {}
  virtual void OnRecvVoteResult(uint32_t /*srcUserId*/, uint32_t /*voteId*/, int32_t /*giveUp*/,
                                const std::list<VoteItemResult>& /*results*/) {}
};

class IMeetingVoteShareAction : public IObservedAction<IMeetingVoteShareNotify> {
 public:
  virtual bool StartVote(uint32_t srcUserId, const std::list<uint32_t>& dstUserIds, const VoteInfo& vote) = 0;
  virtual bool StopVote(uint32_t srcUserId, uint32_t voteId) = 0;
  virtual bool CloseVote(uint32_t srcUserId, uint32_t voteId) = 0;
  // Remem goes out as 0.
  virtual bool BroadVoteResult(uint32_t srcUserId, const std::list<uint32_t>& dstUserIds, const VoteInfo& vote) = 0;
  // With giveUp not 0 the choices are not sent.
  virtual bool SendVoteResult(uint32_t srcUserId, uint32_t dstUserId, uint32_t voteId, uint8_t giveUp,
                              const std::list<VoteItemResult>& results) = 0;
};

class MeetingRoom::MeetingVoteShare final : public RoomAction<IMeetingVoteShareAction> {
 public:
  using RoomAction::RoomAction;
  bool StartVote(uint32_t srcUserId, const std::list<uint32_t>& dstUserIds, const VoteInfo& vote) override;
  bool StopVote(uint32_t srcUserId, uint32_t voteId) override;
  bool CloseVote(uint32_t srcUserId, uint32_t voteId) override;
  bool BroadVoteResult(uint32_t srcUserId, const std::list<uint32_t>& dstUserIds, const VoteInfo& vote) override;
  bool SendVoteResult(uint32_t srcUserId, uint32_t dstUserId, uint32_t voteId, uint8_t giveUp,
                      const std::list<VoteItemResult>& results) override;
  void OnRoomMessage(uint32_t command, uint32_t srcUserId, const std::shared_ptr<SessionMsg>& message);
};

}  // namespace meetingcore
