#include "clientcommon/MeetingManager/ContactManager.h"

#include <new>

namespace meetingmanager {

namespace {

// Everything but the key and type; a department id of 0 means "not given".
void MergeContactFields(const OnlineUserInfo& from, OnlineUserInfo* into) {
  if (from.deptId != 0) into->deptId = from.deptId;
  into->sortId = from.sortId;
  into->name = from.name;
  into->nickname = from.nickname;
  into->depName = from.depName;
  into->status = from.status;
}

}  // namespace

ContactManager::~ContactManager() { Clear(); }

void ContactManager::AddContact(const OnlineUserInfo& user) {
  WBASELIB::WAutoLock guard(&m_lock);
  const auto found = m_contacts.find(user.userId);
  if (found == m_contacts.end()) {
    m_contacts.emplace(user.userId, user);
    return;
  }
  MergeContactFields(user, &found->second);
  found->second.type |= user.type;
}

void ContactManager::RemoveContact(uint32_t userId) {
  WBASELIB::WAutoLock guard(&m_lock);
  m_contacts.erase(userId);
}

bool ContactManager::UpdateContact(uint32_t userId, const OnlineUserInfo& user) {
  WBASELIB::WAutoLock guard(&m_lock);
  const auto found = m_contacts.find(userId);
  if (found == m_contacts.end()) return true;
  MergeContactFields(user, &found->second);
  found->second.type = user.type;
  return true;
}

bool ContactManager::GetContact(uint32_t userId, OnlineUserInfo** out) {
  WBASELIB::WAutoLock guard(&m_lock);
  const auto found = m_contacts.find(userId);
  if (found == m_contacts.end() || !out) return false;
  auto* copy = new (std::nothrow) OnlineUserInfo(found->second);
  if (!copy) return false;
  *out = copy;
  return true;
}

OnlineUserInfo* ContactManager::FindContact(uint32_t userId) {
  WBASELIB::WAutoLock guard(&m_lock);
  const auto found = m_contacts.find(userId);
  return found == m_contacts.end() ? nullptr : &found->second;
}

bool ContactManager::ForEachContactWithStatus(int32_t status, const std::function<void(uint32_t userId)>& function) {
  if (!function) return true;
  WBASELIB::WAutoLock guard(&m_lock);
  for (const auto& [userId, user] : m_contacts)
    if (user.status == status) function(userId);
  return true;
}

uint32_t ContactManager::GetContactCount() {
  WBASELIB::WAutoLock guard(&m_lock);
  return uint32_t(m_contacts.size());
}

void ContactManager::Clear() {
  WBASELIB::WAutoLock guard(&m_lock);
  m_contacts.clear();
}

}  // namespace meetingmanager
