#include "platform/terminal_output.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <ctime>

#include "platform/paths.h"
#include "platform/stderr_file.h"

namespace platform {

namespace {

// What the libraries print before the log file is open waits in a memory file, and
// standard error as the process started with it, for when no log file took its place.
std::atomic<int> g_heldBack{-1};
std::atomic<int> g_startError{-1};

bool WriteAll(int fd, const char* data, ssize_t length) {
  while (length > 0) {
    const ssize_t written = write(fd, data, size_t(length));
    if (written < 0) return false;
    data += written;
    length -= written;
  }
  return true;
}

bool SameFile(int a, int b) {
  struct stat first {}, second {};
  return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

}  // namespace

FILE* KeepTerminal() {
  std::fflush(stdout);
  std::fflush(stderr);
  const int fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (fd < 0) return nullptr;
  FILE* terminal = fdopen(fd, "w");
  if (!terminal) {
    close(fd);
    return nullptr;
  }
  std::setvbuf(terminal, nullptr, _IOLBF, 0);
  const int held = memfd_create("held-output", MFD_CLOEXEC);
  const int startError = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (held >= 0 && startError >= 0 && dup2(held, STDOUT_FILENO) == STDOUT_FILENO &&
      dup2(held, STDERR_FILENO) == STDERR_FILENO) {
    g_heldBack = held;
    g_startError = startError;
    return terminal;
  }
  if (held >= 0) close(held);
  if (startError >= 0) {
    dup2(startError, STDERR_FILENO);
    close(startError);
  }
  dup2(fd, STDOUT_FILENO);
  return terminal;
}

FILE* KeepTerminalError() {
  std::fflush(stderr);
  const int fd = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (fd < 0) return nullptr;
  FILE* error = fdopen(fd, "w");
  if (!error) {
    close(fd);
    return nullptr;
  }
  std::setvbuf(error, nullptr, _IONBF, 0);
  return error;
}

bool StandardOutputFollowsError() {
  std::fflush(stdout);
  std::fflush(stderr);
  const int held = g_heldBack.exchange(-1);
  const int startError = g_startError.exchange(-1);
  // No log file took standard error's place: it is the one the process started with.
  if (held >= 0 && startError >= 0 && SameFile(held, STDERR_FILENO)) dup2(startError, STDERR_FILENO);
  if (startError >= 0) close(startError);
  if (held >= 0) {
    char buffer[8192];
    lseek(held, 0, SEEK_SET);
    for (ssize_t n; (n = read(held, buffer, sizeof buffer)) > 0;)
      if (!WriteAll(STDERR_FILENO, buffer, n)) break;
    close(held);
  }
  return dup2(STDERR_FILENO, STDOUT_FILENO) == STDOUT_FILENO;
}

bool DebugLinesToLogFile(const std::string& name, FILE** out, FILE** err, std::string* path) {
  if (FILE* kept = KeepTerminalError()) *err = kept;
  if (FILE* kept = KeepTerminal()) *out = kept;
  char day[16], stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(day, sizeof day, "%Y-%m-%d", &local);
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H-%M-%S", &local);
  *path = LogRoot() + day + "/" + name + "-" + stamp + ".log";
  const bool opened = RedirectStandardError(*path);
  StandardOutputFollowsError();
  // A file makes standard output fully buffered: a tool that runs for hours would hold
  // its debug lines back from the log until it ends.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  return opened;
}

}  // namespace platform
