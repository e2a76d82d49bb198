#include "platform/camera/CameraListWatch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>

#include "platform/camera/Camera.h"

namespace platform::camera {

CameraListWatch::CameraListWatch(std::function<void()> changed, std::string folder) : m_changed(std::move(changed)) {
  m_inotify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (m_inotify < 0 || m_wake < 0 || inotify_add_watch(m_inotify, folder.c_str(), IN_CREATE | IN_DELETE) < 0) {
    CameraLog("cannot watch %s for cameras: %s", folder.c_str(), strerror(errno));
    return;
  }
  m_thread = std::thread([this] { Run(); });
}

CameraListWatch::~CameraListWatch() {
  if (m_thread.joinable()) {
    uint64_t one = 1;
    (void)!write(m_wake, &one, sizeof one);
    m_thread.join();
  }
  if (m_inotify >= 0) close(m_inotify);
  if (m_wake >= 0) close(m_wake);
}

void CameraListWatch::Run() {
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    pollfd fds[2] = {{m_inotify, POLLIN, 0}, {m_wake, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    ssize_t got = read(m_inotify, buffer, sizeof buffer);
    bool camera = false;
    for (ssize_t at = 0; got > 0 && at + ssize_t(sizeof(inotify_event)) <= got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->len > 0 && strncmp(event->name, "video", 5) == 0) camera = true;
      at += ssize_t(sizeof(inotify_event) + event->len);
    }
    if (camera) m_changed();
  }
}

}  // namespace platform::camera
