#pragma once
// ContactManager: the contact users, keyed by userId. Adding a present user merges
// (type ORs the lists the user was seen in); UpdateContact replaces type instead.
// GetContact hands out a new copy the caller frees.
//
// Threads: any thread; one lock, held for a whole operation. ForEachContactWithStatus
// calls its function under that lock, so the function must not call back in. A pointer
// from FindContact is read without the lock: valid until the contact is removed.
#include <cstdint>
#include <functional>
#include <map>

#include "base/WLock.h"
#include "clientcommon/MeetingManager/MeetingMgrRecords.h"

namespace meetingmanager {

class IContactManager {
 public:
  virtual ~IContactManager() = default;
  virtual void AddContact(const OnlineUserInfo& user) = 0;
  virtual void RemoveContact(uint32_t userId) = 0;
  // Always true; an absent user changes nothing.
  virtual bool UpdateContact(uint32_t userId, const OnlineUserInfo& user) = 0;
  virtual bool GetContact(uint32_t userId, OnlineUserInfo** out) = 0;
  virtual OnlineUserInfo* FindContact(uint32_t userId) = 0;
  // Calls `function` for each contact of that status in ascending userId. Always true.
  virtual bool ForEachContactWithStatus(int32_t status, const std::function<void(uint32_t userId)>& function) = 0;
  virtual uint32_t GetContactCount() = 0;
  virtual void Clear() = 0;
};

class ContactManager final : public IContactManager {
 public:
  ContactManager() = default;
  ~ContactManager() override;

  void AddContact(const OnlineUserInfo& user) override;
  void RemoveContact(uint32_t userId) override;
  bool UpdateContact(uint32_t userId, const OnlineUserInfo& user) override;
  bool GetContact(uint32_t userId, OnlineUserInfo** out) override;
  OnlineUserInfo* FindContact(uint32_t userId) override;
  bool ForEachContactWithStatus(int32_t status, const std::function<void(uint32_t userId)>& function) override;
  uint32_t GetContactCount() override;
  void Clear() override;

 private:
  WBASELIB::WLock m_lock;
  std::map<uint32_t, OnlineUserInfo> m_contacts;  // guarded by m_lock
};

}  // namespace meetingmanager
