#pragma once
// The meeting server's commands about the room as a whole and the rights in it: room
// flags (6510/6610), closing, mute-all, knocking, chair and operate rights, role and
// user permissions, several data sharers, interpretation, product functions, system
// messages, captions, mixing, the watermark and the room configuration query.
// Stateless; writers on the caller's thread, readers on the meeting session's pump.
#include <tinyxml.h>

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

#include "windows/client/meetingcore/MeetingRecords.h"
#include "windows/client/meetingcore/ProductFunctionsEngine.h"
#include "windows/client/meetingcore/RoomLoginRecords.h"
#include "windows/client/meetingcore/SessionMsg.h"

namespace meetingcore {

// Room flag bits of 6510 and 6610.
enum RoomStateMask : uint32_t {
  kRoomLock = 0x1,
  kRoomMode = 0x2,
  kRoomChatMsgCheck = 0x4,
  kRoomSendFile = 0x8,
  kRoomKeepVideo = 0x10,
  kRoomVoiceMotivation = 0x20,
  kRoomH323VideoMode = 0x40,
  kRoomAssistUser = 0x400,
  kRoomServerRecord = 0x800,
  kRoomForceOperateUserAV = 0x1000,  // read only
};

using KnockUserMsg = SessionMsgMultiData<uint32_t, std::wstring, std::wstring, int32_t>;  // user, display, nick, online
using CloseRoomMsg = SessionMsgMultiData<int32_t, std::wstring>;
using RoomStateMsg = SessionMsgMultiData<uint32_t, uint32_t, RoomInfo>;  // source user, mask, flags
using ChairRightRetMsg = SessionMsgMultiData<int32_t, uint8_t>;          // result, 2 when chair right 3
using SilentNotifyMsg = SessionMsgSingleData<uint32_t>;
using MeetingCharMsg = SessionMsgSingleData<MeetingSubtitle>;
using SysMsgMsg = SessionMsgSingleData<SystemMsg>;
using RoomDataMsg = SessionMsgMultiData<uint32_t, std::shared_ptr<SessionMsg>>;  // item id, its message
using WaterMarkStateMsg = SessionMsgMultiData<int32_t, int32_t>;                // state, timer
using AVMixOSDMsg = SessionMsgSingleData<VideoOSDParam>;
using AVMixParamMsg = SessionMsgMultiData<AudioMixParam, VideoMixParam>;  // 6620
using OperateRightsMsg = SessionMsgMultiData<int32_t, OperateRightsData>;
using RolePermissionNotifyMsg = SessionMsgMultiData<std::wstring, std::wstring, int32_t>;
using InviteCodeMsg = SessionMsgSingleData<std::map<std::wstring, std::wstring>>;
using RoomConfigRepMsg = SessionMsgSingleData<std::map<uint32_t, std::shared_ptr<SessionMsg>>>;
using UserPermissionNotifyMsg = SessionMsgMultiData<uint32_t, std::wstring, PermissionState>;
using ServerRecordErrorMsg = SessionMsgSingleData<uint32_t>;
using MultiDataSharerMsg = SessionMsgMultiData<int32_t, bool, bool, uint32_t>;  // result, enable, force, source
using ProductFunctionsMsg = SessionMsgMultiData<ProductFunctionMap, bool>;     // functions, last portion
using ReceiveLanguageMsg = SessionMsgMultiData<uint32_t, uint32_t, std::wstring>;
using TranslateRepMsg = SessionMsgMultiData<TranslateMap, bool>;

namespace MeetingServerProtocol {

// Function nodes of 6639 below this many levels are dropped (one log line per reply):
// the reader recurses on server input.
constexpr int kMaxProductFunctionLevels = 64;

bool WriteKnockUserAllow(TiXmlElement* cmd, uint32_t userId, int32_t allow);
bool WriteCloseRoom(TiXmlElement* cmd, int32_t reason, const std::wstring& description);
// False when the mask holds no flag this command writes (the id is set all the same).
bool WriteRoomState(TiXmlElement* cmd, uint32_t mask, const RoomInfo& room);
bool WriteReqChairRight(TiXmlElement* cmd, uint8_t chairRight, const std::wstring& chairPassword);
bool WriteCmdSilent(TiXmlElement* cmd, uint32_t srcUserId);
// An empty destination list goes out as one UserID 0 (everyone).
bool WriteMeetingChar(TiXmlElement* cmd, const std::list<uint32_t>& dstUsers, const MeetingSubtitle& caption);
bool WriteSysMsg(TiXmlElement* cmd, uint32_t dstUserId);
bool WriteWaterMarkState(TiXmlElement* cmd, int32_t state, int32_t timer);
bool WriteAVMixParamReq(TiXmlElement* cmd);
bool WriteSetAVMixParam(TiXmlElement* cmd, bool useDefault, const AudioMixParam& audio, const VideoMixParam& video);
bool WriteQueryOperateRights(TiXmlElement* cmd, int32_t operation, int32_t rightType, uint32_t userId,
                             int32_t rightIndex);
// False without a role or with nothing granted or revoked. A name that does not fit 63
// bytes of the code page, or is no XML element name, is left out (logged); false when
// no name is left.
bool WriteSetRolePermission(TiXmlElement* cmd, const std::list<std::wstring>& roles,
                            const std::set<std::wstring>& granted, const std::set<std::wstring>& revoked);
bool WriteInvitationCodeReq(TiXmlElement* cmd);
// False for user 0 or with nothing granted or revoked.
bool WriteSetUserPermission(TiXmlElement* cmd, uint32_t userId, const std::set<std::wstring>& granted,
                            const std::set<std::wstring>& revoked);
bool WriteRoomMultiSharer(TiXmlElement* cmd, bool enable, bool force, uint32_t userId);
bool WriteReceiveLanguage(TiXmlElement* cmd, uint32_t userId, const std::wstring& language);
bool WriteMeetingCharClose(TiXmlElement* cmd);

std::shared_ptr<SessionMsg> ParseKnockUserNotify(TiXmlElement* cmd);
std::shared_ptr<SessionMsg> ParseCloseRoom(TiXmlElement* cmd);
std::shared_ptr<SessionMsg> ParseRoomState(TiXmlElement* cmd);
std::shared_ptr<SessionMsg> ParseReqChairRightRet(TiXmlElement* cmd);
std::shared_ptr<SessionMsg> ParseSilentNotify(TiXmlElement* cmd);
std::shared_ptr<SessionMsg> ParseMeetingCharNotify(TiXmlElement* cmd);
std::shared_ptr<SessionMsg> ParseSysMsg(TiXmlElement* cmd);
std::shared_ptr<SessionMsg> ParseRoomData(TiXmlElement* cmd);
std::shared_ptr<SessionMsg> ParseWaterMarkState(TiXmlElement* msg);
std::shared_ptr<SessionMsg> ParseAVMixOSDParam(TiXmlElement* cmd);
// The mixing parameters as 6521 writes them; empty without the Audio or Video group,
// a value missing from a group reads 0.
std::shared_ptr<SessionMsg> ParseAVMixParam(TiXmlElement* cmd);
std::shared_ptr<SessionMsg> ParseQueryOperateRights(TiXmlElement* cmd);
std::shared_ptr<SessionMsg> ParseRolePermissionNotify(TiXmlElement* cmd);
std::shared_ptr<SessionMsg> ParseInviteCode(TiXmlElement* cmd);
std::shared_ptr<SessionMsg> ParseRoomConfigRep(TiXmlElement* cmd);
std::shared_ptr<SessionMsg> ParseUserPermissionNotify(TiXmlElement* cmd);
std::shared_ptr<SessionMsg> ParseServerRecordError(TiXmlElement* cmd);
std::shared_ptr<SessionMsg> ParseRoomEnableMultiDataSharer(TiXmlElement* cmd);
std::shared_ptr<SessionMsg> ParseProductFunctions(TiXmlElement* cmd);
std::shared_ptr<SessionMsg> ParseReceiveLanguage(TiXmlElement* cmd);
std::shared_ptr<SessionMsg> ParseTranslateRep(TiXmlElement* cmd);

}  // namespace MeetingServerProtocol
}  // namespace meetingcore
