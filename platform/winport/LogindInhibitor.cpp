#include "platform/winport/LogindInhibitor.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace winport {

namespace {

constexpr size_t kMaxReasonBytes = 200;

// A peer's error text as one bounded line of the log: cut at its first line break,
// other control bytes blanked.
std::string OneLine(const char* text) {
  std::string line;
  if (text == nullptr) return line;
  for (const char* c = text; *c != 0 && *c != '\n' && *c != '\r' && line.size() < kMaxReasonBytes; ++c) {
    line += static_cast<unsigned char>(*c) < 0x20 ? ' ' : *c;
  }
  return line;
}

}  // namespace

bool LogindInhibitor::Take(const std::string& what, const std::string& who, const std::string& why) {
  if (m_fd >= 0) return true;
  sd_bus* bus = nullptr;
  int rc = sd_bus_open_system(&bus);
  if (rc < 0) {
    std::fprintf(stderr, "logind inhibitor %s: cannot reach the system bus: %s\n", what.c_str(), std::strerror(-rc));
    return false;
  }
  // logind answers in milliseconds; one that does not answer must not hold the caller up.
  sd_bus_set_method_call_timeout(bus, static_cast<uint64_t>(m_callTimeout.count()) * 1000);
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  rc = sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                          "Inhibit", &error, &reply, "ssss", what.c_str(), who.c_str(), why.c_str(), "block");
  int fd = -1;
  if (rc >= 0) rc = sd_bus_message_read(reply, "h", &fd);
  // The reply owns the descriptor it carries: the lock lives on in a copy of our own.
  if (rc >= 0) {
    m_fd = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (m_fd < 0) rc = -errno;
  }
  if (rc < 0) {
    if (sd_bus_error_is_set(&error)) {
      std::fprintf(stderr, "logind inhibitor %s: refused: %s: %s\n", what.c_str(), OneLine(error.name).c_str(),
                   OneLine(error.message).c_str());
    } else {
      std::fprintf(stderr, "logind inhibitor %s: refused: %s\n", what.c_str(), std::strerror(-rc));
    }
  }
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  sd_bus_flush_close_unref(bus);
  return m_fd >= 0;
}

void LogindInhibitor::Release() {
  if (m_fd < 0) return;
  close(m_fd);
  m_fd = -1;
}

}  // namespace winport
