/*
 * Keeps the calls in a map by id, with a second index from callee number to id, and answers
 * lookups by either key. The index holds ids and no records, so a number lookup goes on through
 * Held and skips a pair whose call is gone. Returned pointers lead into the map itself: they hold
 * until that call is erased or the map is cleared.
 */
#include "windows/client/meetingcore/CCallInfoManager.h"

namespace meetingcore {

namespace {

// The set has a gap, 803, so it cannot be written as a range from 801 to 804.
bool InProgress(int32_t state) { return state == 801 || state == 802 || state == 804; }

}  // namespace

void CCallInfoManager::Reset() {
  m_calls.clear();
  m_numbers.clear();
  m_pending.clear();
}

CallInfo* CCallInfoManager::Held(uint32_t callId) {
  const auto found = m_calls.find(callId);
  return found == m_calls.end() ? nullptr : &found->second;
}

int CCallInfoManager::AddCall(const CallInfo& call) {
  // The number is taken before the map entry is overwritten, which may be the record.
  const std::wstring number = call.strCalleeNum;
  const uint32_t callId = call.dwCalleeUserID;
  m_calls[callId] = call;
  // A multimap takes duplicates: adding the same call twice leaves one record but two pairs.
  m_numbers.emplace(number, callId);
  return 1;
}

int CCallInfoManager::RemoveCall(const CallInfo& call) {
  if (call.nReleaseFlag != 1) return 1;
  // Both keys are copied first because the argument may be the map's own record, which the erase
  // destroys.
  const std::wstring number = call.strCalleeNum;
  const uint32_t callId = call.dwCalleeUserID;
  m_calls.erase(callId);
  m_pending.erase(callId);
  const auto [first, last] = m_numbers.equal_range(number);
  for (auto pair = first; pair != last; ++pair) {
    if (pair->second != callId) continue;
    // One pair goes per removal. The erase invalidates the iterator, so the loop must end here.
    m_numbers.erase(pair);
    break;
  }
  return 1;
}

bool CCallInfoManager::IsNumberInCall(const std::wstring& number) {
  const auto [first, last] = m_numbers.equal_range(number);
  for (auto pair = first; pair != last; ++pair) {
    const CallInfo* call = Held(pair->second);
    if (call && InProgress(call->nCallState)) return true;
  }
  return false;
}

bool CCallInfoManager::SetCallStateById(const uint32_t* callId, int32_t state) {
  return callId && SetCallState(*callId, state);
}

bool CCallInfoManager::SetCallState(uint32_t callId, int32_t state) {
  CallInfo* call = Held(callId);
  if (!call) return false;
  call->nCallState = state;
  return true;
}

bool CCallInfoManager::SetCallMark(const uint32_t* callId, uint8_t mark) {
  CallInfo* call = callId ? Held(*callId) : nullptr;
  if (!call) return false;
  call->bMark = mark;
  return true;
}

bool CCallInfoManager::GetCall(CallInfo* call) {
  const CallInfo* held = call ? Held(call->dwCalleeUserID) : nullptr;
  if (!held) return false;
  // The caller may pass a pointer it got from FindCall, in which case there is nothing to copy.
  if (held != call) *call = *held;
  return true;
}

int CCallInfoManager::AddPendingId(uint32_t id) {
  m_pending.insert(id);
  return 1;
}

CallInfo* CCallInfoManager::FindCallByNumber(const std::wstring& number) {
  const auto [first, last] = m_numbers.equal_range(number);
  // Equal keys keep their insertion order, so the earliest listed call that is still held wins.
  for (auto pair = first; pair != last; ++pair)
    if (CallInfo* call = Held(pair->second)) return call;
  return nullptr;
}

bool CCallInfoManager::GetCallByNumber(const std::wstring& number, CallInfo* out) {
  const CallInfo* call = FindCallByNumber(number);
  if (!call || !out) return false;
  if (out != call) *out = *call;
  return true;
}

CallInfo* CCallInfoManager::FindCall(uint32_t callId) { return callId == 0 ? nullptr : Held(callId); }

int CCallInfoManager::AppendIds(std::list<uint32_t>* ids) {
  // Splicing relinks the nodes without copying them; a null list changes nothing and still answers
  // 1.
  if (ids) m_idQueue.splice(m_idQueue.end(), *ids);
  return 1;
}

bool CCallInfoManager::PopId(uint32_t* out) {
  if (m_idQueue.empty() || !out) return false;
  *out = m_idQueue.front();
  m_idQueue.pop_front();
  return true;
}

}  // namespace meetingcore
