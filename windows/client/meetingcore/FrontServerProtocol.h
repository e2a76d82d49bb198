#pragma once
// The front server's commands: user login and logout, the room list, room allocation,
// freeing and leaving a room (30000-30010), and the replies 30001, 30003 and 30005.
// Stateless; writers on the caller's thread, readers on the front session's pump.
#include <tinyxml.h>

#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "windows/client/meetingcore/MeetingRecords.h"
#include "windows/client/meetingcore/RoomLoginRecords.h"
#include "windows/client/meetingcore/SessionMsg.h"

namespace meetingcore {

using FrontUserLoginMsg = SessionMsgMultiData<int, LocalDoMainInfo>;
using FrontRoomListMsg = SessionMsgMultiData<int, std::list<RoomInfo>, int>;  // result, rooms, top-node flag
using FrontRoomLoginMsg = SessionMsgMultiData<int, RoomInfo>;

namespace FrontServerProtocol {

// sessionId: the front session, whose peer address goes out as LoginServerAddr when the
// session manager knows it.
// False, nothing written, when the password in UTF-8 does not fit its 260-byte field.
bool WriteFrontUserLoginReq(TiXmlElement* cmd, uint16_t sessionId, int32_t loginType, std::wstring userName,
                            std::wstring password, std::wstring token);
bool WriteFrontRoomListReq(TiXmlElement* cmd, int32_t getAllList);
bool WriteFrontRoomLoginReq(TiXmlElement* cmd, uint32_t roomId, std::wstring roomPassword, std::string roomNodeId,
                            uint32_t roomAppId);
bool WriteFreeFrontRoomReq(TiXmlElement* cmd, uint32_t roomId, std::string roomNodeId, std::string token);
bool WriteFrontRoomLoginOutReq(TiXmlElement* cmd, uint32_t roomId, std::string roomNodeId);
bool WriteFrontUserLogoutReq(TiXmlElement* cmd);

// Each answers a message for any non-null element (result -1 without Result), except a
// successful room list without RoomNodeID, which posts nothing.
std::shared_ptr<SessionMsg> ParseFrontUserLoginRep(TiXmlElement* cmd);
std::shared_ptr<SessionMsg> ParseFrontRoomListRep(TiXmlElement* cmd);
std::shared_ptr<SessionMsg> ParseFrontRoomLoginRep(TiXmlElement* cmd);

// "a.b.c.d:port" of the session's peer; false when the session manager does not know
// the session or gives no address.
bool SessionPeerAddress(uint16_t sessionId, std::string* out);
// known: whether the session manager knew the session (its address may still be empty).
bool SessionPeerAddress(uint16_t sessionId, std::string* out, bool* known);

}  // namespace FrontServerProtocol
}  // namespace meetingcore
