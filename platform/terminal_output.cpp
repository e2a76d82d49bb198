#include "platform/terminal_output.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>

namespace platform {

namespace {

// What the libraries print before the log file is open waits in a memory file.
std::atomic<int> g_heldBack{-1};

bool WriteAll(int fd, const char* data, ssize_t length) {
  while (length > 0) {
    const ssize_t written = write(fd, data, size_t(length));
    if (written < 0) return false;
    data += written;
    length -= written;
  }
  return true;
}

}  // namespace

FILE* KeepTerminal() {
  std::fflush(stdout);
  const int fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (fd < 0) return nullptr;
  FILE* terminal = fdopen(fd, "w");
  if (!terminal) {
    close(fd);
    return nullptr;
  }
  std::setvbuf(terminal, nullptr, _IOLBF, 0);
  const int held = memfd_create("held-stdout", MFD_CLOEXEC);
  if (held >= 0 && dup2(held, STDOUT_FILENO) == STDOUT_FILENO)
    g_heldBack = held;
  else if (held >= 0)
    close(held);
  return terminal;
}

bool StandardOutputFollowsError() {
  std::fflush(stdout);
  const int held = g_heldBack.exchange(-1);
  if (held >= 0) {
    char buffer[8192];
    lseek(held, 0, SEEK_SET);
    for (ssize_t n; (n = read(held, buffer, sizeof buffer)) > 0;)
      if (!WriteAll(STDERR_FILENO, buffer, n)) break;
    close(held);
  }
  return dup2(STDERR_FILENO, STDOUT_FILENO) == STDOUT_FILENO;
}

}  // namespace platform
