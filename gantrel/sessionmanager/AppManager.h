#pragma once
// Registry of the applications that accept sessions in this process: for each
// application id, where its sessions report and the one security type they must use.
// Any thread may register or unregister; the working thread that handles a session
// request verifies. m_lock guards m_apps for the whole of each operation.
#include <cstdint>
#include <map>

#include "base/WBaseNotify.h"
#include "base/WLock.h"
#include "base/wtypes.h"

struct SessionAppRecord {
  uint16_t wApplicationID = 0;
  WBASE_NOTIFY notify;
  uint8_t bSecurityType = 0;
};

class CAppManager {
 public:
  CAppManager() = default;
  virtual ~CAppManager() = default;
  CAppManager(const CAppManager&) = delete;
  CAppManager& operator=(const CAppManager&) = delete;

  bool Start();
  // Forgets every application; sessions already accepted keep what they were given.
  void Stop();

  // S_OK; E_POINTER for a null notify; E_FAIL for an invalid type or an id taken.
  HRESULT RegisterApplication(uint16_t wApplicationID, const WBASE_NOTIFY* notify, uint8_t bSecurityType);
  // Always S_OK.
  HRESULT UnregisterApplication(uint16_t wApplicationID);

  // The negotiation: true when the application's registered type is among the
  // `count` offered ones. For a registered application the registered type and a copy
  // of its notify are written whether or not it matched; nothing for an unknown id.
  bool VerifySecurityType(uint16_t wApplicationID, uint32_t count, const uint8_t* offered, uint8_t* chosen,
                          WBASE_NOTIFY* notify);

 private:
  WBASELIB::WLock m_lock;
  std::map<uint16_t, SessionAppRecord> m_apps;
};
