#include "platform/winport/SharedMemory.h"

#include <sys/mman.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/winport/UserShm.h"

namespace winport {

namespace {

// How long a mapper waits for the creator to size a block it has just made.
constexpr auto kSizeWait = std::chrono::seconds(2);

}  // namespace

SharedMemory::~SharedMemory() { Unmap(); }

bool SharedMemory::SetName(const wchar_t* name) {
  m_alreadyExisted = false;
  if (name == nullptr) return false;
  const std::wstring text(name);
  if (text.size() > kMaxNameChars) {
    m_error = "name longer than 255 characters";
    return false;
  }
  m_name = text;
  m_mutexName = text + L"Mutex";
  return true;
}

int SharedMemory::Create(const wchar_t* name, uint32_t size) {
  if (!SetName(name)) return 0;
  return Map(size);
}

int SharedMemory::Map(uint32_t size) {
  Unmap();
  m_mutex.KeepName(m_keepNames);
  if (!m_mutex.Open(m_mutexName)) {
    m_error = "mutex: " + m_mutex.error();
    return 0;
  }
  m_objectName = UserObjectName(m_name);
  const int fd = OpenUserShm(m_objectName, &m_created, &m_error);
  if (fd < 0) {
    m_mutex.Close();
    return 0;
  }
  m_identity = IdentityOf(fd);
  bool ok = true;
  if (m_created) {
    if (size == 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) {
      m_error = size == 0 ? "size 0" : std::string("ftruncate: ") + std::strerror(errno);
      ok = false;
    } else if (const int err = posix_fallocate(fd, 0, static_cast<off_t>(size)); err != 0) {
      m_error = std::string("posix_fallocate: ") + std::strerror(err);
      ok = false;
    }
    m_size = size;
  } else {
    // The creator sizes the block right after making it; wait for that.
    const auto until = std::chrono::steady_clock::now() + kSizeWait;
    struct stat st {};
    for (;;) {
      if (fstat(fd, &st) != 0) {
        m_error = std::string("fstat: ") + std::strerror(errno);
        ok = false;
        break;
      }
      if (st.st_size > 0 || std::chrono::steady_clock::now() >= until) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (ok && (st.st_size <= 0 || static_cast<uint64_t>(st.st_size) > UINT32_MAX)) {
      m_error = "the block there has no usable size";
      ok = false;
    }
    if (ok) {
      m_size = static_cast<uint32_t>(st.st_size);
      m_alreadyExisted = true;
    }
  }
  if (ok) {
    void* view = mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) {
      m_error = std::string("mmap: ") + std::strerror(errno);
      ok = false;
    } else {
      m_view = view;
    }
  }
  close(fd);
  if (!ok) {
    // A block this object made but could not size is no use to anyone.
    if (m_created) shm_unlink(m_objectName.c_str());
    m_created = false;
    m_alreadyExisted = false;
    m_size = 0;
    m_mutex.Close();
    return 0;
  }
  m_mapped = true;
  return 1;
}

void SharedMemory::Unmap() {
  if (m_view != nullptr) munmap(m_view, m_size);
  m_view = nullptr;
  // A kept name still goes once nobody else made a block under it: a reader that made
  // the block and saw no writer leaves nothing behind (64 MiB of a channel, committed).
  if (m_created && !m_keepNames) shm_unlink(m_objectName.c_str());
  if (m_created && m_keepNames) UnlinkIfSame(m_objectName, m_identity);
  m_created = false;
  m_mapped = false;
  m_mutex.Close();
}

void SharedMemory::Release() {
  Unmap();
  delete this;
}

}  // namespace winport
