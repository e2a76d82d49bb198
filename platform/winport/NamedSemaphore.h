#pragma once
// Stands in for a named Win32 semaphore or auto-reset event shared between processes: a
// process-shared POSIX semaphore in a per-user shared-memory object (UserShm.h). The
// process that made the object removes its name on Close (unless told to keep it). Post and Wait from any thread;
// Open and Close from one.
#include <semaphore.h>

#include <string>

#include "platform/winport/UserShm.h"

namespace winport {

class NamedSemaphore {
 public:
  NamedSemaphore() = default;
  ~NamedSemaphore() { Close(); }
  NamedSemaphore(const NamedSemaphore&) = delete;
  NamedSemaphore& operator=(const NamedSemaphore&) = delete;

  // Creates (count 0) or opens the semaphore of that name; false (error() says why)
  // when it cannot.
  bool Open(const std::wstring& name);
  void Close();
  // A reader that must never take the writer's names away keeps them once a writer made
  // its own object under them; a name still naming this one goes on Close.
  void KeepName(bool keep) { m_keepName = keep; }
  bool IsOpen() const { return m_shared != nullptr; }
  bool Created() const { return m_created; }
  // Whether this object made its name and the name still names it.
  bool OwnsName() const { return m_created && StillNames(m_objectName, m_identity); }

  bool Post();
  // Takes one count, waiting up to timeoutMs on the monotonic clock (-1: without
  // limit). False on time-out or failure.
  bool Wait(int timeoutMs);
  // Takes one count if there is one, without waiting.
  bool TryWait();
  // Takes every count there is; how many.
  int Drain();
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
