#pragma once
// Stands in for a named block of paging-file memory (CreateFileMappingW) and the named
// mutex that guards it: two processes that map the same name share the block. The block
// is a per-user POSIX object (UserShm.h); it is created with O_EXCL first, so the
// already-existed flag is exact, and only its creator sizes it: a later mapper gets the
// creator's block at the creator's size whatever size it asked for. The mutex is the
// object named after the block plus "Mutex" (NamedMutex). The creator removes both
// names on Release, since POSIX objects outlive their handles. The creator commits the
// block's pages at once, so a full /dev/shm fails Map rather than a later write (SIGBUS).
//
// Made with new by its user and ended by its own Release (SharedMemoryPtr does that).
// The view is read and written only between Lock and Unlock. Map and Release from one
// thread.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/winport/NamedMutex.h"
#include "platform/winport/UserShm.h"

namespace winport {

class SharedMemory {
 public:
  static constexpr size_t kMaxNameChars = 255;

  SharedMemory() = default;
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;

  // Sets the names (the block's, and the mutex's with "Mutex" after it) and maps; 1
  // mapped, 0 failed. A name longer than 255 characters fails.
  int Create(const wchar_t* name, uint32_t size);
  // Sets the names only, for a later Map.
  bool SetName(const wchar_t* name);
  // Makes or opens the mutex, then makes (sized to size, which must not be 0) or opens
  // the block and maps it whole. 0 when the mutex or the block cannot be had (error()).
  int Map(uint32_t size);
  // Keeps the names this object made once a writer has made its own block under them:
  // a reader that must not take the writer's channel away. Set before Map.
  void KeepNames(bool keep) { m_keepNames = keep; }
  // Unmaps, closes, removes the names this object made, and deletes the object.
  void Release();

  void* GetView() const { return m_view; }
  uint32_t GetSize() const { return m_size; }
  bool IsMapped() const { return m_mapped; }
  bool AlreadyExisted() const { return m_alreadyExisted; }
  // Whether this object made its block's name and the name still names the block.
  bool OwnsName() const { return m_created && StillNames(m_objectName, m_identity); }
  const std::wstring& GetName() const { return m_name; }
  const std::wstring& GetMutexName() const { return m_mutexName; }

  NamedMutex::LockResult Lock() { return m_mutex.Lock(); }
  void Unlock() { m_mutex.Unlock(); }
  const std::string& error() const { return m_error; }

 private:
  ~SharedMemory();
  void Unmap();

  void* m_view = nullptr;
  std::wstring m_name;
  std::string m_objectName;
  uint32_t m_size = 0;
  bool m_mapped = false;
  bool m_alreadyExisted = false;
  bool m_created = false;
  bool m_keepNames = false;
  ObjectIdentity m_identity;
  std::wstring m_mutexName;
  NamedMutex m_mutex;
  std::string m_error;
};

struct SharedMemoryReleaser {
  void operator()(SharedMemory* block) const {
    if (block != nullptr) block->Release();
  }
};
using SharedMemoryPtr = std::unique_ptr<SharedMemory, SharedMemoryReleaser>;

}  // namespace winport
