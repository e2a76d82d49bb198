/*
 * Carries votes in both directions. Each sending method hands its protocol writer and arguments to
 * the room object and answers false when there is none; OnRoomMessage decodes what arrives and
 * tells the observers. No vote is remembered between calls, so repeated, late or unknown vote ids
 * pass through unchecked.
 */
#include "windows/client/meetingcore/VoteShareAction.h"

#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/UserMsgProtocol.h"

namespace meetingcore {

namespace Proto = MeetingServerProtocol;

bool MeetingRoom::MeetingVoteShare::StartVote(uint32_t srcUserId, const std::list<uint32_t>& dstUserIds,
                                              const VoteInfo& vote) {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::MeetingVoteShare::StartVote");
  return GetObj() && GetObj()->SendProtocolMsg(&Proto::WriteStartVote, srcUserId, dstUserIds, vote);
}

// Takes no recipients, unlike StartVote: the message carries only the sender and the vote id.
bool MeetingRoom::MeetingVoteShare::StopVote(uint32_t srcUserId, uint32_t voteId) {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::MeetingVoteShare::StopVote");
  return GetObj() && GetObj()->SendProtocolMsg(&Proto::WriteStopVote, srcUserId, voteId);
}

bool MeetingRoom::MeetingVoteShare::CloseVote(uint32_t srcUserId, uint32_t voteId) {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::MeetingVoteShare::CloseVote");
  return GetObj() && GetObj()->SendProtocolMsg(&Proto::WriteCloseVote, srcUserId, voteId);
}

// Sends the tally, which receivers get through OnVoteResult. A single voter's answer goes through
// SendVoteResult and arrives in OnRecvVoteResult, so the similar names must not be mixed up.
bool MeetingRoom::MeetingVoteShare::BroadVoteResult(uint32_t srcUserId, const std::list<uint32_t>& dstUserIds,
                                                    const VoteInfo& vote) {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::MeetingVoteShare::BroadVoteResult");
  return GetObj() && GetObj()->SendProtocolMsg(&Proto::WriteBrdVoteResult, srcUserId, dstUserIds, vote);
}

bool MeetingRoom::MeetingVoteShare::SendVoteResult(uint32_t srcUserId, uint32_t dstUserId, uint32_t voteId,
                                                   uint8_t giveUp, const std::list<VoteItemResult>& results) {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::MeetingVoteShare::SendVoteResult");
  return GetObj() && GetObj()->SendProtocolMsg(&Proto::WriteVoteResult, srcUserId, dstUserId, voteId, giveUp, results);
}

void MeetingRoom::MeetingVoteShare::OnRoomMessage(uint32_t command, uint32_t src,
                                                  const std::shared_ptr<SessionMsg>& message) {
  switch (command) {
    // Ballot and tally have the same payload, a VoteInfo, so one decoding serves both and the
    // command picks the callback. A command added here must carry that payload too.
    case 6739:
    case 6742:
      DispatchSessionMsg<VoteInfo>(message, [&](VoteInfo& vote) {
        m_notify.Notify([&](IMeetingVoteShareNotify* n) {
          if (command == 6739) n->OnStartVote(src, vote);
          else n->OnVoteResult(src, vote);
        });
      });
      return;
    case 6740:
    case 6741:
      // The lambdas hold command and src by reference, so they must run before this method
      // returns.
      DispatchSessionMsg<uint32_t>(message, [&](uint32_t& voteId) {
        m_notify.Notify([&](IMeetingVoteShareNotify* n) {
          if (command == 6740) n->OnStopVote(src, voteId);
          else n->OnCloseVote(src, voteId);
        });
      });
      return;
    case 6743:
      // The type list gives the fields in the order they are decoded: vote id, give-up value,
      // choices. It has to agree with the lambda's parameters. The give-up value is read as a
      // 32-bit integer, though SendVoteResult takes it as a byte.
      DispatchSessionMsg<uint32_t, int32_t, std::list<VoteItemResult>>(
          message, [&](uint32_t& voteId, int32_t& giveUp, std::list<VoteItemResult>& results) {
            m_notify.Notify([&](IMeetingVoteShareNotify* n) { n->OnRecvVoteResult(src, voteId, giveUp, results); });
          });
      return;
    default: return;
  }
}

}  // namespace meetingcore
