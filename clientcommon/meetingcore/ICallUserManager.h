#pragma once
// The parties called into the room: one record per call, an index by called number,
// three id sets and two id queues for the callers' batches, and a pending list.
//
// Threads: main thread only; no lock.
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/ConfRecords.h"

class ICallUserManager {
 public:
  // Records, number index, sets and queues; the pending list stays.
  virtual void ClearAll() = 0;
  // Records, number index and sets.
  virtual void ClearCallUsers() = 0;
  virtual void SetValueA(uint32_t value) = 0;
  // Inserts or overwrites; every call adds one number-index entry.
  virtual bool AddCallUser(const CallUserInfo& user) = 0;
  // Removes the record, its id from sets B and C, and one matching number-index entry.
  virtual bool RemoveCallUser(const CallUserInfo& user) = 0;
  virtual void UpdateCallUser(const CallUserInfo& user) = 0;
  virtual bool HasCallUser() = 0;
  // Some call to the number is active (801, 802, 804).
  virtual bool IsNumberActive(const std::string& number) = 0;
  virtual bool SetCallState(uint32_t id, uint32_t state) = 0;
  // Also copies the stored record back into `user`.
  virtual bool SetCallState(CallUserInfo* user, uint32_t state) = 0;
  virtual bool SetCallFlag(CallUserInfo* user, uint8_t flag) = 0;
  // Only an active call takes a new name and sex.
  virtual void UpdateNickName(uint32_t id, const std::string& name, uint8_t sex) = 0;
  virtual bool ModifyCallUser(const CallUserInfo& user) = 0;
  virtual bool AddIDToSetA(uint32_t id) = 0;
  virtual bool KeepInSetA(std::list<CallUserInfo>* users) = 0;
  virtual void SetValueB(uint32_t value) = 0;
  virtual uint32_t GetValueB() = 0;
  virtual bool AddIDToSetB(uint32_t id) = 0;
  virtual bool DropInSetB(std::list<CallUserInfo>* users) = 0;
  virtual bool AddIDToSetC(uint32_t id) = 0;
  virtual bool DropInSetC(std::list<CallUserInfo>* users) = 0;
  virtual bool GetCallUserMap(std::map<uint32_t, CallUserInfo>* out) = 0;
  // False for id 0.
  virtual bool GetCallUser(uint32_t id, CallUserInfo* out) = 0;
  virtual bool GetCallUserByRoomUserID(uint32_t roomUserId, CallUserInfo* out) = 0;
  virtual bool GetCallUserByNumber(const std::string& number, CallUserInfo* out) = 0;
  virtual bool PushIDQueue1(const std::list<uint32_t>& ids) = 0;
  virtual bool PopIDQueue1(uint32_t* id) = 0;
  virtual bool PushIDQueue2(const std::list<uint32_t>& ids) = 0;
  virtual bool PopIDQueue2(uint32_t* id) = 0;
  virtual bool IsCallState(const CallUserInfo& user, uint32_t state) = 0;
  // Keeps the records in that state; true when any remain.
  virtual bool KeepInState(std::list<CallUserInfo>* users, uint32_t state) = 0;
  virtual bool AddPending(const std::list<CallUserInfo>& users) = 0;
  virtual bool GetPending(std::list<CallUserInfo>* out) = 0;
  virtual void ClearPending() = 0;
  virtual ~ICallUserManager() = default;
};
