#pragma once
// The meeting server's commands that open and close a room session: room login (6501)
// and its result (6601), logout (6505), start-up complete (6517) and the department
// list (6528/6628). Stateless; writers on the caller's thread, readers on the meeting
// session's pump.
#include <tinyxml.h>

#include <cstdint>
#include <list>
#include <memory>

#include "windows/client/meetingcore/LoginParam.h"
#include "windows/client/meetingcore/MeetingRecords.h"
#include "windows/client/meetingcore/RoomLoginRecords.h"
#include "windows/client/meetingcore/RoomRecords.h"
#include "windows/client/meetingcore/SessionMsg.h"

namespace meetingcore {

using RoomLoginMsg = SessionMsgMultiData<int, std::list<DeptNodeInfo>, RoomSrvInfo, RoomInfo, RoomConfig,
                                         RoomDefaultAVConfig, RoomUserInfo, PermissionList>;
using DeptListMsg = SessionMsgMultiData<std::list<DeptNodeInfo>, int>;  // nodes, 1 on the last portion

namespace MeetingServerProtocol {

// False, nothing written, without the product information or when the room password
// does not fit its 260-byte field in the ANSI code page. RoomID is the room's id,
// or its real room id when that is 0; codePage goes out as LanCode.
bool WriteLoginReq(TiXmlElement* cmd, uint16_t sessionId, const LoginParam& login, const RoomInfo& room,
                   int32_t codePage);
bool WriteLogoutReq(TiXmlElement* cmd, uint32_t userId, uint32_t roomId, std::string roomSrvNodeId);
bool WriteInitComplete(TiXmlElement* cmd);
bool WriteDeptListReq(TiXmlElement* cmd);

// Answered whatever the result: the receiver decides by it.
std::shared_ptr<SessionMsg> ParseLoginRep(TiXmlElement* cmd);
std::shared_ptr<SessionMsg> ParseDeptListRep(TiXmlElement* cmd);

}  // namespace MeetingServerProtocol
}  // namespace meetingcore
