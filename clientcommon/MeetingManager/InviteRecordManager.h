#pragma once
// InviteRecordManager: invitation records in insertion order, keyed by the invitation
// id text. Add and Update compare that text byte for byte; Find reads it as a number,
// so "007" and "7" are one invitation to it.
//
// Threads: no lock; used from one thread at a time.
#include <cstdint>
#include <string>
#include <vector>

namespace meetingmanager {

struct InviteUserEntry {
  uint32_t userId = 0;
  std::wstring userName;
  std::wstring displayName;
};

struct InviteRecordInfo {
  std::string roomName;
  uint64_t roomId = 0;
  uint64_t inviterId = 0;
  uint64_t inviteTime = 0;
  std::string inviterName;
  std::string inviteId;  // decimal text, the key
  std::vector<InviteUserEntry> users;
};

class IInviteRecordManager {
 public:
  virtual ~IInviteRecordManager() = default;
  // Appends a copy unless that id text is present; the count afterwards.
  virtual uint32_t AddInviteRecord(const InviteRecordInfo& record) = 0;
  // Overwrites the record of that id text, users included; false when there is none.
  virtual bool UpdateInviteRecord(const InviteRecordInfo& record) = 0;
  // The first record whose id text reads as `inviteId`; texts that are not a decimal
  // number of at most 64 bits are skipped.
  virtual InviteRecordInfo* FindInviteRecord(uint32_t inviteId) = 0;
  virtual void Clear() = 0;
};

class InviteRecordManager final : public IInviteRecordManager {
 public:
  uint32_t AddInviteRecord(const InviteRecordInfo& record) override;
  bool UpdateInviteRecord(const InviteRecordInfo& record) override;
  InviteRecordInfo* FindInviteRecord(uint32_t inviteId) override;
  void Clear() override;

 private:
  std::vector<InviteRecordInfo> m_records;
};

}  // namespace meetingmanager
