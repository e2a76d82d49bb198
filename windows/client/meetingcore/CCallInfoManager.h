#pragma once
// The call-out state of one meeting: the calls by call id, the numbers they call (one
// number may name several calls, the same pair may be listed twice), the ids pending an
// answer and a queue of ids handed out in order. The meeting room's terminal-invite
// part is its only user.
//
// Threads: no lock; every call comes from the meeting pump's thread, so the pointers it
// answers are read there too.
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>

#include "windows/client/meetingcore/MeetingRecords.h"

namespace meetingcore {

using CallInfoMap = std::map<uint32_t, CallInfo>;

class ICallInfoManager {
 public:
  // Empty the calls, the number index and the pending ids (the id queue stays).
  virtual void Reset() = 0;
  virtual void Clear() = 0;
  virtual CallInfoMap* GetCallMap() = 0;
  // Inserts or overwrites the call, then lists its number.
  virtual int AddCall(const CallInfo& call) = 0;
  // Only a call whose release flag is 1 is removed.
  virtual int RemoveCall(const CallInfo& call) = 0;
  virtual bool HasCalls() = 0;
  // Whether a held call of the number is in progress (state 801, 802 or 804).
  virtual bool IsNumberInCall(const std::wstring& number) = 0;
  virtual bool SetCallStateById(const uint32_t* callId, int32_t state) = 0;
  virtual bool SetCallState(uint32_t callId, int32_t state) = 0;
  virtual bool SetCallMark(const uint32_t* callId, uint8_t mark) = 0;
  // Copies the held call of call->dwCalleeUserID over *call.
  virtual bool GetCall(CallInfo* call) = 0;
  virtual int AddPendingId(uint32_t id) = 0;
  virtual bool HasCallForNumber(const std::wstring& number) = 0;
  virtual CallInfo* FindCallByNumber(const std::wstring& number) = 0;
  virtual bool GetCallByNumber(const std::wstring& number, CallInfo* out) = 0;
  // Null for id 0 or an unknown id.
  virtual CallInfo* FindCall(uint32_t callId) = 0;
  // Moves the ids to the end of the queue, leaving the given list empty.
  virtual int AppendIds(std::list<uint32_t>* ids) = 0;
  // False, *out untouched, when the queue is empty.
  virtual bool PopId(uint32_t* out) = 0;
  virtual ~ICallInfoManager() = default;
};

class CCallInfoManager final : public ICallInfoManager {
 public:
  CCallInfoManager() = default;
  ~CCallInfoManager() override = default;
  CCallInfoManager(const CCallInfoManager&) = delete;
  CCallInfoManager& operator=(const CCallInfoManager&) = delete;

  void Reset() override;
  void Clear() override { Reset(); }
  CallInfoMap* GetCallMap() override { return &m_calls; }
  int AddCall(const CallInfo& call) override;
  int RemoveCall(const CallInfo& call) override;
  bool HasCalls() override { return !m_calls.empty(); }
  bool IsNumberInCall(const std::wstring& number) override;
  bool SetCallStateById(const uint32_t* callId, int32_t state) override;
  bool SetCallState(uint32_t callId, int32_t state) override;
  bool SetCallMark(const uint32_t* callId, uint8_t mark) override;
  bool GetCall(CallInfo* call) override;
  int AddPendingId(uint32_t id) override;
  bool HasCallForNumber(const std::wstring& number) override { return FindCallByNumber(number) != nullptr; }
  CallInfo* FindCallByNumber(const std::wstring& number) override;
  bool GetCallByNumber(const std::wstring& number, CallInfo* out) override;
  CallInfo* FindCall(uint32_t callId) override;
  int AppendIds(std::list<uint32_t>* ids) override;
  bool PopId(uint32_t* out) override;

 private:
  CallInfo* Held(uint32_t callId);

  std::list<uint32_t> m_idQueue;
  CallInfoMap m_calls;
  std::set<uint32_t> m_pending;
  std::multimap<std::wstring, uint32_t> m_numbers;  // callee number -> call id
};

}  // namespace meetingcore
