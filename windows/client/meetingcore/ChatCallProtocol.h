#pragma once
// The meeting server's commands for chat and its moderation (6512/6612, 6529/6629),
// file offers (6516/6616), calls to terminals and numbers (6741, 6743, 6746 /
// 6742, 6744, 6745) and group rooms (6523 to 6526 / 6623 to 6626).
//
// A file offer (6616) carries the file server's link as the offering participant gave
// it: the meeting room must check that sender before it connects anywhere.
//
// Stateless; writers on the caller's thread, readers on the meeting session's pump.
#include <tinyxml.h>

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "base/wtypes.h"
#include "windows/client/meetingcore/ChatRecords.h"
#include "windows/client/meetingcore/MeetingRecords.h"
#include "windows/client/meetingcore/RoomRecords.h"
#include "windows/client/meetingcore/SessionMsg.h"

namespace meetingcore {

using ChatMsg = SessionMsgSingleData<ChatMsgInfo>;                                      // 6612
using ChatMsgCheckMsg = SessionMsgMultiData<uint32_t, uint32_t, int32_t>;               // 6629 serial, checker, result
using SendFileMsg = SessionMsgMultiData<uint32_t, GUID, std::wstring, uint32_t, ServerParam>;  // 6616
using CallUserRepMsg = SessionMsgMultiData<CallInfo::CallType, int32_t, std::list<CallInfo>>;  // 6742
using CallUserListRepMsg = SessionMsgMultiData<CallInfo::CallType, int32_t, CallInfo>;         // 6744
using CallStateNotifyMsg = SessionMsgMultiData<CallInfo::CallType, int32_t, int32_t, std::wstring>;  // 6745
using GroupRoomInfoMsg = SessionMsgSingleData<std::list<GroupRoomInfo>>;                // 6623
using GroupRoomInviteMsg = SessionMsgMultiData<uint32_t, uint8_t, GroupRoomInfo>;       // 6624 sender, right, room
using CloseGroupRoomMsg = SessionMsgSingleData<std::list<uint32_t>>;                    // 6625
using UserEnterMainRoomMsg = SessionMsgSingleData<uint32_t>;                            // 6626

namespace MeetingServerProtocol {

bool WriteChatMsg(TiXmlElement* cmd, const ChatMsgInfo& chat);
bool WriteChatMsgCheckResult(TiXmlElement* cmd, const ChatMsgInfo& chat, int32_t result);
// The file server's address goes out as the record's link text.
bool WriteSendFile(TiXmlElement* cmd, const std::list<uint32_t>& receivers, const GUID& file,
                   const std::wstring& name, uint32_t size, const ServerParam& server);
// The two call-out writers answer false, nothing written, for an empty callee list.
bool WriteCallUserReq(TiXmlElement* cmd, CallInfo::CallType type, const std::list<CallInfo>& callees);
bool WriteCallUserListReq(TiXmlElement* cmd, CallInfo::CallType type, const std::list<CallInfo>& callees);
bool WriteCallUserAnswer(TiXmlElement* cmd, uint32_t caller, uint32_t roomId, CallInfo::CallType type);
bool WriteCreateGroupRoom(TiXmlElement* cmd, const std::list<GroupRoomInfo>& rooms);
bool WriteInviteGroupRoomUser(TiXmlElement* cmd, uint32_t roomId, const std::map<uint32_t, uint8_t>& members);
bool WriteCloseGroupRoom(TiXmlElement* cmd, const std::list<uint32_t>& roomIds);
bool WriteUserEnterMainRoomReq(TiXmlElement* cmd, const std::list<uint32_t>& userIds);

// Empty (nothing posted) when a required field is missing.
std::shared_ptr<SessionMsg> ParseChatMsg(TiXmlElement* cmd);
std::shared_ptr<SessionMsg> ParseChatMsgCheck(TiXmlElement* cmd);
std::shared_ptr<SessionMsg> ParseSendFile(TiXmlElement* cmd);
std::shared_ptr<SessionMsg> ParseCallUserRep(TiXmlElement* cmd);
std::shared_ptr<SessionMsg> ParseCallUserListRep(TiXmlElement* cmd);
std::shared_ptr<SessionMsg> ParseCallStateNotify(TiXmlElement* cmd);
std::shared_ptr<SessionMsg> ParseGroupRoomInfo(TiXmlElement* cmd);
std::shared_ptr<SessionMsg> ParseGroupRoomInvite(TiXmlElement* cmd);
std::shared_ptr<SessionMsg> ParseCloseGroupRoom(TiXmlElement* cmd);
std::shared_ptr<SessionMsg> ParseUserEnterMainRoomRep(TiXmlElement* cmd);

}  // namespace MeetingServerProtocol
}  // namespace meetingcore
