#pragma once
// The contract between the shell and the UI modules: each party gets one of these from
// the shell's centre, posts named notifications through it, registers observers for
// names and reports its state changes. Slot order is part of the contract.
#include "windows/client/shell/KQNotice.h"

namespace uiframework {

// Receives notices on the centre's notice thread; the notice is valid only during the call.
class KQNotificationObserver {
 public:
  virtual void OnNotification(KQNotice* notice) = 0;

 protected:
  ~KQNotificationObserver() = default;
};

class KQNotificationCenter {
 public:
  virtual ~KQNotificationCenter() = default;
  virtual int GetId() = 0;
  virtual int GetProcess() = 0;
  // Both answer the flag's previous value.
  virtual bool Enable() = 0;
  virtual bool IsEnabled() = 0;
  virtual bool Disable() = 0;
  virtual void UpdateModuleState(int state, KQParam* param) = 0;
  // The caller keeps its parameter; the centre delivers a copy.
  virtual void PostNotification(const wchar_t* name, KQParam* param) = 0;
  // A null or empty name subscribes to every name registered at this moment.
  virtual bool AddObserver(KQNotificationObserver* observer, const wchar_t* name) = 0;
  virtual void RemoveObserver(KQNotificationObserver* observer) = 0;
};

}  // namespace uiframework
