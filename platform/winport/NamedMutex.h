#pragma once
// Stands in for a named Win32 mutex shared between processes: a robust process-shared
// pthread mutex in a per-user shared-memory object (UserShm.h). When its owner dies
// holding it, the next Lock repairs it and says so. The process that made the object
// removes its name on Close. Lock and Unlock from any thread; Open and Close from one.
#include <pthread.h>

#include <string>

#include "platform/winport/UserShm.h"

namespace winport {

class NamedMutex {
 public:
  enum class LockResult { kLocked, kOwnerDied, kFailed };

  NamedMutex() = default;
  ~NamedMutex() { Close(); }
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // Creates or opens the mutex of that name; false (error() says why) when it cannot.
  bool Open(const std::wstring& name);
  void Close();
  // A reader that must never take the writer's names away keeps them once a writer made
  // its own object under them; a name still naming this one goes on Close.
  void KeepName(bool keep) { m_keepName = keep; }
  bool IsOpen() const { return m_shared != nullptr; }
  // Whether this object made it (and removes its name on Close).
  bool Created() const { return m_created; }

  // Waits without limit. kOwnerDied: the previous owner ended holding it; this caller
  // holds it now and the data it guards may be half written.
  LockResult Lock();
  bool Unlock();
  const std::string& error() const { return m_error; }

 private:
  struct Shared;
  Shared* m_shared = nullptr;
  std::string m_objectName;
  bool m_created = false;
  ObjectIdentity m_identity;
  bool m_keepName = false;
  std::string m_error;
};

}  // namespace winport
