/*
 * Declares a table of calls keyed by call id, with a second index that finds them by called
 * number. Around it sit three id sets that filter lists handed in by callers, two first-in
 * first-out id queues and a list of pending records. Records are copied in and out, so a change to
 * a caller's copy has no effect until it is written back.
 */
#pragma once
// The call-user table. The data container embeds one for the room's call-outs.
//
// Threads: main thread only; no lock.
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>

#include "clientcommon/meetingcore/ICallUserManager.h"

class CCallUserManager : public ICallUserManager {
 public:
  void ClearAll() override;
  void ClearCallUsers() override;
  void SetValueA(uint32_t value) override;
  bool AddCallUser(const CallUserInfo& user) override;
  bool RemoveCallUser(const CallUserInfo& user) override;
  void UpdateCallUser(const CallUserInfo& user) override;
  bool HasCallUser() override;
  bool IsNumberActive(const std::string& number) override;
  bool SetCallState(uint32_t id, uint32_t state) override;
  bool SetCallState(CallUserInfo* user, uint32_t state) override;
  bool SetCallFlag(CallUserInfo* user, uint8_t flag) override;
  void UpdateNickName(uint32_t id, const std::string& name, uint8_t sex) override;
  bool ModifyCallUser(const CallUserInfo& user) override;
  bool AddIDToSetA(uint32_t id) override;
  bool KeepInSetA(std::list<CallUserInfo>* users) override;
  void SetValueB(uint32_t value) override;
  uint32_t GetValueB() override;
  bool AddIDToSetB(uint32_t id) override;
  bool DropInSetB(std::list<CallUserInfo>* users) override;
  bool AddIDToSetC(uint32_t id) override;
  bool DropInSetC(std::list<CallUserInfo>* users) override;
  bool GetCallUserMap(std::map<uint32_t, CallUserInfo>* out) override;
  bool GetCallUser(uint32_t id, CallUserInfo* out) override;
  bool GetCallUserByRoomUserID(uint32_t roomUserId, CallUserInfo* out) override;
  bool GetCallUserByNumber(const std::string& number, CallUserInfo* out) override;
  bool PushIDQueue1(const std::list<uint32_t>& ids) override;
  bool PopIDQueue1(uint32_t* id) override;
  bool PushIDQueue2(const std::list<uint32_t>& ids) override;
  bool PopIDQueue2(uint32_t* id) override;
  bool IsCallState(const CallUserInfo& user, uint32_t state) override;
  bool KeepInState(std::list<CallUserInfo>* users, uint32_t state) override;
  bool AddPending(const std::list<CallUserInfo>& users) override;
  bool GetPending(std::list<CallUserInfo>* out) override;
  void ClearPending() override;

 private:
  std::list<uint32_t> m_lstIDQueue1;
  std::list<uint32_t> m_lstIDQueue2;
  uint32_t m_nValueA = 0;  // kept for callers; the table does not use them
  uint32_t m_nValueB = 0;
  // Holds the records themselves; the number index and the sets carry only ids, so an id found
  // there still needs a lookup here.
  std::map<uint32_t, CallUserInfo> m_mapCallUser;
  // Works as an allow list, while sets B and C name the users to drop. Removing a call takes its
  // id out of B and C but not out of A.
  std::set<uint32_t> m_setIDA;
  std::set<uint32_t> m_setIDB;
  std::set<uint32_t> m_setIDC;
  // A multimap, because the same number can be called more than once. It has to change together
  // with m_mapCallUser.
  std::multimap<std::string, uint32_t> m_mapNumIndex;  // called number -> call id
  std::list<CallUserInfo> m_lstPending;
};
