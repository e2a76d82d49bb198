#include "platform/stderr_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/paths.h"

namespace platform {

bool RedirectStandardError(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0 && !EnsureDir(path.substr(0, slash))) return false;
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) return false;
  struct stat info {};
  const int flags = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? fcntl(fd, F_GETFL) : -1;
  if (flags < 0 || fchmod(fd, 0600) != 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int saved = errno == 0 ? EINVAL : errno;
    close(fd);
    errno = flags < 0 ? EINVAL : saved;
    return false;
  }
  std::fflush(stderr);
  // Descriptor 2 itself stays inherited by children, as standard error should.
  const bool replaced = dup2(fd, STDERR_FILENO) == STDERR_FILENO;
  const int saved = errno;
  close(fd);
  errno = saved;
  return replaced;
}

}  // namespace platform
