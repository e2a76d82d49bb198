/*
 * Keeps one record per registered application id and tells whether a client's offered security
 * types include the registered one. RegisterApplication fills the table, VerifySecurityType reads
 * it, and m_lock covers each access.
 */
#include "gantrel/sessionmanager/AppManager.h"

#include "gantrel/sessionmanager/SessionLog.h"
#include "gantrel/sessionmanager/SessionSecurity.h"

bool CAppManager::Start() { return true; }

void CAppManager::Stop() {
  WBASELIB::WAutoLock hold(&m_lock);
  m_apps.clear();
}

HRESULT CAppManager::RegisterApplication(uint16_t wApplicationID, const WBASE_NOTIFY* notify, uint8_t bSecurityType) {
  if (notify == nullptr) return E_POINTER;
  if (!IsValidSecurityType(bSecurityType)) return E_FAIL;
  SESS_LOG(SESS_LOG_TRACE, "CAppManager::RegisterApplication, wApplicationID = %u, bSecurityType = %u.\n",
           unsigned(wApplicationID), unsigned(bSecurityType));
  WBASELIB::WAutoLock hold(&m_lock);
  SessionAppRecord record;
  record.wApplicationID = wApplicationID;
  record.notify = *notify;
  record.bSecurityType = bSecurityType;
  // emplace does not overwrite: a second registration of an id gets E_FAIL, and the first record
  // stays.
  return m_apps.emplace(wApplicationID, record).second ? S_OK : E_FAIL;
}

HRESULT CAppManager::UnregisterApplication(uint16_t wApplicationID) {
  WBASELIB::WAutoLock hold(&m_lock);
  m_apps.erase(wApplicationID);
  return S_OK;
}

bool CAppManager::VerifySecurityType(uint16_t wApplicationID, uint32_t count, const uint8_t* offered,
                                     uint8_t* chosen, WBASE_NOTIFY* notify) {
  uint8_t registered = 0;
  bool matched = false;
  {
    WBASELIB::WAutoLock hold(&m_lock);
    const auto it = m_apps.find(wApplicationID);
    // For an unknown id, chosen and notify are left untouched.
    if (it == m_apps.end()) return false;
    registered = it->second.bSecurityType;
    // A null list counts as empty. With type 2 registered and 1, 2, 3 offered, the loop stops at
    // index 1.
    for (uint32_t i = 0; offered != nullptr && i < count; ++i) {
      SESS_LOG(SESS_LOG_TRACE, "Match client bSecurityTypes[%d] = %d", int(i), int(offered[i]));
      if (offered[i] == registered) {
        matched = true;
        break;
      }
    }
    // Filled on a mismatch too, so only the return value tells whether the type was offered.
    if (chosen) *chosen = registered;
    if (notify) *notify = it->second.notify;
  }
  SESS_LOG(SESS_LOG_TRACE, "Verify security type = %d, app id = %d, security count = %d.\n", int(registered),
           int(wApplicationID), int(count));
  return matched;
}
