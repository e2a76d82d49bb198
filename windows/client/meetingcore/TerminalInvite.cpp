/*
 * Sends call requests through the room's data container and turns the server's messages into
 * observer calls. A request's return value speaks only for the send; the outcome comes later
 * through OnRoomMessage, which picks the record layout by command number and passes the unpacked
 * values on through m_notify.
 */
#include "windows/client/meetingcore/TerminalInvite.h"

#include "windows/client/meetingcore/ChatCallProtocol.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"

namespace meetingcore {

// With no container or an empty callee list this answers false and sends nothing. The pointer test
// stands first so that a null container is never dereferenced.
bool MeetingRoom::TerminalInvite::CallUserReq(CallInfo::CallType type, const std::list<CallInfo>& callees) {
  MeetingDataContainer* data = GetObj();
  return data && !callees.empty() && data->SendProtocolMsg(&MeetingServerProtocol::WriteCallUserReq, type, callees);
}

bool MeetingRoom::TerminalInvite::CallUserListReq(CallInfo::CallType type, const std::list<CallInfo>& callees) {
  MeetingDataContainer* data = GetObj();
  return data && !callees.empty() &&
         data->SendProtocolMsg(&MeetingServerProtocol::WriteCallUserListReq, type, callees);
}

bool MeetingRoom::TerminalInvite::CallUserAnswer(uint32_t callerUserId, uint32_t roomId, CallInfo::CallType type) {
  MeetingDataContainer* data = GetObj();
  return data && data->SendProtocolMsg(&MeetingServerProtocol::WriteCallUserAnswer, callerUserId, roomId, type);
}

void MeetingRoom::TerminalInvite::OnRoomMessage(uint32_t command, uint32_t, const std::shared_ptr<SessionMsg>& message) {
  using Type = CallInfo::CallType;
  if (command == 6742) {
    DispatchSessionMsg<Type, int32_t, std::list<CallInfo>>(
        message, [this](Type& type, int32_t& result, std::list<CallInfo>& callees) {
          m_notify.Notify([&](ITerminalInviteNotify* n) { n->OnCallUserRsp(type, result, callees); });
        });
  } else if (command == 6744) {
    // The type list names a single CallInfo: unlike 6742, this reply carries one callee, and it
    // must match the message's own layout for the observers to hear of it.
    DispatchSessionMsg<Type, int32_t, CallInfo>(message, [this](Type& type, int32_t& result, CallInfo& callee) {
      m_notify.Notify([&](ITerminalInviteNotify* n) { n->OnCallUserListRsp(type, result, callee); });
    });
  } else if (command == 6745) {
    DispatchSessionMsg<Type, int32_t, int32_t, std::wstring>(
        message, [this](Type& type, int32_t& state, int32_t& cause, std::wstring& number) {
          m_notify.Notify([&](ITerminalInviteNotify* n) { n->OnCallState(type, state, cause, number); });
        });
  }
}

}  // namespace meetingcore
