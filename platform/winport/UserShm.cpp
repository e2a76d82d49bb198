#include "platform/winport/UserShm.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <cwchar>

namespace winport {

namespace {

constexpr size_t kMaxObjectName = 255;
constexpr uint32_t kReadyMark = 0x4B51524Du;

std::string Failure(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

std::string WideToUtf8(const std::wstring& text) {
  std::string out;
  for (wchar_t w : text) {
    uint32_t c = static_cast<uint32_t>(w);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string UserObjectName(const std::wstring& name) {
  // Every object is per user already, so the session namespaces of Win32 names fold away.
  std::wstring local = name;
  for (const wchar_t* space : {L"Global\\", L"Local\\"}) {
    if (local.rfind(space, 0) == 0) local.erase(0, std::wcslen(space));
  }
  if (local.empty() || local.find_first_of(std::wstring(L"/\0", 2)) != std::wstring::npos) return {};
  const std::string full = "/" + std::to_string(geteuid()) + "." + WideToUtf8(local);
  // The leading "/" is not part of the file name the kernel limits.
  if (full.size() - 1 > kMaxObjectName) return {};
  return full;
}

bool UnlinkUserObject(const std::wstring& name) {
  const std::string object = UserObjectName(name);
  return !object.empty() && shm_unlink(object.c_str()) == 0;
}

bool UserObjectExists(const std::wstring& name) {
  const std::string object = UserObjectName(name);
  if (object.empty()) return false;
  const int fd = shm_open(object.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW, 0);
  if (fd >= 0) {
    close(fd);
    return true;
  }
  // One this account may not open is there all the same.
  return errno != ENOENT;
}

ObjectIdentity IdentityOf(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return {};
  return ObjectIdentity{uint64_t(st.st_dev), uint64_t(st.st_ino)};
}

bool StillNames(const std::string& objectName, const ObjectIdentity& identity) {
  if (objectName.empty() || identity.inode == 0) return false;
  const int fd = shm_open(objectName.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW, 0);
  if (fd < 0) return false;
  const ObjectIdentity there = IdentityOf(fd);
  close(fd);
  return there.device == identity.device && there.inode == identity.inode;
}

bool UnlinkIfSame(const std::string& objectName, const ObjectIdentity& identity) {
  return StillNames(objectName, identity) && shm_unlink(objectName.c_str()) == 0;
}

int OpenUserShm(const std::string& objectName, bool* created, std::string* error) {
  *created = false;
  if (objectName.empty()) {
    *error = "no valid name";
    return -1;
  }
  int fd = shm_open(objectName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0) {
    *created = true;
    return fd;
  }
  if (errno != EEXIST) {
    *error = Failure("shm_open");
    return -1;
  }
  fd = shm_open(objectName.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0);
  if (fd < 0) {
    *error = Failure("shm_open existing");
    return -1;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    *error = Failure("fstat");
    close(fd);
    return -1;
  }
  if (st.st_uid != geteuid() || (st.st_mode & 077) != 0 || !S_ISREG(st.st_mode)) {
    *error = "the object there belongs to another user or is open to others";
    close(fd);
    return -1;
  }
  return fd;
}

void* MapInitialisedObject(const std::string& objectName, size_t size, const std::function<bool(void*)>& init,
                           bool* created, std::string* error, ObjectIdentity* identity) {
  const int fd = OpenUserShm(objectName, created, error);
  if (fd < 0) return nullptr;
  if (identity != nullptr) *identity = IdentityOf(fd);
  void* view = nullptr;
  if (flock(fd, LOCK_EX) != 0) {
    *error = Failure("flock");
  } else {
    struct stat st {};
    if (fstat(fd, &st) != 0) {
      *error = Failure("fstat");
    } else if (st.st_size == 0 && ftruncate(fd, static_cast<off_t>(size)) != 0) {
      *error = Failure("ftruncate");
    } else if (st.st_size != 0 && static_cast<size_t>(st.st_size) != size) {
      *error = "the object there has another size";
    } else {
      view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
      if (view == MAP_FAILED) {
        *error = Failure("mmap");
        view = nullptr;
      } else {
        auto* mark = static_cast<std::atomic<uint32_t>*>(view);
        if (mark->load() != kReadyMark) {
          if (init(view)) {
            mark->store(kReadyMark);
          } else {
            *error = "initialisation failed";
            munmap(view, size);
            view = nullptr;
          }
        }
      }
    }
    flock(fd, LOCK_UN);
  }
  close(fd);
  if (view == nullptr && *created) shm_unlink(objectName.c_str());
  return view;
}

}  // namespace winport
