/*
 * Keeps a table of user states and works out which users changed. AddPage turns raw entries into
 * records on a pending list; Commit compares that list with the table, replaces the table and
 * empties the list, while Update edits one record in place. Recompute must follow each edit of a
 * terminal list, because Commit compares only the status and hash that it derives.
 */
#include "clientcommon/onlinemanager/UserStatusManager.h"

#include <functional>
#include <set>
#include <string>

#include "clientcommon/onlinemanager/UserIdText.h"

namespace onlinemanager {

namespace {

constexpr int32_t kOnline = 1;

// The shifts of h make the result depend on order, so the same values fed in another order mix
// differently.
uint64_t Combine(uint64_t h, uint64_t v) { return h ^ (v + 0x9e3779b9ULL + (h << 6) + (h >> 2)); }

uint64_t TextHash(const std::string& text) { return uint64_t(std::hash<std::string>{}(text)); }

}  // namespace

UserStatusManager::UserStatusManager(std::shared_ptr<ISerialization> serialization)
    : m_serialization(std::move(serialization)) {}

// The terminals' hashes are joined with xor, so the order in which the service lists them does not
// matter. The terminal type is left out: a change of type alone leaves the hash as it was.
uint64_t UserStatusManager::TerminalHash(const std::vector<UserTerminalInfo>& terminals) {
  uint64_t result = 0;
  for (const UserTerminalInfo& terminal : terminals) {
    uint64_t h = Combine(0, TextHash(terminal.mutexTerminal));
    h = Combine(h, uint64_t(int64_t(terminal.status)));
    h = Combine(h, TextHash(terminal.customInfo));
    result ^= h << 1;
  }
  return result;
}

// One online terminal makes the user online; otherwise the last terminal's status stands. Statuses
// 0, 1, 2 give 1; statuses 2, 0 give 0; an empty list gives 0.
void UserStatusManager::Recompute(UserOnlineInfo* info) {
  info->status = 0;
  for (const UserTerminalInfo& terminal : info->terminalInfos) {
    info->status = terminal.status;
    if (terminal.status == kOnline) break;
  }
  info->terminalHash = TerminalHash(info->terminalInfos);
}

UserTerminalInfo UserStatusManager::TerminalOf(const sonvix::JwpUserState& state) const {
  UserTerminalInfo terminal;
  terminal.mutexTerminal = state.mutexType.c_str();
  terminal.terminalType = m_serialization ? int32_t(m_serialization->ParseTerminalType(state.extendInfo.c_str())) : 0;
  terminal.status = state.online;
  terminal.customInfo = state.customState.c_str();
  return terminal;
}

void UserStatusManager::AddPage(const std::vector<sonvix::JwpUserEntry>& page) {
  for (const sonvix::JwpUserEntry& entry : page) {
    UserOnlineInfo info;
    info.userId = UserIdOf(entry.userId.c_str());
    for (const sonvix::JwpUserState& state : entry.states) info.terminalInfos.push_back(TerminalOf(state));
    Recompute(&info);
    m_pending.push_back(std::move(info));
  }
}

// With users 5 and 6 online in the table and pages listing 5 unchanged and 7 with status 0, the
// result is 7, 6 and the new table holds 5 and 7. A user the table does not hold counts as changed
// whatever the status.
std::vector<uint32_t> UserStatusManager::Commit() {
  std::map<uint32_t, UserOnlineInfo> fresh;
  std::vector<uint32_t> changed;
  std::set<uint32_t> listed;
  // Each page record is compared with the old table, also when its id comes twice.
  for (UserOnlineInfo& info : m_pending) {
    // Unchanged users are noted too, so the sweep over the old table reports only those the pages
    // left out.
    listed.insert(info.userId);
    const auto old = m_statuses.find(info.userId);
    if (old == m_statuses.end() || old->second.status != info.status ||
        (info.status == kOnline && old->second.terminalHash != info.terminalHash)) {
      changed.push_back(info.userId);
      fresh[info.userId] = std::move(info);
    } else if (info.status == kOnline) {
      fresh[info.userId] = old->second;
    }
    // The same status other than online: neither changed nor kept.
  }
  // Online users the refresh no longer lists went away.
  for (const auto& [id, info] : m_statuses)
    if (info.status == kOnline && !listed.count(id)) changed.push_back(id);
  m_statuses = std::move(fresh);
  m_pending.clear();
  return changed;
}

bool UserStatusManager::Update(uint32_t userId, const sonvix::JwpUserState& state) {
  UserTerminalInfo terminal = TerminalOf(state);
  const auto found = m_statuses.find(userId);
  if (found == m_statuses.end()) {
    UserOnlineInfo info;
    info.userId = userId;
    info.terminalInfos.push_back(std::move(terminal));
    Recompute(&info);
    m_statuses.emplace(userId, std::move(info));
    return true;
  }
  UserOnlineInfo& info = found->second;
  bool known = false;
  for (UserTerminalInfo& existing : info.terminalInfos) {
    if (existing.mutexTerminal != terminal.mutexTerminal) continue;
    // A repeat of the known state leaves the table and its hash untouched, and the caller has
    // nothing to report.
    if (existing.status == terminal.status && existing.customInfo == terminal.customInfo) return false;
    existing = std::move(terminal);
    known = true;
    break;
  }
  // The terminal was moved from only if a match was found, so it is still whole here.
  if (!known) info.terminalInfos.push_back(std::move(terminal));
  Recompute(&info);
  return true;
}

void UserStatusManager::Clear() { m_statuses.clear(); }

bool UserStatusManager::Find(uint32_t userId, UserOnlineInfo* out) const {
  const auto found = m_statuses.find(userId);
  if (found == m_statuses.end()) return false;
  if (out) *out = found->second;
  return true;
}

}  // namespace onlinemanager
