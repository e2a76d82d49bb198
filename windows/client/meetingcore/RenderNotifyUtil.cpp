/*
 * Keeps a copy of one notify record per render id and turns each processed event into a posted
 * window message or a direct callback, dropping events whose id has no record.
 */
#include "windows/client/meetingcore/RenderNotifyUtil.h"

#include "platform/winport/WindowHandles.h"
#include "windows/client/base/LogStatement.h"

namespace meetingcore {

void RenderNotifyUtil::SetNotify(uint32_t renderId, const WBASE_NOTIFY* notify) {
  if (renderId == 0) return;
  std::lock_guard<std::mutex> hold(m_lock);
  if (notify)
    m_notifies[renderId] = *notify;
  else
    m_notifies.erase(renderId);
}

bool RenderNotifyUtil::Has(uint32_t renderId) {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_notifies.count(renderId) != 0;
}

void RenderNotifyUtil::Process(uint32_t renderId, int32_t event) {
  KQ_LOG("RenderNotifyUtil::Process [render id:%d, ev:%d].\n", int(renderId), int(event));
  if (renderId == 0) return;
  WBASE_NOTIFY notify;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    const auto found = m_notifies.find(renderId);
    if (found == m_notifies.end()) return;
    notify = found->second;
  }
  if (notify.nNotifyMode == kNotifyModeWindowMessage) {
    winport::PostMessageW(notify.pNotifyObj, notify.nMessage, renderId, intptr_t(event));
  } else if (notify.nNotifyMode == WBASE_NOTIFYMODE_CALLBACK && notify.pCallback) {
    // The event is sign-extended, so -1 arrives as 0xFFFFFFFFFFFFFFFF. The record pointer refers
    // to this call's local copy and is good only until the callback returns.
    notify.pCallback(notify.nMessage, renderId, uint64_t(int64_t(event)), 0, notify.nUserData, &notify);
  }
}

}  // namespace meetingcore
