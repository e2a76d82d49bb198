#pragma once
// The last known state of each user of the online service, and which users changed.
// A refresh arrives as pages, collected until the last one commits them; single
// terminal changes update the table at once. Not thread-safe: its owner serialises
// every call (UserOnlineImp does so under its lock).
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "Sonvix/wmultiavmp/jwp_port/IJwpBusinesses.h"
#include "clientcommon/onlinemanager/ISerialization.h"
#include "clientcommon/onlinemanager/IUserOnline.h"

namespace onlinemanager {

class UserStatusManager {
 public:
  explicit UserStatusManager(std::shared_ptr<ISerialization> serialization);
  virtual ~UserStatusManager() = default;

  void AddPage(const std::vector<sonvix::JwpUserEntry>& page);
  // Replaces the statuses with the pending pages; the ids that changed, in page order,
  // then the online users the refresh no longer lists.
  std::vector<uint32_t> Commit();
  // True when the user's state changed.
  bool Update(uint32_t userId, const sonvix::JwpUserState& state);
  // Drops the statuses; pending pages stay.
  void Clear();

  bool Find(uint32_t userId, UserOnlineInfo* out) const;
  const std::map<uint32_t, UserOnlineInfo>& Statuses() const { return m_statuses; }
  size_t PendingCount() const { return m_pending.size(); }

  static uint64_t TerminalHash(const std::vector<UserTerminalInfo>& terminals);
  // Status and hash from the terminal list.
  static void Recompute(UserOnlineInfo* info);

 private:
  UserTerminalInfo TerminalOf(const sonvix::JwpUserState& state) const;

  std::vector<UserOnlineInfo> m_pending;
  std::map<uint32_t, UserOnlineInfo> m_statuses;
  std::shared_ptr<ISerialization> m_serialization;
};

}  // namespace onlinemanager
