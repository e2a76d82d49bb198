/*
 * Turns a received command element into a filled record. ReadCommandId puts the id into the
 * record, the server's table gives the row for that id, and the row's reader makes the message; a
 * false answer on the way makes the server processor drop the record. Command 6631 goes round the
 * table, because one role table may span several replies and is collected in members until its end
 * arrives. The dispatch tables are shared by all instances, the half-collected role table belongs
 * to one.
 */
#include "windows/client/meetingcore/SessionEventProcess.h"

#include <tinyxml.h>

#include "base/WXmlParser.h"
#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/ChatCallProtocol.h"
#include "windows/client/meetingcore/EntranceServerProtocol.h"
#include "windows/client/meetingcore/FrontServerProtocol.h"
#include "windows/client/meetingcore/LayoutProtocol.h"
#include "windows/client/meetingcore/MeetingImplementUtil.h"
#include "windows/client/meetingcore/MeetingServerProtocol.h"
#include "windows/client/meetingcore/ParticipantProtocol.h"
#include "windows/client/meetingcore/RolePermissionEngine.h"
#include "windows/client/meetingcore/RoomStateProtocol.h"
#include "windows/client/meetingcore/UserMsgProtocol.h"

namespace meetingcore {

namespace {

// Permission names index into the process-wide table all meetings share.
class SharedPermissionNames final : public IRolePermissionIndex {
 public:
  // Keeps no state of its own, so ReadRoleTable can make a new one for each reply and still get
  // indexes from the same table.
  int32_t GetRolePermissionIndex(const std::wstring& name) override {
    return int32_t(RolePermissionEngine::GetRolePermissionIndex(name));
  }
};

// The null reader is never reached: ProcessWithTable answers for this kind before it looks at the
// reader.
SessionReaderRow NoMessage() { return {SessionReaderRow::kNoMessage, false, nullptr}; }
SessionReaderRow Read(std::shared_ptr<SessionMsg> (*reader)(TiXmlElement*), bool print = false) {
  return {SessionReaderRow::kRead, print, reader};
}

}  // namespace

// True means post the record, whose command id the caller has already set. For example, 6617 in
// the meeting table is posted with an empty message, while 6621 has no row there and is dropped.
// The id is only read here, but must not be null.
bool ProcessWithTable(const SessionReaderTable& table, TiXmlElement* cmd, SessionData* data, uint16_t* id) {
  auto row = table.find(*id);
  if (row == table.end()) return false;
  switch (row->second.kind) {
    case SessionReaderRow::kNoMessage:
      return true;
    case SessionReaderRow::kDrop:
      return false;
    case SessionReaderRow::kRead:
      if (row->second.print) MeetingImplementUtil::PrintXml(true, cmd, false);
      // A read row without a reader counts as a drop.
      if (!row->second.reader) return false;
      data->message = row->second.reader(cmd);
      // A reader that answers null drops the command, so a row that reads never posts an empty
      // message.
      return data->message != nullptr;
  }
  // Reached only if kind holds a value outside the enumeration.
  return false;
}

namespace {

// Common start: the id into the record; false without an element, a record or an id.
bool ReadCommandId(TiXmlElement* cmd, SessionData* data, uint16_t* id) {
  if (!cmd || !data) return false;
  *id = 0;
  // On failure the record keeps its command id as it was, and the callers stop before any table
  // lookup.
  if (!WXmlParser_GetCommand(cmd, id)) return false;
  data->commandId = *id;
  return true;
}

}  // namespace

// Built on the first call; C++ makes other threads wait until that is done. Callers get a const
// reference, so processors on different pump threads can read it without a lock. The other two
// tables work the same way.
const SessionReaderTable& EntranceServerEventProcess::Table() {
  static const SessionReaderTable table = {
      {1100, Read(&EntranceServerProtocol::ParseEntranceConfigRep, true)},
  };
  return table;
}

bool EntranceServerEventProcess::Process(TiXmlElement* cmd, SessionData* data) {
  uint16_t id = 0;
  if (!ReadCommandId(cmd, data, &id)) return false;
  KQ_LOG("EntranceServerEventProcess::Process cmd:%u.\n", unsigned(id));
  return ProcessWithTable(Table(), cmd, data, &id);
}

const SessionReaderTable& FrontServerEventProcess::Table() {
  static const SessionReaderTable table = {
      {30001, Read(&FrontServerProtocol::ParseFrontUserLoginRep)},
      {30003, Read(&FrontServerProtocol::ParseFrontRoomListRep)},
      {30005, Read(&FrontServerProtocol::ParseFrontRoomLoginRep)},
  };
  return table;
}

bool FrontServerEventProcess::Process(TiXmlElement* cmd, SessionData* data) {
  uint16_t id = 0;
  if (!ReadCommandId(cmd, data, &id)) return false;
  // Prints each command that has an id, even one without a row. The rows of this table therefore
  // leave their print flag off; setting it would print the element twice.
  MeetingImplementUtil::PrintXml(true, cmd, false);
  return ProcessWithTable(Table(), cmd, data, &id);
}

// Between 6601 and 6643 the ids 6621, 6627, 6631 and 6636 have no row; Process handles 6631 itself
// and the others are dropped. 6642 and 6643 share a reader, so the owner tells them apart by the
// record's command id.
const SessionReaderTable& MeetingServerEventProcess::Table() {
  static const SessionReaderTable table = {
      {6601, Read(&MeetingServerProtocol::ParseLoginRep, true)},
      {6602, Read(&MeetingServerProtocol::ParseUserEnter, true)},
      {6603, Read(&MeetingServerProtocol::ParseOfflineUsers)},
      {6604, Read(&MeetingServerProtocol::ParseKnockUserNotify)},
      {6605, Read(&MeetingServerProtocol::ParseUserLeave)},
      {6606, Read(&MeetingServerProtocol::ParseUserKicked)},
      {6607, Read(&MeetingServerProtocol::ParseCloseRoom)},
      {6608, Read(&MeetingServerProtocol::ParseUserAVInfoState, true)},
      {6609, Read(&MeetingServerProtocol::ParseUserState, true)},
      {6610, Read(&MeetingServerProtocol::ParseRoomState, true)},
      {6611, Read(&MeetingServerProtocol::ParseReqChairRightRet)},
      {6612, Read(&MeetingServerProtocol::ParseChatMsg)},
      {6613, Read(&MeetingServerProtocol::ParseWndState, true)},
      {6614, Read(&MeetingServerProtocol::ParseSilentNotify)},
      {6615, Read(&MeetingServerProtocol::ParseMeetingCharNotify)},
      {6616, Read(&MeetingServerProtocol::ParseSendFile)},
      {6617, NoMessage()},
      {6618, Read(&MeetingServerProtocol::ParseSysMsg, true)},
      {6619, Read(&MeetingServerProtocol::ParseRoomData)},
      {6620, Read(&MeetingServerProtocol::ParseAVMixParam)},
      {6622, Read(&MeetingServerProtocol::ParseAVMixOSDParam)},
      {6623, Read(&MeetingServerProtocol::ParseGroupRoomInfo)},
      {6624, Read(&MeetingServerProtocol::ParseGroupRoomInvite)},
      {6625, Read(&MeetingServerProtocol::ParseCloseGroupRoom)},
      {6626, Read(&MeetingServerProtocol::ParseUserEnterMainRoomRep)},
      {6628, Read(&MeetingServerProtocol::ParseDeptListRep)},
      {6629, Read(&MeetingServerProtocol::ParseChatMsgCheck)},
      {6630, Read(&MeetingServerProtocol::ParseQueryOperateRights)},
      {6632, Read(&MeetingServerProtocol::ParseRolePermissionNotify, true)},
      {6633, Read(&MeetingServerProtocol::ParseVideoPollingState)},
      {6634, Read(&MeetingServerProtocol::ParseRoomConfigRep)},
      {6635, Read(&MeetingServerProtocol::ParseUserPermissionNotify, true)},
      {6637, Read(&MeetingServerProtocol::ParseServerRecordError, true)},
      {6638, Read(&MeetingServerProtocol::ParseRoomEnableMultiDataSharer, true)},
      {6639, Read(&MeetingServerProtocol::ParseProductFunctions, true)},
      {6640, Read(&MeetingServerProtocol::ParseReceiveLanguage, true)},
      {6641, Read(&MeetingServerProtocol::ParseTranslateRep, true)},
      {6642, Read(&MeetingServerProtocol::ParseApplyAVRight, true)},
      {6643, Read(&MeetingServerProtocol::ParseApplyAVRight, true)},
      {6650, NoMessage()},
      {6700, Read(&MeetingServerProtocol::OnTransDataMsg)},
      {6742, Read(&MeetingServerProtocol::ParseCallUserRep)},
      {6744, Read(&MeetingServerProtocol::ParseCallUserListRep)},
      {6745, Read(&MeetingServerProtocol::ParseCallStateNotify)},
  };
  return table;
}

bool MeetingServerEventProcess::Process(TiXmlElement* cmd, SessionData* data) {
  uint16_t id = 0;
  if (!ReadCommandId(cmd, data, &id)) return false;
  KQ_LOG("MeetingServerEventProcess::Process session:[%d],cmd:[%u].\n", int(data->sessionId), unsigned(id));
  // Must come before the lookup, which would drop 6631 for want of a row. A row holds a plain
  // function pointer and could not reach the members that collect the table. The record already
  // carries the id at this point.
  if (id == 6631) return ReadRoleTable(cmd, data);
  return ProcessWithTable(Table(), cmd, data, &id);
}

// Answers false for each reply before the last, so the owner gets one record for the whole table.
// If a table comes in three replies, the first two are dropped after their content is collected,
// and the third posts everything.
bool MeetingServerEventProcess::ReadRoleTable(TiXmlElement* cmd, SessionData* data) {
  MeetingImplementUtil::PrintXml(true, cmd, true);
  // Both containers are missing on the first reply and after each reset; otherwise the reply adds
  // to what is already there.
  if (!m_roles) m_roles = std::make_shared<std::list<RoleInfo>>();
  if (!m_permissions) m_permissions = std::make_shared<RolePermissionTable>();
  SharedPermissionNames names;
  const bool end = ParseRolePermission(cmd, m_roles.get(), m_permissions.get(), &names);
  ++m_replies;
  if (end) {
    data->message = std::make_shared<RoleTableMsg>(std::move(m_roles), std::move(m_permissions));
    // Once posted, the table belongs to the application pump's thread. Letting go of both pointers
    // makes the next 6631 start new containers instead of writing into the posted ones.
    m_roles.reset();
    m_permissions.reset();
    m_replies = 0;
    return true;
  }
  // A server that never ends its table would grow it without bound.
  if (m_replies >= kMaxRoleReplies || m_roles->size() >= kMaxRoles) {
    // The end is tested first, so a table that ends with its 64th reply is still delivered, while
    // a 64th reply without an end drops it. Roles are counted after parsing, so the list can pass
    // 4096 within one reply. The log line comes before the resets because it reads m_roles.
    KQ_LOG("MeetingServerEventProcess::Process role table without RoleEnd dropped, replies:%u, roles:%u.\n",
           unsigned(m_replies), unsigned(m_roles->size()));
    m_roles.reset();
    m_permissions.reset();
    m_replies = 0;
  }
  return false;
}

}  // namespace meetingcore
