#include "clientcommon/MeetingManager/InviteRecordManager.h"

#include <algorithm>
#include <optional>

namespace meetingmanager {

namespace {

// The value of a text made only of decimal digits that fits in 64 bits; none otherwise.
std::optional<uint64_t> DecimalId(const std::string& text) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t digit = uint64_t(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

uint32_t InviteRecordManager::AddInviteRecord(const InviteRecordInfo& record) {
  const bool present = std::any_of(m_records.begin(), m_records.end(),
                                   [&](const InviteRecordInfo& r) { return r.inviteId == record.inviteId; });
  if (!present) m_records.push_back(record);
  return uint32_t(m_records.size());
}

bool InviteRecordManager::UpdateInviteRecord(const InviteRecordInfo& record) {
  for (InviteRecordInfo& stored : m_records) {
    if (stored.inviteId != record.inviteId) continue;
    stored = record;
    return true;
  }
  return false;
}

InviteRecordInfo* InviteRecordManager::FindInviteRecord(uint32_t inviteId) {
  for (InviteRecordInfo& stored : m_records) {
    const std::optional<uint64_t> id = DecimalId(stored.inviteId);
    if (id && *id == inviteId) return &stored;
  }
  return nullptr;
}

void InviteRecordManager::Clear() { m_records.clear(); }

}  // namespace meetingmanager
