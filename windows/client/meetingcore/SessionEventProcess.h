#pragma once
// The readers of the entrance, front and meeting servers' commands: each picks the
// reader of a received command id from its table and attaches the reader's message to
// the record. Tables grow with the protocol's readers; an id without a row is dropped.
//
// Threads: Process on the owning server processor's own pump thread only; the tables
// are fixed at start and read-only.
#include <cstdint>
#include <list>
#include <map>
#include <memory>

#include "windows/client/meetingcore/RolePermissionRecords.h"
#include "windows/client/meetingcore/SessionData.h"

namespace meetingcore {

// The role table of a meeting as one message carries it (6631).
using SharedRoleList = std::shared_ptr<std::list<RoleInfo>>;
using SharedPermissionTable = std::shared_ptr<RolePermissionTable>;
using RoleTableMsg = SessionMsgMultiData<SharedRoleList, SharedPermissionTable>;

// One row of a dispatch table. A reader answers the message to post, or none to drop
// the command. kNoMessage rows post the command id alone; kDrop rows drop it.
struct SessionReaderRow {
  enum Kind { kRead, kNoMessage, kDrop };
  Kind kind = kDrop;
  bool print = false;  // the element is printed to the log before reading
  std::shared_ptr<SessionMsg> (*reader)(TiXmlElement* cmd) = nullptr;
};
using SessionReaderTable = std::map<uint16_t, SessionReaderRow>;

// Shared part of the three: the command id, the table's row, the record.
bool ProcessWithTable(const SessionReaderTable& table, TiXmlElement* cmd, SessionData* data, uint16_t* id);

class EntranceServerEventProcess final : public ISessionEventProcess {
 public:
  bool Process(TiXmlElement* cmd, SessionData* data) override;
  static const SessionReaderTable& Table();
};

class FrontServerEventProcess final : public ISessionEventProcess {
 public:
  bool Process(TiXmlElement* cmd, SessionData* data) override;
  static const SessionReaderTable& Table();
};

class MeetingServerEventProcess final : public ISessionEventProcess {
 public:
  // A role table that never ends is dropped (logged) after this many replies or roles
  // without RoleEnd, and collection starts afresh.
  static constexpr uint32_t kMaxRoleReplies = 64;
  static constexpr size_t kMaxRoles = 4096;

  bool Process(TiXmlElement* cmd, SessionData* data) override;
  static const SessionReaderTable& Table();

  // The table being collected (tests): roles so far, replies so far.
  size_t PendingRoles() const { return m_roles ? m_roles->size() : 0; }
  uint32_t PendingReplies() const { return m_replies; }

 private:
  bool ReadRoleTable(TiXmlElement* cmd, SessionData* data);

  SharedRoleList m_roles;
  SharedPermissionTable m_permissions;
  uint32_t m_replies = 0;  // 6631 replies of the table being collected
};

}  // namespace meetingcore
