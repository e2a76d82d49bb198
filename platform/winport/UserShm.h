#pragma once
// The POSIX shared-memory objects behind the named kernel objects of the Windows client
// (SharedMemory, NamedMutex, NamedSemaphore). Names are per user: "/<uid>.<name>" in
// UTF-8, at most 255 bytes; a leading "Global\" or "Local\" is dropped. Objects are made with mode 0600 and one found already made
// is used only when it belongs to this user and no one else may open it, since another
// account can put any name under /dev/shm. POSIX objects outlive their handles: whoever
// made one removes its name when done. Safe from any thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace winport {

// The object name for a wide name; empty when it is empty, holds "/" or a 0, or the
// whole would exceed 255 bytes.
std::string UserObjectName(const std::wstring& name);
// Removes the object of that wide name, as a writer does with names a crashed run left.
// Whether one was removed.
bool UnlinkUserObject(const std::wstring& name);
std::string WideToUtf8(const std::wstring& text);
// Whether an object of that wide name exists, whoever made it.
bool UserObjectExists(const std::wstring& name);

// Which object a descriptor holds, so that a name is removed only while it still names
// that object and not one made again under the same name.
struct ObjectIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
};
ObjectIdentity IdentityOf(int fd);
// Whether the name still names the object of that identity.
bool StillNames(const std::string& objectName, const ObjectIdentity& identity);
// Removes the name when it still names the object of that identity; whether it did.
bool UnlinkIfSame(const std::string& objectName, const ObjectIdentity& identity);

// Creates the object exclusively (created = true) or opens the one there. An opened one
// must be this user's and private (refused otherwise, with error set). The descriptor
// (close-on-exec), or -1 with error set.
int OpenUserShm(const std::string& objectName, bool* created, std::string* error);

// A small object of exactly `size` bytes whose first four bytes mark it ready, mapped
// and initialised once: init runs under an exclusive lock of the object, so two
// processes never both initialise it and one that died halfway leaves it to the next.
// An object of another size is refused. The mapping, or null with error set.
// identity, when given, receives the object's.
void* MapInitialisedObject(const std::string& objectName, size_t size, const std::function<bool(void*)>& init,
                           bool* created, std::string* error, ObjectIdentity* identity = nullptr);

}  // namespace winport
