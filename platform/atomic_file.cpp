/*
 * Writes through a temporary file made by mkstemp, then renames it onto the target. Once the
 * temporary file exists, each failing step removes it before reporting.
 */
#include "platform/atomic_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {

namespace {

bool AtomicWriteFailed(std::string* reason, const std::string& what, int error) {
  if (reason) *reason = what + ": " + std::strerror(error);
  return false;
}

}  // namespace

bool WriteFileAtomic(const std::string& path, const std::function<bool(FILE*)>& write, std::string* reason) {
  if (path.empty()) {
    if (reason) *reason = "empty path";
    return false;
  }
  std::string pattern = path + ".XXXXXX";
  // mkstemp fills in the X characters in place, so it needs a writable, null-terminated copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());  // mode 0600
  if (fd < 0) return AtomicWriteFailed(reason, "cannot create a temporary file", errno);
  const std::string temp(name.data());

  FILE* file = fdopen(fd, "w");
  if (!file) {
    // Saved first, as close and unlink may overwrite errno.
    const int error = errno;
    close(fd);
    unlink(temp.c_str());
    return AtomicWriteFailed(reason, "cannot open the temporary file", error);
  }
  const bool written = write(file);
  const int writeError = ferror(file) ? (errno ? errno : EIO) : 0;
  // fflush hands stdio's buffer to the kernel and fsync sends it to disk; both must precede the
  // rename, or a crash could leave an incomplete file under the final name.
  const bool flushed = std::fflush(file) == 0 && fsync(fileno(file)) == 0;
  const int flushError = errno;
  const bool closed = std::fclose(file) == 0;
  const int closeError = errno;
  if (!written || writeError != 0 || !flushed || !closed) {
    unlink(temp.c_str());
    // A writer that answers false without a stream error is reported as EIO.
    if (!written || writeError != 0) return AtomicWriteFailed(reason, "cannot write the temporary file", writeError ? writeError : EIO);
    return AtomicWriteFailed(reason, "cannot flush the temporary file", flushed ? closeError : flushError);
  }
  if (rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    unlink(temp.c_str());
    return AtomicWriteFailed(reason, "cannot rename the temporary file over the file", error);
  }
  return true;
}

}  // namespace platform
