#include "platform/winport/PowerResumeWatcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace winport {

namespace {

int OnPrepareForSleep(sd_bus_message* message, void* context, sd_bus_error*) {
  int sleeping = 1;
  if (sd_bus_message_read(message, "b", &sleeping) < 0) return 0;
  auto* onResume = static_cast<std::function<void()>*>(context);
  if (!sleeping && *onResume) (*onResume)();
  return 0;
}

}  // namespace

bool PowerResumeWatcher::Start(std::function<void()> onResume) {
  Stop();
  sd_bus* bus = nullptr;
  int rc = sd_bus_open_system(&bus);
  if (rc < 0) {
    std::fprintf(stderr, "PowerResumeWatcher: cannot reach the system bus: %s\n", std::strerror(-rc));
    return false;
  }
  m_onResume = std::move(onResume);
  rc = sd_bus_match_signal(bus, nullptr, "org.freedesktop.login1", "/org/freedesktop/login1",
                           "org.freedesktop.login1.Manager", "PrepareForSleep", OnPrepareForSleep, &m_onResume);
  if (rc >= 0) {
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake < 0) rc = -errno;
  }
  if (rc < 0) {
    std::fprintf(stderr, "PowerResumeWatcher: cannot watch PrepareForSleep: %s\n", std::strerror(-rc));
    sd_bus_flush_close_unref(bus);
    return false;
  }
  m_thread = std::thread([this, bus] { Run(bus); });
  return true;
}

void PowerResumeWatcher::Run(void* opaque) {
  auto* bus = static_cast<sd_bus*>(opaque);
  for (;;) {
    int rc = 0;
    while ((rc = sd_bus_process(bus, nullptr)) > 0) {
    }
    if (rc < 0) {
      std::fprintf(stderr, "PowerResumeWatcher: the system bus went away: %s\n", std::strerror(-rc));
      break;
    }
    pollfd fds[2] = {{sd_bus_get_fd(bus), short(sd_bus_get_events(bus)), 0}, {m_wake, POLLIN, 0}};
    uint64_t usec = 0;
    int timeout = -1;
    if (sd_bus_get_timeout(bus, &usec) >= 0 && usec != UINT64_MAX) timeout = 1000;
    if (poll(fds, 2, timeout) < 0 && errno != EINTR) break;
    if (fds[1].revents & POLLIN) break;
  }
  sd_bus_flush_close_unref(bus);
}

void PowerResumeWatcher::Stop() {
  if (!m_thread.joinable()) return;
  const uint64_t one = 1;
  if (write(m_wake, &one, sizeof one) < 0) {
  }
  m_thread.join();
  close(m_wake);
  m_wake = -1;
}

}  // namespace winport
