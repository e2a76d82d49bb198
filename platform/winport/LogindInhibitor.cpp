#include "platform/winport/LogindInhibitor.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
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

// What the Inhibit reply brought: the lock's descriptor (a copy of our own), or the
// reason there is none.
struct InhibitAnswer {
  bool arrived = false;
  int fd = -1;
  int rc = 0;
  std::string errorName;
  std::string errorMessage;
};

int OnInhibitReply(sd_bus_message* reply, void* context, sd_bus_error*) {
  auto* answer = static_cast<InhibitAnswer*>(context);
  answer->arrived = true;
  if (const sd_bus_error* error = sd_bus_message_get_error(reply)) {
    answer->rc = -EACCES;
    answer->errorName = OneLine(error->name);
    answer->errorMessage = OneLine(error->message);
    return 0;
  }
  int fd = -1;
  answer->rc = sd_bus_message_read(reply, "h", &fd);
  // The reply owns the descriptor it carries: the lock lives on in a copy of our own.
  if (answer->rc >= 0) {
    answer->fd = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (answer->fd < 0) answer->rc = -errno;
  }
  return 0;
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
  // logind answers in milliseconds; one that does not answer, or a bus that does not,
  // must not hold the caller up. sd-bus's own calls wait out the connection's
  // authentication without a bound, so the wait is ours, against one deadline.
  const uint64_t timeoutUs = static_cast<uint64_t>(m_callTimeout.count()) * 1000;
  sd_bus_set_method_call_timeout(bus, timeoutUs);
  InhibitAnswer answer;
  sd_bus_slot* slot = nullptr;
  rc = sd_bus_call_method_async(bus, &slot, "org.freedesktop.login1", "/org/freedesktop/login1",
                                "org.freedesktop.login1.Manager", "Inhibit", OnInhibitReply, &answer, "ssss",
                                what.c_str(), who.c_str(), why.c_str(), "block");
  const auto deadline = std::chrono::steady_clock::now() + m_callTimeout;
  while (rc >= 0 && !answer.arrived) {
    rc = sd_bus_process(bus, nullptr);
    if (rc < 0 || answer.arrived) break;
    if (rc > 0) continue;
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      rc = -ETIMEDOUT;
      break;
    }
    rc = sd_bus_wait(bus, static_cast<uint64_t>(left.count()));
  }
  if (rc >= 0 && answer.arrived) rc = answer.rc;
  if (rc >= 0) {
    m_fd = answer.fd;
  } else if (!answer.errorName.empty()) {
    std::fprintf(stderr, "logind inhibitor %s: refused: %s: %s\n", what.c_str(), answer.errorName.c_str(),
                 answer.errorMessage.c_str());
  } else {
    std::fprintf(stderr, "logind inhibitor %s: refused: %s\n", what.c_str(), std::strerror(-rc));
  }
  if (rc < 0 && answer.fd >= 0) close(answer.fd);
  sd_bus_slot_unref(slot);
  // No flush: a bus that hangs would hold the caller in it.
  sd_bus_close_unref(bus);
  return m_fd >= 0;
}

void LogindInhibitor::Release() {
  if (m_fd < 0) return;
  close(m_fd);
  m_fd = -1;
}

}  // namespace winport
