#include "platform/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

FILE* OpenPrivateFile(const std::string& path, bool append) {
  // O_NONBLOCK keeps a FIFO at the name from blocking the open; it is refused below.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    errno = EINVAL;
    return nullptr;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (fchmod(fd, 0600) != 0 || (!append && ftruncate(fd, 0) != 0) || flags < 0 ||
      fcntl(fd, F_SETFL, (flags & ~O_NONBLOCK) | (append ? O_APPEND : 0)) != 0) {
    const int saved = errno;
    close(fd);
    errno = saved;
    return nullptr;
  }
  FILE* file = fdopen(fd, append ? "a" : "w");
  if (!file) {
    const int saved = errno;
    close(fd);
    errno = saved;
  }
  return file;
}

FILE* CreatePrivateFile(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_APPEND, 0600);
  if (fd < 0) return nullptr;
  FILE* file = fdopen(fd, "a");
  if (!file) {
    const int saved = errno;
    close(fd);
    errno = saved;
  }
  return file;
}

unsigned long CurrentProcessId() { return static_cast<unsigned long>(getpid()); }

FILE* OpenRegularFileForReading(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat info {};
  const int flags = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? fcntl(fd, F_GETFL) : -1;
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(fd);
    errno = EINVAL;
    return nullptr;
  }
  FILE* file = fdopen(fd, "r");
  if (!file) {
    const int saved = errno;
    close(fd);
    errno = saved;
  }
  return file;
}

}  // namespace platform
